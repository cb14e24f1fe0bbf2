// The closure in 64-bit arithmetic: the exact path of the closures for zones whose sums could
// leave the raw range.
#ifndef QUORVA_DBM_WIDE_CLOSURE_H
#define QUORVA_DBM_WIDE_CLOSURE_H

#include "dbm/constraints.h"

namespace dbm::detail {

/// Relaxes every row other than k through each pivot k of pivots[0 .. count), in order, as the
/// 32-bit closure does, with 64-bit sums, testing the diagonal entry after each row. On a
/// negative diagonal entry writes -1 there and returns false (the matrix is empty). Otherwise
/// stores the result and returns true; when a finite entry of the result lies outside the raw
/// range, throws BoundOutOfRange instead and leaves dbm as it was.
///
/// Exact for every input: until a negative cycle shows on the diagonal (in the round of its last
/// pivot at the latest), each entry is the length of a simple path, and a sum adds two, so 64
/// bits hold every value the closure forms.
bool closeWide(raw_t* dbm, cindex_t dim, const cindex_t* pivots, cindex_t count);

}  // namespace dbm::detail

#endif
