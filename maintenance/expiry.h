// The expiry maintenance: items whose expiry date has passed move from news.txt to
// the end of News.old.
#pragma once

namespace heraldn {

void ExpireOldNews();

// Run first in every run: finishes or undoes a rewrite that an earlier run left
// unfinished, so that every item is in exactly one of news.txt and News.old.
void RecoverInterruptedExpiry();

}  // namespace heraldn
