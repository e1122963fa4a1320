// Arbitrary bytes as heraldn.cfg, read by LoadConfiguration in a directory of its
// own. Nothing in the file is rejected, so the only errors are a number that rounds
// out of range (6) and a line too long for a text (5). After a normal return
// heraldn.dat holds one record, and a second exactly when a further output is asked
// for; flags are -1 or 0, colours are colour codes, fields hold trimmed values (a
// blank first byte only in a blank field), upper-cased fields hold no small letters;
// no file stays open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/board_files.h"
#include "config/configuration.h"
#include "config/output_settings_record.h"
#include "config/settings_record.h"
#include "fuzz/fuzz_files.h"
#include "support/files/file_table.h"
#include "support/report/run_error.h"

namespace {

std::string directory;
// libFuzzer keeps its corpus and findings by relative names, so each input enters
// the board and comes back.
int startDirectory = -1;

bool IsColourCode(std::int16_t code) {
  return code == 0 || (code >= 30 && code <= 37) || (code >= 130 && code <= 137);
}
bool IsFlag(std::int16_t flag) { return flag == -1 || flag == 0; }

void CheckTrimmed(const heraldn::Text& field) {
  if (field.empty() || field[0] != ' ') return;
  if (field.find_first_not_of(' ') != heraldn::Text::npos) __builtin_trap();
}

void CheckUpperCased(const heraldn::Text& field) {
  CheckTrimmed(field);
  for (char c : field) {
    if (c >= 'a' && c <= 'z') __builtin_trap();
  }
}

void CheckRecord() {
  struct stat info;
  if (stat(heraldn::kSettingsFile, &info) != 0) __builtin_trap();
  // Record 2 is there exactly when one of the further outputs is asked for.
  const heraldn::OutputSettingsRecord outputs = heraldn::ReadOutputSettings();
  if (info.st_size != heraldn::kSettingsRecordLength * (outputs.AnySet() ? 2 : 1) ||
      !IsFlag(outputs.utf8Glyphs.Get())) {
    __builtin_trap();
  }
  CheckTrimmed(outputs.utf8Extension.GetText());
  CheckTrimmed(outputs.htmlFile.GetText());
  const heraldn::SettingsRecord settings = heraldn::ReadSettings();
  if (!IsFlag(settings.clearScreen.Get()) || !IsFlag(settings.midnightMaintenance.Get())) {
    __builtin_trap();
  }
  if (!IsColourCode(settings.boxColor.Get()) || !IsColourCode(settings.headerColor.Get()) ||
      !IsColourCode(settings.mainTextColor.Get())) {
    __builtin_trap();
  }
  CheckTrimmed(settings.sysopName.GetText());
  CheckTrimmed(settings.bbsName.GetText());
  for (const heraldn::Text& field :
       {settings.outputPath.GetText(), settings.ansiExtension.GetText(),
        settings.asciiExtension.GetText(), settings.textExtension.GetText(),
        settings.pauseCode.GetText(), settings.customBoxRow1.GetText(),
        settings.customBoxRow2.GetText(), settings.customBoxRow3.GetText(),
        settings.separator.GetText()}) {
    CheckUpperCased(field);
  }
  if (settings.customBoxRow2.GetText().find_first_of(' ') <
      settings.customBoxRow2.GetText().find_last_not_of(' ') + 1) {
    __builtin_trap();  // blanks inside the middle row were to be removed
  }
}

void LoadFrom(const std::uint8_t* data, std::size_t size) {
  WriteWholeFile(heraldn::kConfigurationFile,
                 std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    heraldn::LoadConfiguration();
  } catch (const heraldn::RunError& error) {
    if (error.number() != heraldn::kOverflow && error.number() != heraldn::kIllegalFunctionCall) {
      __builtin_trap();
    }
    heraldn::CloseAllFilesAfterError();
    return;
  }
  if (heraldn::AvailableFileNumber() != 1) __builtin_trap();
  CheckRecord();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/heraldn-configuration-XXXXXX";
  startDirectory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (startDirectory < 0 || mkdtemp(pattern.data()) == nullptr) std::abort();
  directory = pattern;
  std::atexit([] {
    unlink((directory + "/" + heraldn::kConfigurationFile).c_str());
    unlink((directory + "/" + heraldn::kSettingsFile).c_str());
    rmdir(directory.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (chdir(directory.c_str()) != 0) __builtin_trap();
  LoadFrom(data, size);
  if (fchdir(startDirectory) != 0) __builtin_trap();
  return 0;
}
