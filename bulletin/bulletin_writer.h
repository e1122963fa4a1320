// The bulletin writer: each bulletin of the table (bulletin_formats.h) built from the
// settings in heraldn.dat and the items in news.dat, in the bytes of its format.
//
// A bulletin is written beside its final name and renamed over it once complete, so
// a caller never sees half of one; an error stop leaves the old bulletin as it was.
// A bulletin name that reaches news.txt, News.old, heraldn.cfg, heraldn.dat or
// news.dat stops the run with error 64 before anything is touched.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bulletin/block_writer.h"
#include "bulletin/bulletin_formats.h"
#include "bulletin/bulletins_ahead.h"
#include "config/output_settings_record.h"
#include "config/settings_record.h"
#include "news/news_item_record.h"
#include "support/access/file_names.h"
#include "support/report/run_error.h"
#include "support/text/text.h"

namespace heraldn {

// Every item of news.dat up to the first itemNumber 0, the console showing "Now
// creating NAME" and " DONE". Without news.txt the old bulletin is deleted and no new
// one is written; a bulletin the settings ask for none of: nothing at all happens.
// With shared, a bulletin whose format a bulletin written before shares is a copy of
// that one's bytes, which are its own: news.dat is not read for it again; and the
// later bulletins may be made ahead while the first is written (BulletinsAhead).
class SharedByBulletins;
void WriteBulletin(const BulletinFormat& bulletin, SharedByBulletins* shared = nullptr);
// The bulletins of one stage (BulletinStages), in order, from one read of the
// settings: the ANSI bulletin and what is made from it.
void WriteBulletinStage(std::span<const BulletinFormat> stage, SharedByBulletins* shared);

// What a run's bulletins share: the bulletins written so far, each its row of
// kBulletinFormats and its name, and those made ahead.
class SharedByBulletins {
 public:
  SharedByBulletins();
  ~SharedByBulletins();
  SharedByBulletins(const SharedByBulletins&) = delete;
  SharedByBulletins& operator=(const SharedByBulletins&) = delete;

  // The bulletin written before whose bytes bulletin's would be, if any.
  const ResolvedName* SameBytesAs(const BulletinFormat& bulletin) const;
  void Add(const BulletinFormat& bulletin, const ResolvedName& name);
  BulletinsAhead& ahead() { return ahead_; }

 private:
  struct Written {
    const BulletinFormat* row;
    ResolvedName name;
  };
  std::vector<Written> written_;
  BulletinsAhead ahead_;
};

// For a check: the bulletin's name as the run would write it, "" when the settings
// ask for none; every refusal the writer would meet for it, without touching
// anything, gathered in collector. news tells whether news.txt is there when the
// writers run (else the old bulletin is deleted).
Text CheckBulletin(const SettingsRecord& settings, const OutputSettingsRecord& outputs,
                   const BulletinFormat& bulletin, bool news, ErrorCollector* collector);

// What stops the run at the item's header box, as the run says it; "" when it fits.
std::string HeaderBoxProblem(const NewsItemRecord& item);

class ItemFormat;
class ItemReports;

// The ANSI bulletin's items one after another, for the check and the preview: what
// writing each would stop at (a header too wide for its box) or warn of (markup that
// names no colour), with news.txt's name for the warnings looked up once for all.
class AnsiItems {
 public:
  explicit AnsiItems(const SettingsRecord& settings);
  ~AnsiItems();
  AnsiItems(const AnsiItems&) = delete;
  AnsiItems& operator=(const AnsiItems&) = delete;

  // The stop and the warnings, without making the item's bytes.
  void Check(const NewsItemRecord& item);
  // The item's bytes added to bytes, with the same stop and warnings.
  void Append(Text& bytes, const NewsItemRecord& item);

 private:
  std::unique_ptr<ItemFormat> format_;
  std::unique_ptr<ItemReports> reports_;
  std::vector<int> unnamedSlots_;
};

}  // namespace heraldn
