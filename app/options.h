// The command line: GNU options parsed with getopt_long. Without arguments the
// program makes the night's run exactly as it always has.
#pragma once

#include <string>
#include <vector>

#include "support/access/run_lock.h"

namespace heraldn {

enum class ProgramMode { kRun, kCheck, kPreview, kList, kAdd, kExpire, kRemove, kEdit };
// What --preview shows: the ANSI bulletin, the UTF-8 variant or the web page.
enum class PreviewForm { kAnsi, kUtf8, kHtml };

// What --add is told of the new item; a missing text stays empty (the body: read
// from standard input).
struct NewItemOptions {
  std::string headline;
  std::string dateLine;
  std::string expires;
  std::string bodyFile;
  bool first = false;  // the item goes before the others, not after them
};

struct ProgramOptions {
  ProgramMode mode = ProgramMode::kRun;
  PreviewForm previewForm = PreviewForm::kAnsi;
  bool json = false;                     // --list as JSON
  int itemNumber = 0;                    // the item --expire or --remove acts on, from 1
  NewItemOptions item;                   // --add
  std::vector<std::string> directories;  // -C, in order, each relative to the one before
  int waitSeconds = kDefaultLockWaitSeconds;
  bool quiet = false;
};

struct ParsedOptions {
  ProgramOptions options;
  bool done = false;   // --help, --version or a usage error: nothing more to do
  int status = 0;      // the exit status when done
  std::string output;  // what goes to standard output when done
  std::string errors;  // what goes to standard error when done
};

inline constexpr int kUsageError = 2;

ParsedOptions ParseOptions(int argc, char** argv);

}  // namespace heraldn
