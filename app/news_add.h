// heraldn --add: a new item in news.txt, checked with the run's own rules before
// anything is written.
#pragma once

#include "app/options.h"

namespace heraldn {

// Gives 0 when the item was added, 1 when it was refused (with every reason on
// standard error) or the board could not be changed, 75 when another run held it.
int AddNewsItem(const NewItemOptions& options, int waitSeconds);

}  // namespace heraldn
