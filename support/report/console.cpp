#include "support/report/console.h"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <iterator>

#include "support/os/fd.h"
#include "support/report/code_page.h"
#include "support/report/run_error.h"

namespace heraldn {

namespace {

constexpr int kTabWidth = 8;

struct ConsoleState {
  bool terminal = false;
  bool utf8 = false;
  int column = 1;  // terminal: the cursor's column; redirected: columns used on the line + 1
  std::string pending;
  std::function<void(std::string_view)> sink;
};

ConsoleState console;

// Nowhere to show the status is no reason to stop: the run goes on regardless.
void WriteToStandardOutput(std::string_view bytes) { WriteAllTo(STDOUT_FILENO, bytes); }

void Emit(std::string_view bytes) {
  console.pending.append(bytes);
  if (console.pending.size() >= 64 * 1024) FlushConsole();
}

// The terminal's line ends are CR LF in both modes.
void EmitLineEnd() {
  Emit("\r\n");
  console.column = 1;
}

void EmitShown(unsigned char byte) {
  if (console.terminal && console.utf8 && byte >= 128) {
    Emit(Cp437ToUtf8(byte));
  } else {
    Emit(std::string_view(reinterpret_cast<const char*>(&byte), 1));
  }
}

constexpr int kPauseBeforeKeyMilliseconds = 500;
// The signals that end the process, and the one that stops it, during the key wait.
constexpr int kTerminalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP};

termios savedTerminal;
termios keyTerminal;
volatile std::sig_atomic_t terminalChanged = 0;

// Only async-signal-safe calls: the settings back, then the signal's own action. A
// stop gives the shell a usable terminal; on continuing, the wait's settings return
// and so does this handler.
void RestoreTerminalAndAct(int signal) {
  const int saved = errno;
  if (terminalChanged) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  struct sigaction handler {};
  sigaction(signal, &fallback, &handler);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &own, nullptr);  // the default action happens here
  // Only a stop comes back.
  sigaction(signal, &handler, nullptr);
  if (terminalChanged) tcsetattr(STDIN_FILENO, TCSANOW, &keyTerminal);
  errno = saved;
}

}  // namespace

void WaitForKeyPress() {
  poll(nullptr, 0, kPauseBeforeKeyMilliseconds);
  bool raw = tcgetattr(STDIN_FILENO, &savedTerminal) == 0;
  struct sigaction previous[std::size(kTerminalSignals)];
  struct sigaction restore {};
  restore.sa_handler = RestoreTerminalAndAct;
  sigemptyset(&restore.sa_mask);
  for (std::size_t i = 0; i < std::size(kTerminalSignals); ++i) {
    sigaction(kTerminalSignals[i], &restore, &previous[i]);
  }
  if (raw) {
    keyTerminal = savedTerminal;
    // Without ISIG, Ctrl-C is one more key and cannot leave the terminal silent.
    keyTerminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    keyTerminal.c_cc[VMIN] = 1;
    keyTerminal.c_cc[VTIME] = 0;
    terminalChanged = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &keyTerminal);
  }
  tcflush(STDIN_FILENO, TCIFLUSH);
  char key;
  while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  tcflush(STDIN_FILENO, TCIFLUSH);
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  terminalChanged = 0;
  for (std::size_t i = 0; i < std::size(kTerminalSignals); ++i) {
    sigaction(kTerminalSignals[i], &previous[i], nullptr);
  }
}

void StartConsole() {
  console = ConsoleState();
  console.terminal = isatty(STDOUT_FILENO) == 1;
  console.utf8 = console.terminal && LocaleUsesUtf8();
  console.sink = WriteToStandardOutput;
  // Output into a closed pipe must not kill the run: the status is only shown.
  std::signal(SIGPIPE, SIG_IGN);
}

void StartConsoleForTest(std::function<void(std::string_view)> sink, bool terminal) {
  console = ConsoleState();
  console.terminal = terminal;
  console.utf8 = terminal;
  console.sink = std::move(sink);
}

void ClearScreen() {
  if (console.terminal) Emit("\x1b[2J\x1b[H");
  console.column = 1;
}

void SetForeground(int colour) {
  if (colour < 0 || colour > 15) ErrorStop(kIllegalFunctionCall);
  if (!console.terminal) return;
  // The PC colour order (black, blue, green, cyan, red, ...) in SGR's order.
  static constexpr int kSgrColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string sequence = "\x1b[" + std::string(colour >= 8 ? "1;" : "22;") +
                         std::to_string(30 + kSgrColour[colour % 8]) + "m";
  Emit(sequence);
}

void MoveCursor(int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
    ErrorStop(kIllegalFunctionCall);
  }
  if (console.terminal) {
    Emit("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
    console.column = column;
  }
}

void WriteText(std::string_view text) {
  int roomLeft = kScreenColumns - (console.column - 1);
  if (console.column != 1 && static_cast<long>(text.size()) > roomLeft) EmitLineEnd();
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    EmitShown(byte);
    // A tab counts up to the next multiple of 8, as the terminal's tab stops do.
    int used = console.column - 1;
    console.column = (byte == '\t' ? (used / kTabWidth + 1) * kTabWidth : used + 1) + 1;
    // The screen's right edge wraps; redirected lines have none.
    if (console.terminal && console.column > kScreenColumns) EmitLineEnd();
  }
}

void WriteLine(std::string_view text) {
  WriteText(text);
  EmitLineEnd();
}

void FlushConsole() {
  if (console.pending.empty()) return;
  if (console.sink) console.sink(console.pending);
  console.pending.clear();
}

void WriteRawOutput(std::string_view bytes) {
  FlushConsole();
  if (console.sink) console.sink(bytes);
}

void StopConsole() {
  if (console.terminal) Emit("\x1b[0m");
  FlushConsole();
}

bool LocaleUsesUtf8() {
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = previous ? previous : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, saved.c_str());  // no byte rule of the run follows the locale
  return utf8;
}

bool ConsoleUsesUtf8() { return console.utf8; }

}  // namespace heraldn
