// The later bulletins of a run made ahead, on a thread of their own, while the run
// writes the earlier ones: only their bytes, each into the temporary file its turn
// would write. A turn keeps every check and message of its own and takes the file
// made ahead only where its settings and name are those the bytes were made from and
// the making met nothing; otherwise everything made ahead goes and the turn makes its
// bulletin itself. So a run says, stops at and leaves what it would without, and a
// second processor does the later bulletins' work in the time of the first's.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "bulletin/bulletin_formats.h"
#include "config/output_settings_record.h"
#include "news/news_source.h"
#include "support/access/file_names.h"
#include "support/files/replacement_file.h"
#include "support/os/fd.h"

namespace heraldn {

class BulletinsAhead {
 public:
  BulletinsAhead();
  // Stops the thread; the files made ahead and not taken are removed.
  ~BulletinsAhead();
  BulletinsAhead(const BulletinsAhead&) = delete;
  BulletinsAhead& operator=(const BulletinsAhead&) = delete;

  // Once a run: while current (a row of stages[currentStage]) is written from board
  // and the items of reader, the rows of the stages after it that read no more than
  // news.dat are made ahead, as far as each can be without a step its turn could
  // take differently (a name in use, a file left behind, a refusal, little room on
  // the disk), where the run may use more than one processor and news.dat is large.
  void Start(const BulletinFormat& current, const BoardSettings& board,
             const ItemRecordReader& reader);
  // At row's turn, from the settings the turn read and the name it resolved: the file
  // made ahead for it, complete, or nullptr where the turn makes its own.
  std::unique_ptr<ReplacementFile> Take(const BulletinFormat& row, const BoardSettings& board,
                                        const ResolvedName& name);

  // news.dat's size from which a thread of its own pays.
  static constexpr std::int64_t kWorthFrom = std::int64_t{1} << 20;

 private:
  struct Job;
  void Plan(const BulletinFormat& current, const BoardSettings& board,
            const ItemRecordReader& reader);
  void Run(Job& job);
  bool Make(Job& job);
  void StopAll();

  std::vector<std::unique_ptr<Job>> jobs_;
  std::atomic<bool> stopping_ = false;
  bool started_ = false;
};

}  // namespace heraldn
