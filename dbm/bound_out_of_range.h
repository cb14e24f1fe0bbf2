// The error of a clock bound that no raw bound holds exactly.
#ifndef QUORVA_DBM_BOUND_OUT_OF_RANGE_H
#define QUORVA_DBM_BOUND_OUT_OF_RANGE_H

#include "base/exceptions.h"

namespace dbm {

/// A bound handed to the zone library, or one it derived (a sum of bounds along a path), lies
/// outside the raw range. Raised instead of loosening or tightening the bound; its message is
/// "Clock bound out of range", as for a model's clock constant beyond the model limit.
class BoundOutOfRange : public RuntimeException
{
public:
    BoundOutOfRange() noexcept;
};

}  // namespace dbm

#endif
