#include "app/news_change.h"

#include <string>

#include "app/board_check.h"
#include "app/news_session.h"
#include "config/board_files.h"
#include "maintenance/expiry.h"
#include "news/new_item.h"
#include "news/news_index.h"
#include "support/access/file_names.h"
#include "support/files/whole_file.h"
#include "support/report/diagnostics.h"

namespace heraldn {

namespace {

// The first error tonight's run would meet in news.txt at or before that line.
const RunError* NewsErrorUpTo(const ErrorCollector& errors, int lastLine) {
  for (const RunError& error : errors) {
    const ErrorContext& context = error.context();
    if (context.line > 0 && context.line <= lastLine &&
        SameNameIgnoringCase(context.file, kNewsSource)) {
      return &error;
    }
  }
  return nullptr;
}

}  // namespace

int RemoveNewsItem(int number, ItemRemoval removal, int waitSeconds) {
  const char* option = removal == ItemRemoval::kToArchive ? "--expire" : "--remove";
  return RunNewsCommand(waitSeconds, true, [&](const NewsBoard& board) {
    const BoardJudgement judgement = JudgeBoard(nullptr);
    NewsIndex index = IndexNewsItems(kNewsSource, board.separator);
    const auto count = static_cast<int>(index.items.size());
    // Past an error the reader's count of items may not be the sysop's.
    if (index.stop && number > count) {
      Complain(std::string(option) + ": " + FindingText(ErrorFinding(*index.stop)) +
               "; fix news.txt first, since the items from there on cannot be told apart");
      return 1;
    }
    if (number > count) {
      Complain(std::string(option) + ": news.txt holds " + std::to_string(count) +
               (count == 1 ? " item" : " items") + ", none numbered " + std::to_string(number));
      return 1;
    }
    const IndexedItem& item = index.items[static_cast<std::size_t>(number - 1)];
    // An error at or before the item may mean that it is not the item the sysop counted.
    if (const RunError* error = NewsErrorUpTo(judgement.errors, item.separatorLine)) {
      Complain(std::string(option) + ": " + FindingText(ErrorFinding(*error)) +
               "; fix news.txt first (heraldn --edit), so that item " + std::to_string(number) +
               " is the one meant");
      return 1;
    }
    std::string said =
        "Item " + std::to_string(number) + " " + QuotedForSysop(item.header.headline);
    // Every other byte of news.txt stays as it was.
    Text news = ReadFileBytes(kNewsSource, 1);
    news.erase(static_cast<std::size_t>(item.begin),
               static_cast<std::size_t>(item.end - item.begin));
    if (removal == ItemRemoval::kToArchive) {
      // In News.old the item stands as the maintenance writes the items it moves.
      ArchiveItem(ItemText(WrittenLines(item.Lines()), board.separator), news);
      said += " moved to News.old.\n";
    } else {
      ReplaceNewsSource(news);
      said += " removed from news.txt.\n";
    }
    Say(said + TonightLine());
    return 0;
  });
}

}  // namespace heraldn
