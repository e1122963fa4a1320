/*
 * Builds and writes the diagnostic lines of a run. Notes and errors go out at once, while warnings
 * are gathered in one global state, an entry per kind and file, until TakeWarnings or
 * WriteWarnings empties it. FindingText gives a finding its form, and each line then passes
 * through WriteToStandardError, which a test's sink can replace. The state has no lock, so calls
 * must not overlap between threads.
 */
#include "support/report/diagnostics.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "support/os/fd.h"
#include "support/report/run_error.h"

namespace heraldn {

namespace {

constexpr std::string_view kProgram = "heraldn: ";

// The first warning of a kind in a file is kept whole; later ones only raise others, so their
// lines and messages are lost.
struct GatheredKind {
  std::string kind;
  std::string file;
  std::string more;
  Finding first;
  int others = 0;
};

struct DiagnosticsState {
  bool quiet = false;
  std::vector<GatheredKind> warnings;
  std::function<void(std::string_view)> sink;
};

DiagnosticsState state;

void WriteToStandardError(std::string_view bytes) {
  if (state.sink) {
    state.sink(bytes);
    return;
  }
  WriteAllTo(STDERR_FILENO, bytes);  // nowhere to say it: the run goes on regardless
}

void WriteLineOf(const Finding& finding) {
  WriteToStandardError(std::string(kProgram) + FindingText(finding) + "\n");
}

}  // namespace

namespace {

// Despite the name, highest is the last byte left as it is. With 126, byte 233 becomes \xe9; with
// 255 no byte is above it, so only those below 32 are escaped.
std::string EscapeBytesBelow(std::string_view bytes, unsigned char highest) {
  std::string escaped;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > highest) {
      // Four characters, such as \x1b, and the closing zero.
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      escaped += code;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::string EscapeBytes(std::string_view bytes) { return EscapeBytesBelow(bytes, 126); }

std::string EscapeControlBytes(std::string_view bytes) { return EscapeBytesBelow(bytes, 255); }

std::string Quoted(std::string_view text) { return "\"" + EscapeBytes(text) + "\""; }

std::string FindingText(const Finding& finding, bool errorWord) {
  std::string text;
  // A note returns here, so a file or line set on it is not shown.
  if (finding.severity == Severity::kNote) return "note: " + finding.message;
  if (!finding.file.empty()) {
    text += EscapeBytes(finding.file);
    if (finding.line > 0) text += ":" + std::to_string(finding.line);
    text += ": ";
  }
  if (finding.severity == Severity::kWarning) text += "warning: ";
  if (finding.severity == Severity::kError && errorWord) text += "error: ";
  text += finding.message;
  return text;
}

Finding ErrorFinding(const RunError& error) {
  const ErrorContext& context = error.context();
  Finding finding;
  finding.severity = Severity::kError;
  finding.file = context.file;
  finding.line = context.line;
  finding.message = context.message;
  // The context's own message comes first, then the system's text for osError, and last the text
  // for the error number.
  if (finding.message.empty()) {
    finding.message =
        context.osError != 0 ? std::strerror(context.osError) : ErrorMessage(error.number());
  }
  return finding;
}

void Warn(std::string_view kind, std::string file, int line, std::string message,
          std::string_view more) {
  for (GatheredKind& gathered : state.warnings) {
    if (gathered.kind == kind && gathered.file == file) {
      ++gathered.others;
      return;
    }
  }
  GatheredKind gathered;
  gathered.kind = kind;
  gathered.file = file;
  gathered.more = more;
  // file is moved from here, so the copy into gathered.file has to come before this.
  gathered.first = Finding{Severity::kWarning, std::move(file), line, std::move(message)};
  state.warnings.push_back(std::move(gathered));
}

// Searches as Warn does but adds nothing: on false, the caller still has to call Warn for the
// warning to be kept.
bool CountIfGathered(std::string_view kind, std::string_view file) {
  for (GatheredKind& gathered : state.warnings) {
    if (gathered.kind == kind && gathered.file == file) {
      ++gathered.others;
      return true;
    }
  }
  return false;
}

void Note(std::string_view message) {
  if (state.quiet) return;
  WriteLineOf(Finding{Severity::kNote, "", 0, std::string(message)});
}

void WriteErrorLine(const RunError& error) { WriteLineOf(ErrorFinding(error)); }

std::vector<Finding> TakeWarnings() {
  std::vector<Finding> findings;
  for (const GatheredKind& gathered : state.warnings) {
    findings.push_back(gathered.first);
    if (gathered.others > 0) {
      findings.push_back(Finding{Severity::kWarning, gathered.file, 0,
                                 std::to_string(gathered.others) + " more " + gathered.more});
    }
  }
  state.warnings.clear();
  return findings;
}

// The warnings are taken even when quiet, so they are forgotten here without having been written.
void WriteWarnings() { WriteWarnings(TakeWarnings()); }

void WriteWarnings(const std::vector<Finding>& findings) {
  if (state.quiet) return;
  for (const Finding& finding : findings) WriteLineOf(finding);
}

// Holds back notes and warnings only: WriteErrorLine does not look at quiet, so an error is still
// written.
void SetQuietDiagnostics(bool quiet) { state.quiet = quiet; }

void SendDiagnosticsForTest(std::function<void(std::string_view)> sink) {
  state.sink = std::move(sink);
}

}  // namespace heraldn
