// The bulletin writer: each bulletin of the table (bulletin_formats.h) built from the
// settings in heraldn.dat and the items in news.dat, in the bytes of its format.
//
// A bulletin is written beside its final name and renamed over it once complete, so
// a caller never sees half of one; an error stop leaves the old bulletin as it was.
// A bulletin name that reaches news.txt, News.old, heraldn.cfg, heraldn.dat or
// news.dat stops the run with error 64 before anything is touched.
#pragma once

#include <string>

#include "bulletin/bulletin_formats.h"
#include "config/output_settings_record.h"
#include "config/settings_record.h"
#include "news/news_item_record.h"
#include "support/report/run_error.h"
#include "support/text/text.h"

namespace heraldn {

// Every item of news.dat up to the first itemNumber 0, the console showing "Now
// creating NAME" and " DONE". Without news.txt the old bulletin is deleted and no new
// one is written; a bulletin the settings ask for none of: nothing at all happens.
void WriteBulletin(const BulletinFormat& bulletin);

// For a check: the bulletin's name as the run would write it, "" when the settings
// ask for none; every refusal the writer would meet for it, without touching
// anything, gathered in collector. news tells whether news.txt is there when the
// writers run (else the old bulletin is deleted).
Text CheckBulletin(const SettingsRecord& settings, const OutputSettingsRecord& outputs,
                   const BulletinFormat& bulletin, bool news, ErrorCollector* collector);

// What writing the item into the ANSI bulletin would stop at (a header too wide for
// its box) or warn of (markup that names no colour), without making its bytes.
void CheckAnsiItem(const NewsItemRecord& item);
// What stops the run at the item's header box, as the run says it; "" when it fits.
std::string HeaderBoxProblem(const NewsItemRecord& item);

// The bytes of the item in the ANSI bulletin added to bytes, with the same stop and
// warnings.
void AppendAnsiItem(Text& bytes, const SettingsRecord& settings, const NewsItemRecord& item);

}  // namespace heraldn
