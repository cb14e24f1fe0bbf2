// The error of a clock bound that no raw bound holds exactly.
#include "dbm/bound_out_of_range.h"

#include "dbm/constraints.h"

namespace dbm {

BoundOutOfRange::BoundOutOfRange() noexcept { copyMessage("Clock bound out of range"); }

void throwBoundOutOfRange() { throw BoundOutOfRange(); }

}  // namespace dbm
