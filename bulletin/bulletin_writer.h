// The bulletin writers: the ANSI bulletin and the two plain ones, each built from
// the settings in heraldn.dat and the items in news.dat. Every item is a header box,
// its body lines and a pause line; every line a writer ends itself ends in blank
// CR LF.
//
// A bulletin is written beside its final name and renamed over it once complete, so
// a caller never sees half of one; an error stop leaves the old bulletin as it was.
// A bulletin name that reaches news.txt, News.old, heraldn.cfg, heraldn.dat or
// news.dat stops the run with error 64 before anything is touched.
#pragma once

#include <cstdint>
#include <functional>

#include "config/settings_record.h"
#include "news/news_item_record.h"
#include "news/news_source.h"
#include "support/file_names.h"
#include "support/replacement_file.h"
#include "support/run_error.h"
#include "support/text.h"

namespace heraldn {

// Written even with an empty ANSI extension (the name then ends in "."). Without
// news.txt the old bulletin is deleted and no new one is written.
void WriteAnsiBulletin();
// 1: the ASCII bulletin; any other kind: the text bulletin. An empty extension for
// that kind: nothing at all happens.
void WritePlainBulletin(std::int16_t bulletinKind);

// For a check: the name of the bulletin of kind 0 (ANSI), 1 (ASCII) or 2 (text) as
// the run would write it, "" when its extension is not set; every refusal the writer
// would meet for it, without touching anything, gathered in collector. news tells
// whether news.txt is there when the writers run (else the old bulletin is deleted).
Text CheckBulletin(const SettingsRecord& settings, int kind, bool news, ErrorCollector* collector);

// The same refusals for a file a run writes as a bulletin, named by key's setting.
void CheckBulletinFile(const SettingsRecord& settings, const char* key, const Text& nameText,
                       bool news, ErrorCollector* collector);

// The key whose value is the whole name of a file a run writes, not an extension.
inline constexpr const char* kWholeNameKey = "HTMLFILE";
// A file's name resolved once: one that reaches one of the board's own files is
// refused (error 64), and a name that cannot be a bulletin is blamed on key (the
// extension's key, or kWholeNameKey) and PATHTOFILE in heraldn.cfg.
ResolvedName BulletinTarget(const SettingsRecord& settings, const char* key, const Text& nameText);
// Writes a file of the run as a bulletin is written: without news.txt the old one is
// deleted and no new one written; else "Now creating NAME", the contents written by
// contents from news.dat's items into a temporary file renamed over the old one
// (whose mode and owner it takes), and " DONE".
void WriteBulletinFile(const SettingsRecord& settings, const char* key, const Text& nameText,
                       const std::function<void(ItemRecordReader&, ReplacementFile&)>& contents);
// The two lines that close every item: the empty line and the pause line, in colour
// for the ANSI bulletin; without the pause code as a caller's screen shows them.
Text ItemClosing(const SettingsRecord& settings, bool ansi, bool withPauseCode);

// What writing the item into the ANSI bulletin would stop at (a header too wide for
// its box) or warn of (markup that names no colour), without making its bytes.
void CheckAnsiItem(const NewsItemRecord& item);

// The bytes of one item in each bulletin; the Append forms add them to bytes.
void AppendAnsiItem(Text& bytes, const SettingsRecord& settings, const NewsItemRecord& item);
void AppendPlainItem(Text& bytes, const SettingsRecord& settings, const NewsItemRecord& item);
Text FormatAnsiItem(const SettingsRecord& settings, const NewsItemRecord& item);
// The ANSI item's bytes without a word of warning: for the files made from them after
// the ANSI bulletin has warned of each.
void AppendAnsiItemQuietly(Text& bytes, const SettingsRecord& settings, const NewsItemRecord& item);
Text FormatPlainItem(const SettingsRecord& settings, const NewsItemRecord& item);

}  // namespace heraldn
