// Conjoining clock constraints to a closed DBM.
#include "dbm/closure_steps.h"
#include "dbm/dbm.h"

using namespace dbm;
using namespace dbm::detail;

namespace {

// The bit string of two clocks.
class ClockPair
{
public:
    // Sets the bits of both clocks in a bit string sized for dim clocks; with a equal to b only
    // one bit is set.
    ClockPair(cindex_t dim, cindex_t a, cindex_t b) : bits(dim)
    {
        setBit(bits.data(), a);
        setBit(bits.data(), b);
    }
    // The pointer lives as long as the object. In dbm_constrainClock the temporary lasts to the
    // end of the full expression, so dbm_closePivots reads valid bits.
    const uint32_t* data() { return bits.data(); }

private:
    ClockBits bits;
};

// Conjoins n constraints whose rows are given by index(c.i) and index(c.j), then closes through
// the touched clocks only.
template <typename Index>
bool constrainMany(raw_t* dbm, cindex_t dim, const ClockConstraint* constraints, size_t n, Index index)
{
    if (n == 0) return true;
    Tightening tightening(dim);
    for (size_t c = 0; c < n; ++c) {
        const cindex_t i = index(constraints[c].i);
        const cindex_t j = index(constraints[c].j);
        const raw_t bound = constraints[c].bound;
        // A bound no tighter than the current entry is skipped, so repeated or loose constraints
        // leave the matrix and the tightening untouched.
        if (bound >= dbm[i * dim + j]) continue;
        dbm[i * dim + j] = bound;
        // Each bound is checked against the opposite entry (j, i) before any closure, so a
        // contradiction ends the loop early with whatever markEmpty returns.
        if (rawContradicts(bound, dbm[j * dim + i])) return markEmpty(dbm);
        tightening.note(i, j);
    }
    return tightening.finish(dbm);
}

}  // namespace

bool dbm_constrain(raw_t* dbm, cindex_t dim, cindex_t i, cindex_t j, raw_t bound)
{
    // The matrix is expected to be closed already, so an unchanged entry needs no closure.
    if (dbm[i * dim + j] <= bound) return true;
    dbm[i * dim + j] = bound;
    if (rawContradicts(bound, dbm[j * dim + i])) return markEmpty(dbm);
    // A single tightened entry only needs the paths through i -> j, which dbm_closeConstraint
    // relaxes instead of running a full closure.
    dbm_closeConstraint(dbm, dim, i, j);
    return true;
}

bool dbm_constrainN(raw_t* dbm, cindex_t dim, const ClockConstraint* constraints, size_t n)
{
    return constrainMany(dbm, dim, constraints, n, [](cindex_t k) { return k; });
}

bool dbm_constrainNIndexed(raw_t* dbm, cindex_t dim, const cindex_t* indexTable,
                           const ClockConstraint* constraints, size_t n)
{
    return constrainMany(dbm, dim, constraints, n, [indexTable](cindex_t k) { return indexTable[k]; });
}

bool dbm_constrainClock(raw_t* dbm, cindex_t dim, cindex_t k, int32_t value)
{
    raw_t& upper = dbm[k * dim];
    raw_t& lower = dbm[k];
    bool changed = false;
    const raw_t atMost = rawWeak(value);
    if (atMost < upper) {
        upper = atMost;
        changed = true;
        if (rawContradicts(atMost, lower)) {
            // A negative diagonal entry is what dbm_isEmpty reads as an empty zone.
            dbm[k * dim + k] = -1;
            return markEmpty(dbm);
        }
    }
    // The value is negated in 64 bits, so INT32_MIN does not overflow. For example, value 5 gives
    // <= -5 for the lower entry (0, k).
    const raw_t atLeast = rawWeak(-int64_t{value});
    if (atLeast < lower) {
        lower = atLeast;
        changed = true;
        if (rawContradicts(atLeast, upper)) {
            dbm[k * dim + k] = -1;
            return markEmpty(dbm);
        }
    }
    if (!changed) return true;
    // Only entries (k, 0) and (0, k) changed: close through pivots 0 and k.
    return dbm_closePivots(dbm, dim, ClockPair(dim, 0, k).data()) || markEmpty(dbm);
}

bool dbm_tightenAndMark(raw_t* dbm, cindex_t dim, cindex_t i, cindex_t j, raw_t bound, uint32_t* touched)
{
    // Unlike dbm_constrain, nothing is closed here. The caller collects the touched clocks and
    // closes through them later. On a contradiction the entry stays written and the matrix is not
    // marked empty.
    if (dbm[i * dim + j] <= bound) return true;
    dbm[i * dim + j] = bound;
    if (rawContradicts(bound, dbm[j * dim + i])) return false;
    setBit(touched, i);
    setBit(touched, j);
    return true;
}
