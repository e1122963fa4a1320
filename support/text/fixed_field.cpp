/*
 * Reads a fixed-width field by its width, not by a terminator.
 */
#include "support/text/fixed_field.h"

namespace heraldn {

Text FieldText(const char* field, int width) {
  return Text(field, static_cast<std::size_t>(width));
}

}  // namespace heraldn
