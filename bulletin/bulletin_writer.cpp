#include "bulletin/bulletin_writer.h"

namespace heraldn {

void WriteAnsiBulletin() {}
void WritePlainBulletin(std::int16_t) {}

}  // namespace heraldn
