#include "bulletin/bulletin_target.h"

#include <string>
#include <utility>

#include "config/board_files.h"
#include "config/configuration.h"
#include "support/access/file_names.h"
#include "support/report/diagnostics.h"
#include "support/report/run_error.h"

namespace heraldn {

namespace {

constexpr std::string_view kTemporarySuffix = "~new";

// How a bulletin name that reaches one of the board's own files, or another bulletin
// of the run, is refused.
constexpr std::string_view kReplacesBoardFile = "would replace the board's own ";
constexpr std::string_view kReplacesBulletin = "would replace the run's bulletin ";

// A bulletin written over one of these would destroy the news, the archive or the
// run's own files, or later be taken for one of them.
void RefuseBoardFileName(const ResolvedName& name) {
  for (const char* boardFile :
       {kNewsSource, kArchive, kConfigurationFile, kSettingsFile, kItemFile}) {
    if (NamesReachSameFile(name, ResolveName(boardFile))) {
      ErrorStop(kBadFileName,
                {DisplayName(name), 0, 0, std::string(kReplacesBoardFile) + boardFile});
    }
  }
}

// A file made from the ANSI bulletin (a row without an extension field of its own)
// written over another bulletin of the run would take that bulletin's place.
void RefuseOtherBulletinName(const SettingsRecord& settings, const OutputSettingsRecord& outputs,
                             const BulletinFormat& bulletin, const ResolvedName& name) {
  if (bulletin.extension != nullptr) return;
  for (const BulletinFormat& other : kBulletinFormats) {
    if (&other == &bulletin) continue;
    const Text otherName = other.NameIn(settings, outputs);
    if (!otherName.empty() && NamesReachSameFile(name, ResolveName(otherName))) {
      ErrorStop(kBadFileName,
                {DisplayName(name), 0, 0, std::string(kReplacesBulletin) + otherName});
    }
  }
}

}  // namespace

void BlameConfiguration(RunError& error, const SettingsRecord& settings,
                        const BulletinFormat& bulletin, const Text& name) {
  ErrorContext& context = error.context();
  const char* extensionKey = bulletin.extensionKey;
  Text path = Trim(settings.outputPath.GetText());
  Text extension = name.substr(name.rfind('.') + 1);
  // A "*" or "?" that only the extension holds is the extension's fault; a key that
  // gives the whole name is the one to blame.
  bool inExtension = error.number() == kBadFileName && path.find_first_of("*?") == Text::npos &&
                     extension.find_first_of("*?") != Text::npos;
  // Only the key of a file made from the ANSI bulletin can make it reach another.
  const bool replacesBulletin =
      error.number() == kBadFileName && context.message.rfind(kReplacesBulletin, 0) == 0;
  inExtension = inExtension || replacesBulletin;
  // An extension of a key of its own may name a directory, which is then its fault.
  inExtension = inExtension || (bulletin.extension == nullptr && error.number() == kPathNotFound &&
                                extension.find_first_of("/\\") != Text::npos);
  const char* key = inExtension || bulletin.wholeName ? extensionKey : "PATHTOFILE";
  const Text& value = bulletin.wholeName ? name : (inExtension ? extension : path);
  std::string message = std::string(key) + " " + Quoted(value) + ": ";
  if (error.number() == kPathNotFound) {
    message += "the directory of the bulletin " + Quoted(name) + " does not exist";
  } else if (replacesBulletin || (error.number() == kBadFileName &&
                                  context.message.rfind(kReplacesBoardFile, 0) == 0)) {
    message += "the bulletin " + Quoted(name) + " " + context.message;
  } else {
    message += context.message;
  }
  context.file = kConfigurationFile;
  context.line = ConfigurationLine(key);
  if (context.line == 0) context.line = ConfigurationLine(extensionKey);
  context.message = std::move(message);
}

ResolvedName BulletinTarget(const SettingsRecord& settings, const OutputSettingsRecord& outputs,
                            const BulletinFormat& bulletin, const Text& nameText) {
  try {
    ResolvedName name = ResolveName(nameText);
    RefuseBoardFileName(name);
    RefuseOtherBulletinName(settings, outputs, bulletin, name);
    return name;
  } catch (RunError& error) {
    BlameConfiguration(error, settings, bulletin, nameText);
    throw;
  }
}

Text TemporaryName(const ResolvedName& target) {
  return Text(LastComponent(target)) + Text(kTemporarySuffix);
}

}  // namespace heraldn
