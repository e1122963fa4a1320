// heraldn --expire=N and --remove=N: one item out of news.txt, by its number as
// --list shows it; moved to News.old as the maintenance moves an item, or deleted.
#pragma once

namespace heraldn {

enum class ItemRemoval { kToArchive, kDelete };

// Gives 0 when the item went, 1 when refused (news.txt has no whole item of that
// number) or the board could not be changed, 75 when another run held it.
int RemoveNewsItem(int number, ItemRemoval removal, int waitSeconds);

}  // namespace heraldn
