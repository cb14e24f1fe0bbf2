// Extrapolation that keeps diagonal constraints exact: split every zone along them, extrapolate
// each piece, and put the piece back on the side of each constraint it lay on.
#include "dbm/fed_internal.h"
#include "dbm/scratch.h"

namespace dbm {

namespace {

// The sides of up to this many diagonal constraints stay on the stack.
constexpr size_t stackSides = 32;

// Splits every zone of body that the constraint c cuts into its part satisfying c (inserted
// right after it) and its part satisfying the negation (left in place).
void splitAlong(FedBody* body, const ClockConstraint& c)
{
    cindex_t n = body->dim;
    for (FedNode* node = body->head; node; node = node->next) {
        if (node->dbm.isEmpty()) continue;
        const raw_t* m = node->dbm.getMatrix();
        if (!(c.bound < m[c.i * n + c.j] && rawNegate(c.bound) < m[c.j * n + c.i])) continue;
        FedNode* piece = FedNode::create(node->next);
        piece->dbm = node->dbm;
        node->next = piece;
        ++body->count;
        piece->dbm.constrain(c.i, c.j, c.bound);
        node->dbm.constrain(c.j, c.i, rawNegate(c.bound));
        node = piece;
    }
}

}  // namespace

fed_t& fed_t::splitExtrapolate(const ClockConstraint* begin, const ClockConstraint* end,
                               const int32_t* bounds)
{
    QUORVA_DBM_REQUIRE(detail::constraintsWithin(nullptr, begin, size_t(end - begin), getDimension()));
    QUORVA_DBM_REQUIRE(getDimension() <= 1 || bounds[0] == 0);
    setMutable();
    if (isEmpty()) return *this;
    for (const ClockConstraint* c = begin; c != end; ++c) splitAlong(ifed, *c);
    cindex_t n = ifed->dim;
    const size_t count = size_t(end - begin);
    ScratchArray<ClockConstraint, stackSides> sides(count);
    FedNode** link = &ifed->head;
    while (FedNode* node = *link) {
        for (size_t k = 0; k < count; ++k) sides[k] = node->chooseConstraint(begin[k]);
        if (!node->dbm.isEmpty()) dbm_extrapolateDiagonalMaxBounds(node->dbm.makeUnique(), n, bounds);
        // The last constraint of the list is applied first.
        for (size_t k = count; k-- > 0;) node->constrain(sides[k]);
        // The extrapolated zone includes its piece, so it never empties; no empty zone may stay.
        if (node->dbm.isEmpty()) {
            *link = node->next;
            FedNode::release(node, ifed);
        } else {
            link = &node->next;
        }
    }
    ifed->mergeReduce(n, 0, 0);
    return *this;
}

}  // namespace dbm
