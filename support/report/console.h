// The status console: an 80-column screen of 16 foreground colours. On a terminal it
// is drawn with ANSI sequences (code page 437 shown as UTF-8 where the terminal's
// locale uses it); redirected, the texts go out as they are with CR LF line ends and
// no trace of colours, clearing or cursor placement.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace heraldn {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

enum ConsoleColour : int { kLightRed = 12, kLightCyan = 11, kBrightWhite = 15 };

// Called once at start: decides terminal or redirected output from the standard output.
void StartConsole();
// For tests: the console writes to the sink, as redirected output or as a terminal.
void StartConsoleForTest(std::function<void(std::string_view)> sink, bool terminal);

void ClearScreen();
void SetForeground(int colour);        // 0 to 15, else error 5
void MoveCursor(int row, int column);  // from 1; off the screen: error 5
// A text longer than the room left on a line that is not empty starts on a new line.
void WriteText(std::string_view text);
void WriteLine(std::string_view text);

// Sends what is pending to the standard output.
void FlushConsole();
// Writes bytes to the standard output as they are, after what is pending.
void WriteRawOutput(std::string_view bytes);
// After a short pause, empties the keyboard buffer, reads one key without echo and
// empties the buffer again. A SIGTERM, SIGHUP, SIGINT or SIGQUIT meanwhile gives the
// terminal back its settings before the signal ends the process as it would; a
// SIGTSTP gives them back before the process stops, and the wait's settings return
// when it continues.
void WaitForKeyPress();
// Restores the terminal's colours at the end of the process (nothing when redirected).
void StopConsole();

// Whether the environment's locale uses UTF-8 for its characters.
bool LocaleUsesUtf8();
// Whether the terminal's locale uses UTF-8, as the console decided at start.
bool ConsoleUsesUtf8();

}  // namespace heraldn
