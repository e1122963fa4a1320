// The expiry maintenance: items whose expiry date has passed move from news.txt to
// the end of News.old.
#pragma once

namespace heraldn {

void ExpireOldNews();

}  // namespace heraldn
