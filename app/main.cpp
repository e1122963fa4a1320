// heraldn: turns the board's news.txt into its ANSI, ASCII and text bulletins.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/board_check.h"
#include "app/bulletin_preview.h"
#include "app/options.h"
#include "app/program_run.h"
#include "maintenance/country_settings.h"
#include "support/console.h"
#include "support/diagnostics.h"

namespace {

void WriteTo(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

int main(int argc, char** argv) {
  heraldn::ParsedOptions parsed = heraldn::ParseOptions(argc, argv);
  if (parsed.done) {
    WriteTo(STDOUT_FILENO, parsed.output);
    WriteTo(STDERR_FILENO, parsed.errors);
    return parsed.status;
  }
  const heraldn::ProgramOptions& options = parsed.options;
  for (const std::string& directory : options.directories) {
    if (chdir(directory.c_str()) != 0) {
      WriteTo(STDERR_FILENO, "heraldn: cannot enter " + heraldn::Quoted(directory) + ": " +
                                 std::strerror(errno) + "\n");
      return heraldn::kUsageError;
    }
  }
  heraldn::SetQuietDiagnostics(options.quiet);
  heraldn::LoadCountrySettings();
  switch (options.mode) {
    case heraldn::ProgramMode::kCheck:
      return heraldn::CheckBoard(options.waitSeconds, options.quiet,
                                 [](std::string_view text) { WriteTo(STDOUT_FILENO, text); });
    case heraldn::ProgramMode::kPreview:
      heraldn::StartConsole();
      return heraldn::PreviewBulletin(options.waitSeconds);
    case heraldn::ProgramMode::kRun: break;
  }
  heraldn::StartConsole();
  return heraldn::RunProgram(options.waitSeconds);
}
