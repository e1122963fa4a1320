// The lines a run writes on standard error, in the form compilers use:
//   heraldn: FILE:LINE: MESSAGE             an error (one per stopped run)
//   heraldn: FILE:LINE: warning: MESSAGE    the run goes on
//   heraldn: note: MESSAGE                  information
// FILE and LINE are left out when no file or line is at fault. Per kind of warning
// and file, the first occurrence is written with its line and the others are
// counted in one closing line.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace heraldn {

class RunError;

enum class Severity { kError, kWarning, kNote };

struct Finding {
  Severity severity = Severity::kError;
  std::string file;  // "" when no file is at fault
  int line = 0;      // 0 when no line is
  std::string message;
};

// The bytes below 32 and above 126 as \xNN, the others as they are.
std::string EscapeBytes(std::string_view bytes);
// Only the bytes below 32 as \xNN: for names shown beside code page 437 text.
std::string EscapeControlBytes(std::string_view bytes);
// The text between double quotes, escaped.
std::string Quoted(std::string_view text);

// "FILE:LINE: warning: MESSAGE" (without "heraldn: " and the line end); errorWord
// puts "error: " before an error's message, as the check lists them.
std::string FindingText(const Finding& finding, bool errorWord = false);
// The finding that describes a run error.
Finding ErrorFinding(const RunError& error);

// Gathers a warning. kind groups it with others of its kind in the same file; more
// names them in the closing line ("12 more items with more than 35 body lines").
void Warn(std::string_view kind, std::string file, int line, std::string message,
          std::string_view more);
// When a warning of that kind in that file is gathered already, counts one more of
// it, as Warn would, and gives true: the caller need not build the message.
bool CountIfGathered(std::string_view kind, std::string_view file);
// Writes a note at once.
void Note(std::string_view message);
// Writes the error's line at once.
void WriteErrorLine(const RunError& error);
// Writes the gathered warnings, each kind's count after its first, and forgets them.
void WriteWarnings();
// The gathered warnings, with the closing counts, forgotten here.
std::vector<Finding> TakeWarnings();
// Writes warnings taken before, as WriteWarnings would have written them then.
void WriteWarnings(const std::vector<Finding>& findings);

// No warning or note is written (they are still gathered for TakeWarnings).
void SetQuietDiagnostics(bool quiet);
// For tests: the lines go to sink instead of standard error; an empty function
// returns them to standard error.
void SendDiagnosticsForTest(std::function<void(std::string_view)> sink);

}  // namespace heraldn
