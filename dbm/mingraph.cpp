// Minimal constraint graph and the row-0 bounds x_j >= 0 that it may leave out.
#include "dbm/mingraph.h"
#include "dbm/closure_steps.h"
#include "dbm/scratch.h"

#include <algorithm>

using namespace dbm;
using namespace dbm::detail;

namespace {

using ClockArray = ClockScratch<int32_t>;

// Successor value of the last member of a zero-cycle class.
constexpr int32_t lastMember = -1;

// The zero-cycle classes of a closed, non-empty DBM: clocks whose differences are fixed.
class ZeroCycleClasses
{
public:
    // Partitions the clocks; each class is represented by its smallest clock.
    ZeroCycleClasses(const raw_t* dbm, cindex_t dim) : representatives_(dim), successors_(dim)
    {
        std::fill(successors_.data(), successors_.data() + dim, 0);
        for (cindex_t i = 0; i < dim; ++i) {
            if (successors_[i] != 0) continue;
            representatives_[count_++] = static_cast<int32_t>(i);
            cindex_t last = i;
            for (cindex_t j = i + 1; j < dim; ++j) {
                if (rawToBound(dbm[i * dim + j]) + rawToBound(dbm[j * dim + i]) != 0) continue;
                successors_[last] = static_cast<int32_t>(j);
                last = j;
            }
            successors_[last] = lastMember;
        }
    }

    // Number of classes.
    cindex_t count() const { return count_; }
    // Representative of class number n, in increasing order.
    cindex_t representative(cindex_t n) { return static_cast<cindex_t>(representatives_[n]); }
    // The next larger member of the class of clock c, or lastMember.
    int32_t next(cindex_t c) { return successors_[c]; }

private:
    ClockArray representatives_;
    ClockArray successors_;
    cindex_t count_ = 0;
};

// True when entry (a, b) follows from (a, c) and (c, b) through some representative c other
// than a and b, the ones skipped.
bool impliedThroughRepresentative(const raw_t* dbm, cindex_t dim, ZeroCycleClasses& classes, cindex_t a,
                                  cindex_t b, raw_t bound, cindex_t skip)
{
    for (cindex_t n = 0; n < classes.count(); ++n) {
        const cindex_t c = classes.representative(n);
        if (c == a || c == b || c == skip) continue;
        const raw_t ac = dbm[a * dim + c];
        const raw_t cb = dbm[c * dim + b];
        if (rawIsFinite(ac) && rawIsFinite(cb) && bound >= rawWideSum(ac, cb)) return true;
    }
    return false;
}

}  // namespace

uint32_t dbm_minimalGraph(const raw_t* dbm, cindex_t dim, uint32_t* bits)
{
    if (dim <= 1) {
        bits[0] = 0;
        return 0;
    }
    if (dim == 2) {
        const bool bounded = rawIsFinite(dbm[2]);
        bits[0] = bounded ? 6u : 2u;
        return bounded ? 2 : 1;
    }
    std::fill_n(bits, matrixBitWords(dim), 0u);
    ZeroCycleClasses classes(dbm, dim);
    uint32_t count = 0;
    for (cindex_t na = 0; na < classes.count(); ++na) {
        const cindex_t a = classes.representative(na);
        for (cindex_t nb = 0; nb < classes.count(); ++nb) {
            const cindex_t b = classes.representative(nb);
            const raw_t bound = dbm[a * dim + b];
            if (a == b || !rawIsFinite(bound)) continue;
            if (impliedThroughRepresentative(dbm, dim, classes, a, b, bound, a)) continue;
            setBit(bits, a * dim + b);
            ++count;
        }
    }
    // Each class with other members becomes the cycle r -> m1 -> ... -> mk -> r.
    for (cindex_t n = 0; n < classes.count(); ++n) {
        const cindex_t r = classes.representative(n);
        cindex_t from = r;
        for (int32_t m = classes.next(r); m != lastMember; m = classes.next(from)) {
            setBit(bits, from * dim + static_cast<cindex_t>(m));
            ++count;
            from = static_cast<cindex_t>(m);
        }
        if (from != r) {
            setBit(bits, from * dim + r);
            ++count;
        }
    }
    return count;
}

uint32_t dbm_stripZeroLowerBounds(const raw_t* dbm, cindex_t dim, uint32_t* bits, uint32_t count)
{
    for (cindex_t j = 1; j < dim; ++j) {
        if (dbm[j] > 0 && testBit(bits, j)) {
            clearBit(bits, j);
            --count;
        }
    }
    return count;
}

uint32_t dbm_restoreZeroLowerBounds(uint32_t* bits, const raw_t* dbm, cindex_t dim, uint32_t count)
{
    if (dim <= 1) return count;
    ZeroCycleClasses classes(dbm, dim);
    for (cindex_t n = 1; n < classes.count(); ++n) {
        const cindex_t r = classes.representative(n);
        if (dbm[r] != rawLessEqualZero || testBit(bits, r)) continue;
        if (impliedThroughRepresentative(dbm, dim, classes, 0, r, rawLessEqualZero, 0)) continue;
        setBit(bits, r);
        ++count;
    }
    const int32_t firstMember = classes.next(0);
    if (firstMember != lastMember && !testBit(bits, static_cast<uint32_t>(firstMember))) {
        setBit(bits, static_cast<uint32_t>(firstMember));
        ++count;
    }
    return count;
}
