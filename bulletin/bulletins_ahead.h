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
#include <functional>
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
  // While the import writes news.dat, read from board: the watch that plans the same
  // as soon as news.dat is large enough, for the first bulletin the settings name, its
  // jobs reading each block once the import has written it. Start keeps them where
  // its turn is that bulletin's with the same settings, and the disk has the room,
  // else removes them and plans afresh.
  ImportWatch& WatchImport(const BoardSettings& board);
  // At row's turn, from the settings the turn read and the name it resolved: the file
  // made ahead for it, complete, or nullptr where the turn makes its own.
  std::unique_ptr<ReplacementFile> Take(const BulletinFormat& row, const BoardSettings& board,
                                        const ResolvedName& name);

  // news.dat's size from which a thread of its own pays.
  static constexpr std::int64_t kWorthFrom = std::int64_t{1} << 20;

 private:
  struct Job;
  class ImportStart;
  void StartFromImport(int itemFile, const BoardSettings& importBoard);
  // newsBytes: news.dat's size, -1 while the import writes it; detach gives a
  // descriptor of it for each job that reads it.
  void Plan(const BulletinFormat& current, const BoardSettings& board, std::int64_t newsBytes,
            const std::function<DetachedRecordFile()>& detach);
  void StartThreads();
  void Run(Job& job);
  bool Make(Job& job);
  void StopAll();

  std::vector<std::unique_ptr<Job>> jobs_;
  std::atomic<bool> stopping_ = false;
  bool started_ = false;
  ImportedRecords imported_;
  std::unique_ptr<ImportStart> importStart_;
  const BulletinFormat* plannedFor_ = nullptr;  // the turn the import's plan is for
  BoardSettings plannedBoard_;
};

}  // namespace heraldn
