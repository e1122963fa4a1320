// Who a run acts as. A run with root's rights in a board directory that another
// user owns does only what that owner could do: it takes the owner's identity and
// groups before it opens anything. In a directory of root's it stays root and trusts
// only what root alone could have written (support/access/root_trust).
#pragma once

#include "support/report/source_place.h"

namespace heraldn {

// Called first, in the board directory. A switch that fails stops the run (error
// 70) before anything is opened; a board of root's that others may write, error 75.
void ActAsBoardOwner(SourcePlace where = SourcePlace::Here());

}  // namespace heraldn
