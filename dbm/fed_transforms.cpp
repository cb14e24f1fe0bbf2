// Per-zone federation operations: delays, resets, freeing, weakening, constraints,
// extrapolations and clock-set changes. Each makes the list private once, then changes the
// zones in list order; zone bodies are copied only where they change.
#include <algorithm>
#include <vector>

#include "dbm/bits.h"
#include "dbm/fed_internal.h"
#include "dbm/scratch.h"

namespace dbm {

// Applies op to every zone handle.
template <typename Op>
void fed_t::forEachZone(Op op)
{
    // setMutable runs before the walk so the handles op changes belong to this federation's own
    // list and not to a list shared with copies.
    setMutable();
    for (FedNode* node = ifed->head; node; node = node->next) op(node->dbm);
}

// Applies op to every zone's private matrix.
template <typename Op>
void fed_t::forEachMatrix(Op op)
{
    setMutable();
    cindex_t dim = ifed->dim;
    // makeUnique gives each zone its own matrix before op writes raw entries into it. The
    // dimension is read once, because these ops leave it unchanged.
    for (FedNode* node = ifed->head; node; node = node->next) op(node->dbm.makeUnique(), dim);
}

// Applies the constraining op to every zone and drops the zones it empties; true when some
// zone is left.
template <typename Op>
bool fed_t::constrainEach(Op op)
{
    setMutable();
    // link always holds the address of the pointer that reaches the current node. Removing a node
    // is then a single store, with no tracking of the previous node.
    FedNode** link = &ifed->head;
    while (FedNode* node = *link) {
        if (op(node->dbm)) {
            link = &node->next;
        } else {
            *link = node->next;
            // link is not advanced after a removal, so the node that took this one's place is
            // tested next.
            FedNode::release(node, ifed);
        }
    }
    // This is false when every zone was emptied, and also when the federation had no zones to
    // begin with.
    return ifed->head != nullptr;
}

void fed_t::up()
{
    forEachZone([](dbm_t& z) { z.up(); });
}

void fed_t::upStop(const uint32_t* stopped)
{
    // A null stopped array means no clock is stopped, so the plain delay is used.
    if (!stopped)
        up();
    else
        forEachZone([stopped](dbm_t& z) { z.upStop(stopped); });
}

void fed_t::down()
{
    forEachZone([](dbm_t& z) { z.down(); });
}

void fed_t::downStop(const uint32_t* stopped)
{
    // As in upStop, a null array falls back to the unrestricted operation.
    if (!stopped)
        down();
    else
        forEachZone([stopped](dbm_t& z) { z.downStop(stopped); });
}

void fed_t::freeClock(cindex_t k)
{
    QUORVA_DBM_REQUIRE(hasProperClock(k));
    forEachZone([k](dbm_t& z) { z.freeClock(k); });
}

void fed_t::freeUpper(cindex_t k)
{
    QUORVA_DBM_REQUIRE(hasProperClock(k));
    forEachZone([k](dbm_t& z) { z.freeUpper(k); });
}

void fed_t::freeLower(cindex_t k)
{
    QUORVA_DBM_REQUIRE(hasProperClock(k));
    forEachZone([k](dbm_t& z) { z.freeLower(k); });
}

void fed_t::freeAllUpper()
{
    forEachZone([](dbm_t& z) { z.freeAllUpper(); });
}

void fed_t::freeAllLower()
{
    forEachZone([](dbm_t& z) { z.freeAllLower(); });
}

void fed_t::weakenRow(cindex_t k)
{
    QUORVA_DBM_REQUIRE(k < getDimension());
    forEachZone([k](dbm_t& z) { z.weakenRow(k); });
}

void fed_t::weakenColumn(cindex_t k)
{
    QUORVA_DBM_REQUIRE(k < getDimension());
    forEachZone([k](dbm_t& z) { z.weakenColumn(k); });
}

void fed_t::weakenAll()
{
    forEachZone([](dbm_t& z) { z.weakenAll(); });
}

void fed_t::swapClocks(cindex_t x, cindex_t y)
{
    QUORVA_DBM_REQUIRE(hasClocks(x, y));
    forEachZone([x, y](dbm_t& z) { z.swapClocks(x, y); });
}

void fed_t::updateValue(cindex_t k, int32_t v)
{
    QUORVA_DBM_REQUIRE(hasProperClock(k));
    forEachZone([k, v](dbm_t& z) { z.updateValue(k, v); });
}

void fed_t::update(cindex_t i, cindex_t j, int32_t v)
{
    QUORVA_DBM_REQUIRE(hasClocks(i, j));
    // v == 0 with i == j changes nothing. The other cases dispatch as follows: update(2, 2, 3)
    // goes to shiftClock(2, 3), update(2, 1, 0) goes to copyClock, and update(2, 1, 3) goes to
    // assignSum.
    if (v == 0 && i == j) return;
    if (v == 0)
        forEachZone([i, j](dbm_t& z) { z.copyClock(i, j); });
    else if (i == j)
        shiftClock(i, v);
    else
        forEachZone([i, j, v](dbm_t& z) { z.assignSum(i, j, v); });
}

void fed_t::copyClock(cindex_t i, cindex_t j)
{
    QUORVA_DBM_REQUIRE(hasClocks(i, j));
    // Copying a clock onto itself changes nothing, so no zone is touched.
    if (i != j) forEachZone([i, j](dbm_t& z) { z.copyClock(i, j); });
}

void fed_t::shiftClock(cindex_t k, int32_t v)
{
    QUORVA_DBM_REQUIRE(k < getDimension());
    // A shift of 0 is skipped, so it forces no private matrices.
    if (v != 0) forEachMatrix([k, v](raw_t* m, cindex_t dim) { dbm_shiftClock(m, dim, k, v); });
}

void fed_t::extrapolateMaxBounds(const int32_t* max)
{
    // When clocks besides the reference clock exist, the bound for index 0 must be 0.
    QUORVA_DBM_REQUIRE(getDimension() <= 1 || max[0] == 0);
    forEachMatrix([max](raw_t* m, cindex_t dim) { dbm_extrapolateMaxBounds(m, dim, max); });
}

void fed_t::extrapolateDiagonalMaxBounds(const int32_t* max)
{
    QUORVA_DBM_REQUIRE(getDimension() <= 1 || max[0] == 0);
    forEachMatrix([max](raw_t* m, cindex_t dim) { dbm_extrapolateDiagonalMaxBounds(m, dim, max); });
}

void fed_t::extrapolateLUBounds(const int32_t* lower, const int32_t* upper)
{
    forEachMatrix([lower, upper](raw_t* m, cindex_t dim) { dbm_extrapolateLUBounds(m, dim, lower, upper); });
}

void fed_t::extrapolateDiagonalLUBounds(const int32_t* lower, const int32_t* upper)
{
    forEachMatrix(
        [lower, upper](raw_t* m, cindex_t dim) { dbm_extrapolateDiagonalLUBounds(m, dim, lower, upper); });
}

bool fed_t::constrain(cindex_t i, cindex_t j, raw_t b)
{
    QUORVA_DBM_REQUIRE(hasClocks(i, j));
    return constrainEach([i, j, b](dbm_t& z) { return z.constrain(i, j, b); });
}

bool fed_t::constrainClock(cindex_t k, int32_t v)
{
    QUORVA_DBM_REQUIRE(k < getDimension());
    return constrainEach([k, v](dbm_t& z) { return z.constrainClock(k, v); });
}

bool fed_t::constrainN(const ClockConstraint* constraints, size_t n)
{
    QUORVA_DBM_REQUIRE(detail::constraintsWithin(nullptr, constraints, n, getDimension()));
    // A single constraint takes the per-zone constrain path instead of the list form.
    if (n == 1) return constrain(constraints->i, constraints->j, constraints->bound);
    return constrainEach([constraints, n](dbm_t& z) { return z.constrainN(constraints, n); });
}

bool fed_t::constrainNIndexed(const cindex_t* table, const ClockConstraint* constraints, size_t n)
{
    QUORVA_DBM_REQUIRE(detail::constraintsWithin(table, constraints, n, getDimension()));
    return constrainEach(
        [table, constraints, n](dbm_t& z) { return z.constrainNIndexed(table, constraints, n); });
}

bool fed_t::constrainNIndexed(const cindex_t* table, const std::vector<ClockConstraint>& constraints)
{
    return constrainNIndexed(table, constraints.data(), constraints.size());
}

int32_t fed_t::zeroAllExcept(cindex_t k)
{
    QUORVA_DBM_REQUIRE(k < getDimension());
    // Emptied zones are dropped first, so only the zones that are left feed the maximum.
    constrainEach([k](dbm_t& z) { return z.zeroAllExcept(k); });
    int32_t result = 0;
    // The result is the largest value of entry (k, 0) over the zones that are left, that is, the
    // largest upper bound of clock k. For example, bounds 3 and 5 give 5. When no zone is left,
    // the result is 0.
    for (const dbm_t& z : *this) result = std::max(result, rawToBound(z(k, 0)));
    return result;
}

void fed_t::enlargeWeakBounds()
{
    setMutable();
    // A private copy of the list (in reverse order) keeps the zones as they were.
    fed_t unchanged(*this);
    // unchanged gets its own list here, so enlarging this federation's zones below leaves its
    // zones as they were.
    unchanged.setMutable();
    forEachZone([](dbm_t& z) { z.enlargeWeakBounds(); });
    // The result holds each enlarged zone plus each original zone.
    append(unchanged);
}

void fed_t::remapClocks(const int32_t* table, cindex_t m)
{
    QUORVA_DBM_REQUIRE(isEmpty() || detail::validRemapTable(table, m, getDimension()));
    // An empty federation only takes the new dimension; the table is not read.
    if (isEmpty()) {
        setDimension(m);
        return;
    }
    // With fewer than two clocks, only the reference clock is left, so the federation becomes the
    // single unit zone.
    if (m < 2) {
        assignDBM(unitZone());
        return;
    }
    forEachZone([table, m](dbm_t& z) { z.remapClocks(table, m); });
    // The dimension is stored only after every zone has been remapped to m.
    ifed->dim = m;
}

void fed_t::resizeClocks(const uint32_t* oldBits, const uint32_t* newBits, size_t nWords, cindex_t* table)
{
    QUORVA_DBM_REQUIRE(isEmpty() || nWords == 0 || detail::clockSetOf(oldBits, nWords, getDimension()));
    QUORVA_DBM_REQUIRE(nWords == 0 || (newBits[0] & 1) != 0);
    // No words, or the same clock set, means nothing to do; table is then left unwritten.
    if (nWords == 0 || base_equalWords(oldBits, newBits, nWords)) return;
    // m counts the set bits of newBits, which include bit 0 (the reference clock), as the second
    // precondition requires.
    cindex_t m = detail::countBits(newBits, nWords);
    if (isEmpty()) {
        // An empty federation only needs the index table and the new dimension.
        base_bitsToIndexTable(newBits, nWords, table);
        setDimension(m);
        return;
    }
    if (m <= 1) {
        assignDBM(unitZone());
        // Only the reference clock remains, and it maps to index 0.
        table[0] = 0;
        return;
    }
    // Scratch space holds one entry per bit of the clock set, 32 per word.
    ClockScratch<int32_t> columns(32 * nWords);
    dbm_clockRemapTable(oldBits, newBits, nWords, table, columns.data());
    remapClocks(columns.data(), m);
}

}  // namespace dbm
