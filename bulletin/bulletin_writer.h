// The bulletin writers: the ANSI bulletin and the two plain ones.
#pragma once

#include <cstdint>

namespace heraldn {

void WriteAnsiBulletin();
// 1: the ASCII bulletin; any other kind: the text bulletin.
void WritePlainBulletin(std::int16_t bulletinKind);

}  // namespace heraldn
