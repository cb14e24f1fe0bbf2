// Zone handle behaviour: copy-on-write isolation, operations that keep a shared body,
// empty results found before any copy, and the documented edge cases.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "dbm/fed.h"
#include "fed_oracle.h"

using dbm::dbm_t;
using fedoracle::snapshot;

namespace {

class Names : public dbm::ClockNamer
{
public:
    std::string clockName(cindex_t index) const override { return index == 1 ? "x" : index == 2 ? "y" : "z"; }
};

// The zone of dimension dim built from constraints {i, j, raw bound} on the initial zone.
dbm_t makeZone(cindex_t dim, std::initializer_list<dbm::ClockConstraint> constraints)
{
    // A dbm_t built from a dimension alone is empty (dbm_t(3) prints "false" below), so setInit
    // must come first or every constraint would act on the empty zone.
    dbm_t z(dim);
    z.setInit();
    // EXPECT_TRUE flags a constraint list that empties the zone but still returns the zone, so a
    // bad table entry fails that test instead of stopping the run.
    for (const auto& c : constraints) EXPECT_TRUE(z.constrain(c.i, c.j, c.bound));
    return z;
}

// 1 <= x <= 3, y - x < 2, y <= 4 over clocks x, y.
dbm_t sampleZone()
{
    // Entry {i, j, bound} limits x_i - x_j, with index 0 standing for the constant zero, so {0, 1,
    // rawWeak(-1)} reads 0 - x <= -1, that is x >= 1.
    return makeZone(3, {{1, 0, dbm::rawWeak(3)},
                        {0, 1, dbm::rawWeak(-1)},
                        {2, 1, dbm::rawStrict(2)},
                        {2, 0, dbm::rawWeak(4)}});
}

// Pairs a label with an operation so that SCOPED_TRACE can name the operation behind a failure
// inside a table-driven loop.
struct NamedOp
{
    const char* name;
    std::function<void(dbm_t&)> op;
};

}  // namespace

// Every changing operation on one of two sharers gives it a private body; the other keeps
// the old matrix and the shared body's count drops to 1.
TEST(ZoneCopyOnWrite, ChangingOneSharerLeavesTheOtherIntact)
{
    // Each entry is applied to handle a while b still shares its body; all entries are expected to
    // break the sharing.
    const std::vector<NamedOp> ops = {
        {"up", [](dbm_t& z) { z.up(); }},
        {"down", [](dbm_t& z) { z.down(); }},
        {"constrain", [](dbm_t& z) { z.constrain(1, 0, dbm::rawWeak(2)); }},
        {"constrainClock", [](dbm_t& z) { z.constrainClock(1, 2); }},
        {"constrainN",
         [](dbm_t& z) {
             // constrainN takes a plain array of constraints and its length.
             dbm::ClockConstraint c[] = {{1, 0, dbm::rawWeak(2)}, {2, 0, dbm::rawWeak(3)}};
             z.constrainN(c, 2);
         }},
        {"freeClock", [](dbm_t& z) { z.freeClock(1); }},
        {"freeUpper", [](dbm_t& z) { z.freeUpper(2); }},
        {"freeLower", [](dbm_t& z) { z.freeLower(1); }},
        {"freeAllUpper", [](dbm_t& z) { z.freeAllUpper(); }},
        {"freeAllLower", [](dbm_t& z) { z.freeAllLower(); }},
        {"updateValue", [](dbm_t& z) { z.updateValue(2, 5); }},
        {"copyClock", [](dbm_t& z) { z.copyClock(2, 1); }},
        {"assignSum", [](dbm_t& z) { z.assignSum(2, 1, 3); }},
        {"shift", [](dbm_t& z) { z.update(1, 1, 2); }},
        {"swapClocks", [](dbm_t& z) { z.swapClocks(1, 2); }},
        {"weakenAll", [](dbm_t& z) { z.weakenAll(); }},
        {"weakenRow", [](dbm_t& z) { z.weakenRow(2); }},
        {"weakenColumn", [](dbm_t& z) { z.weakenColumn(1); }},
        {"zeroAllExcept", [](dbm_t& z) { z.zeroAllExcept(2); }},
        {"enlargeWeakBounds", [](dbm_t& z) { z.enlargeWeakBounds(); }},
        {"convexUnion",
         [](dbm_t& z) {
             z.convexUnion(makeZone(3, {{1, 0, dbm::rawWeak(9)}}));
         }},
        {"intersect",
         [](dbm_t& z) {
             z.intersect(makeZone(3, {{2, 0, dbm::rawWeak(2)}}));
         }},
        {"setZero", [](dbm_t& z) { z.setZero(); }},
        {"setInit", [](dbm_t& z) { z.setInit(); }},
    };
    for (const NamedOp& entry : ops) {
        SCOPED_TRACE(entry.name);
        dbm_t a = sampleZone();
        // Copying a handle shares the body instead of the matrix, which is why the count is 2
        // before any operation runs.
        dbm_t b = a;
        ASSERT_EQ(a.getRefCount(), 2);
        // The snapshot is taken from b, so the check after the operation covers b's matrix values
        // and not only its handle.
        auto before = snapshot(b);
        entry.op(a);
        EXPECT_EQ(snapshot(b), before);
        EXPECT_EQ(b.getRefCount(), 1);
        EXPECT_FALSE(a.sameAs(b));
        // zeroAllExcept(2) sets x to 0, which sampleZone's x >= 1 rules out, so a can end up
        // empty; the count of an empty handle is not checked.
        if (!a.isEmpty()) {
            EXPECT_EQ(a.getRefCount(), 1);
        }
    }
}

// Operations that would change nothing keep a shared body shared.
TEST(ZoneCopyOnWrite, NoChangeKeepsTheBodyShared)
{
    const dbm_t other = makeZone(3, {{1, 0, dbm::rawWeak(3)}, {2, 0, dbm::rawWeak(3)}});
    // Holds x == y with x <= 3, so swapping x and y, or copying one into the other, yields the
    // same matrix.
    dbm_t equalClocks =
        makeZone(3, {{1, 2, dbm::rawWeak(0)}, {2, 1, dbm::rawWeak(0)}, {1, 0, dbm::rawWeak(3)}});
    // Each case pairs an operation with a zone it leaves unchanged. For example, constraining x <=
    // 7 on sampleZone changes nothing because x <= 3 already holds there.
    const std::vector<std::pair<NamedOp, dbm_t>> cases = {
        {{"up on unbounded", [](dbm_t& z) { z.up(); }}, makeZone(3, {{0, 1, dbm::rawWeak(-2)}})},
        {{"implied constrain", [](dbm_t& z) { EXPECT_TRUE(z.constrain(1, 0, dbm::rawWeak(7))); }},
         sampleZone()},
        {{"implied constrainN",
          [](dbm_t& z) {
              // Both bounds are already implied by sampleZone, which has x <= 3 and y <= 4.
              dbm::ClockConstraint c[] = {{1, 0, dbm::rawWeak(3)}, {2, 0, dbm::rawWeak(6)}};
              EXPECT_TRUE(z.constrainN(c, 2));
          }},
         sampleZone()},
        {{"swap of equal clocks", [](dbm_t& z) { z.swapClocks(1, 2); }}, equalClocks},
        {{"update i := i", [](dbm_t& z) { z.update(2, 2, 0); }}, sampleZone()},
        {{"copy of equal clocks", [](dbm_t& z) { z.copyClock(2, 1); }}, equalClocks},
        {{"updateValue to current value", [](dbm_t& z) { z.updateValue(1, 2); }},
         makeZone(3, {{1, 0, dbm::rawWeak(2)}, {0, 1, dbm::rawWeak(-2)}})},
        {{"freeUpper of free clock", [](dbm_t& z) { z.freeUpper(2); }},
         makeZone(3, {{0, 2, dbm::rawWeak(-1)}})},
        {{"down of a past-closed zone", [](dbm_t& z) { z.down(); }}, makeZone(3, {{1, 0, dbm::rawWeak(3)}})},
        {{"weakenAll without strict bounds", [](dbm_t& z) { z.weakenAll(); }},
         makeZone(3, {{1, 0, dbm::rawWeak(3)}})},
        {{"weakenRow of a strictness implied through y", [](dbm_t& z) { z.weakenRow(1); }},
         makeZone(3, {{2, 0, dbm::rawStrict(3)}, {1, 2, dbm::rawWeak(0)}})},
        {{"weakenColumn of a strictness implied through y", [](dbm_t& z) { z.weakenColumn(1); }},
         makeZone(3, {{0, 2, dbm::rawStrict(-1)}, {2, 1, dbm::rawWeak(0)}})},
        {{"assignSum already holding", [](dbm_t& z) { z.assignSum(2, 1, 3); }},
         makeZone(3, {{2, 1, dbm::rawWeak(3)}, {1, 2, dbm::rawWeak(-3)}})},
        {{"freeLower of a clock without lower bounds", [](dbm_t& z) { z.freeLower(2); }},
         makeZone(3, {{1, 0, dbm::rawWeak(3)}})},
        {{"freeClock of a free clock", [](dbm_t& z) { z.freeClock(2); }},
         makeZone(3, {{1, 0, dbm::rawWeak(3)}})},
        {{"freeAllUpper without upper bounds", [](dbm_t& z) { z.freeAllUpper(); }},
         makeZone(3, {{0, 1, dbm::rawWeak(-2)}})},
        {{"freeAllLower without lower bounds", [](dbm_t& z) { z.freeAllLower(); }},
         makeZone(3, {{1, 0, dbm::rawWeak(3)}, {2, 0, dbm::rawWeak(3)}})},
        {{"convexUnion with a subset", [&other](dbm_t& z) { z.convexUnion(other); }},
         makeZone(3, {{1, 0, dbm::rawWeak(5)}, {2, 0, dbm::rawWeak(5)}})},
        {{"intersect with a superset",
          [](dbm_t& z) {
              // x <= 8 contains sampleZone's x <= 3, so the intersection equals the handle's own
              // zone.
              z.intersect(makeZone(3, {{1, 0, dbm::rawWeak(8)}}));
          }},
         sampleZone()},
        {{"setInit of the initial zone", [](dbm_t& z) { z.setInit(); }}, makeZone(3, {})},
        {{"copyFrom the same matrix",
          [](dbm_t& z) {
              // The snapshot copies the current matrix, so copyFrom writes back exactly the same
              // values.
              auto m = snapshot(z);
              z.copyFrom(m.data(), 3);
          }},
         sampleZone()},
    };
    for (const auto& [entry, zone] : cases) {
        SCOPED_TRACE(entry.name);
        dbm_t a = zone;
        dbm_t b = a;
        // Read before the operation, so the check below shows that the operation neither released
        // nor added a reference.
        int32_t count = b.getRefCount();
        entry.op(a);
        EXPECT_TRUE(a.sameAs(b));
        EXPECT_EQ(b.getRefCount(), count);
    }
}

// A constraining operation that empties a shared zone gives up its reference without
// copying: the free list of a dimension used nowhere else stays empty.
TEST(ZoneCopyOnWrite, EmptyResultFoundBeforeAnyCopy)
{
    // If an operation made a private copy before finding the zone empty, that copy would show up
    // in this dimension's free list, which is checked at the end.
    const cindex_t dim = 9;
    dbm_t base(dim);
    base.setInit();
    // base is x <= 3. Every operation below adds something that contradicts it.
    ASSERT_TRUE(base.constrain(1, 0, dbm::rawWeak(3)));
    dbm_t far(dim);
    far.setInit();
    // far is x >= 7, which cannot meet base's x <= 3, so intersecting with it must give the empty
    // zone.
    far.constrain(0, 1, dbm::rawWeak(-7));
    const std::vector<NamedOp> ops = {
        {"constrain", [](dbm_t& z) { EXPECT_FALSE(z.constrain(0, 1, dbm::rawWeak(-4))); }},
        {"constrainClock", [](dbm_t& z) { EXPECT_FALSE(z.constrainClock(1, 5)); }},
        {"constrainN",
         [](dbm_t& z) {
             // y <= 1 can hold on its own. It is x > 3 that contradicts base's x <= 3.
             dbm::ClockConstraint c[] = {{2, 0, dbm::rawWeak(1)}, {0, 1, dbm::rawStrict(-3)}};
             EXPECT_FALSE(z.constrainN(c, 2));
         }},
        {"intersect disjoint", [&far](dbm_t& z) { z.intersect(far); }},
    };
    for (const NamedOp& entry : ops) {
        SCOPED_TRACE(entry.name);
        // Clearing the pool before each case means any free body of dimension 9 at the end comes
        // from that case.
        dbm::DBMPool::clear();
        dbm_t a = base;
        entry.op(a);
        EXPECT_TRUE(a.isEmpty());
        EXPECT_EQ(a.getDimension(), dim);
        // Once a has given up its reference, base is again the only owner of the body it started
        // with.
        EXPECT_EQ(base.getRefCount(), 1);
        EXPECT_EQ(dbm::DBMPool::freeCount(dim), 0u);
    }
}

TEST(ZoneHandle, UnitZoneIsSharedForDimensionOne)
{
    // unitZone is an interned body. Each handle that reaches dimension one with a non-empty zone
    // is expected to point at it.
    const dbm_t& unit = dbm::unitZone();
    ASSERT_FALSE(unit.isEmpty());
    EXPECT_TRUE(unit.isInterned());
    int32_t before = unit.getRefCount();
    dbm_t a(1), b(1), c = sampleZone();
    a.setInit();
    b.setZero();
    // Shrinks a three-clock zone to dimension one, the third of the three ways this test reaches
    // the unit zone.
    c.remapClocks(nullptr, 1);
    EXPECT_TRUE(a.sameAs(unit));
    EXPECT_TRUE(b.sameAs(unit));
    EXPECT_TRUE(c.sameAs(unit));
    // Each of a, b and c adds exactly one reference to the unit zone's body.
    EXPECT_EQ(unit.getRefCount(), before + 3);
}

// Write access for callers that fill a zone themselves: always a body of the handle alone.
TEST(ZoneHandle, MutableMatrixBelongsToTheHandleAlone)
{
    dbm_t empty(3);
    // Even an empty handle hands out a writable body of its dimension, which dbm_setInit then
    // fills.
    dbm_setInit(empty.getMutableMatrix(), 3);
    EXPECT_FALSE(empty.isEmpty());
    EXPECT_EQ(empty.getDimension(), 3u);
    EXPECT_EQ(empty.getRefCount(), 1);

    dbm_t a = sampleZone(), b = a;
    auto before = snapshot(b);
    // Asking for the writable matrix breaks the sharing first, so the pointer differs from b's.
    raw_t* m = a.getMutableMatrix();
    EXPECT_NE(m, b.getMatrix());
    // Index 1 of the row-major 3x3 matrix is entry (0, 1), the lower bound of x.
    m[1] = dbm::rawWeak(-2);  // x >= 2 keeps the zone closed
    EXPECT_EQ(snapshot(b), before);
    EXPECT_EQ(a.getRefCount(), 1);
    EXPECT_EQ(b.getRefCount(), 1);

    dbm_t interned = sampleZone();
    interned.intern();
    ASSERT_TRUE(interned.isInterned());
    // Write access may change the body, so it can no longer stay linked in the intern table.
    interned.getMutableMatrix();
    EXPECT_FALSE(interned.isInterned());
}

TEST(ZoneHandle, CopyToOfEmptyWritesOnlyTheMark)
{
    raw_t buf[4] = {7, 7, 7, 7};
    // Only index 0 receives the mark -1. The 7s show that the remaining cells are left as they
    // were.
    dbm_t(2).copyTo(buf, 2);
    EXPECT_EQ(buf[0], -1);
    EXPECT_EQ(buf[1], 7);
}

TEST(ZoneHandle, RelationsOfEmptyAndNonEmptyHandles)
{
    dbm_t e3(3), e3b(3), e2(2), z = sampleZone();
    // Two empty zones compare Equal only when their dimensions match. With different dimensions
    // the result is Different, even though both are empty.
    EXPECT_EQ(e3.relation(e3b), dbm::Equal);
    EXPECT_EQ(e3.relation(e2), dbm::Different);
    EXPECT_EQ(e3.relation(z), dbm::Subset);
    EXPECT_EQ(z.relation(e3), dbm::Superset);
    EXPECT_EQ(e3.relationRaw(z.getMatrix(), 3), dbm::Subset);
    // A dimension mismatch yields Different, even though an empty zone would otherwise be a
    // Subset.
    EXPECT_EQ(e3.relationRaw(z.getMatrix(), 2), dbm::Different);
    EXPECT_TRUE(e3.isSubsetEq(z));
    EXPECT_FALSE(z.isSubsetEq(e3));
    // An empty zone is included in every zone of its dimension but intersects none of them.
    EXPECT_FALSE(e3.intersects(z));
}

TEST(ZoneHandle, MaxUpperValueThroughAnotherClock)
{
    // Only y has an upper bound: y <= 5, y - x <= 2, so x's bound comes through y.
    dbm_t z = makeZone(3, {{2, 0, dbm::rawWeak(5)}, {2, 1, dbm::rawWeak(2)}});
    EXPECT_EQ(z.getMaxUpperValue(1), (z(2, 0) >> 1) - (z(2, 1) >> 1));
    // The empty zone and the unconstrained initial zone each return a fixed value instead of a
    // bound from the matrix.
    EXPECT_EQ(dbm_t(3).getMaxUpperValue(1), int32_t(0xc0000001));
    EXPECT_EQ(makeZone(3, {}).getMaxUpperValue(1), 0x3fffffff);
}

TEST(ZoneHandle, TextForm)
{
    Names names;
    // x == 3 and y - x < 2: the equality from row 0 first, no x >= 0 bound printed.
    dbm_t z = makeZone(3, {{1, 0, dbm::rawWeak(3)}, {0, 1, dbm::rawWeak(-3)}, {2, 1, dbm::rawStrict(2)}});
    // y < 5 comes from combining x == 3 with y - x < 2.
    EXPECT_EQ(z.toString(names), "(x==3 && y<5)");
    // With no bounds the zone prints "true". The empty handle prints "false".
    EXPECT_EQ(makeZone(3, {}).toString(names), "true");
    EXPECT_EQ(dbm_t(3).toString(names), "false");
    dbm_t diff =
        makeZone(3, {{1, 2, dbm::rawStrict(0)}, {2, 0, dbm::rawWeak(4)}, {0, 1, dbm::rawStrict(-1)}});
    EXPECT_EQ(diff.toString(names), "(1<x && x<y && y<=4)");
}

TEST(ZoneHandle, ResizeWithEqualClockSetsTouchesNothing)
{
    dbm_t z = sampleZone();
    dbm_t other = z;
    // Bits 0, 1 and 2 mark the three clocks. The same set is passed as both the old and the new
    // clock set.
    uint32_t bits = 0x7;
    cindex_t table[32];
    std::fill(table, table + 32, 99u);
    z.resizeClocks(&bits, &bits, 1, table);
    EXPECT_TRUE(z.sameAs(other));
    // With equal sets the table is never written, so every cell still holds the 99 fill.
    EXPECT_EQ(table[0], 99u);
}

TEST(ZoneHandle, ResizeDropsAndAddsClocks)
{
    // Clock set {0, 1, 2} to {0, 2, 3}: x_2 keeps its bounds at row 1, x_3 enters free.
    dbm_t z = makeZone(3, {{2, 0, dbm::rawWeak(4)}, {0, 2, dbm::rawWeak(-1)}, {1, 0, dbm::rawWeak(1)}});
    // 0x7 marks clocks {0, 1, 2} and 0xd marks {0, 2, 3}: clock 1 is dropped and clock 3 is added.
    uint32_t oldBits = 0x7, newBits = 0xd;
    cindex_t table[32] = {};
    z.resizeClocks(&oldBits, &newBits, 1, table);
    ASSERT_EQ(z.getDimension(), 3u);
    // table[k] gives the row that clock bit k takes in the new matrix: bit 2 moves to row 1 and
    // bit 3 to row 2.
    EXPECT_EQ(table[2], 1u);
    EXPECT_EQ(table[3], 2u);
    EXPECT_EQ(z(1, 0), dbm::rawWeak(4));
    EXPECT_EQ(z(0, 1), dbm::rawWeak(-1));
    // Row 2 now belongs to the new clock and has no upper bound. The old x <= 1 is gone.
    EXPECT_EQ(z(2, 0), dbm::rawInfinity);
}

TEST(ZoneHandle, EnlargeWeakBounds)
{
    // x <= 3 and y >= 1 become x < 4, y > 1, and x > 0.
    dbm_t z = makeZone(3, {{1, 0, dbm::rawWeak(3)}, {0, 2, dbm::rawWeak(-1)}});
    z.enlargeWeakBounds();
    EXPECT_EQ(z(1, 0), dbm::rawStrict(4));
    EXPECT_EQ(z(0, 2), dbm::rawStrict(-1));
    // The implicit x >= 0 in entry (0, 1) also becomes strict, which gives x > 0.
    EXPECT_EQ(z(0, 1), dbm::rawStrict(0));
}

TEST(ZoneHandle, ZeroAllExceptOnPositiveClockEmpties)
{
    dbm_t z = makeZone(3, {{0, 1, dbm::rawStrict(0)}});  // x > 0
    // zeroAllExcept(2) forces x to 0, which x > 0 rules out. The call returns false and leaves an
    // empty handle of the same dimension.
    EXPECT_FALSE(z.zeroAllExcept(2));
    EXPECT_TRUE(z.isEmpty());
    EXPECT_EQ(z.getDimension(), 3u);
    dbm_t w = makeZone(3, {{2, 0, dbm::rawWeak(4)}});
    EXPECT_TRUE(w.zeroAllExcept(2));
    // x is pinned to 0 while y keeps its bound of 4.
    EXPECT_EQ(w(1, 0), dbm::rawLessEqualZero);
    EXPECT_EQ(w(2, 0), dbm::rawWeak(4));
}

TEST(ZoneHandle, IntersectAndConvexUnionShareBodies)
{
    dbm_t big = makeZone(3, {{1, 0, dbm::rawWeak(5)}});
    dbm_t bigSharer = big;
    dbm_t small = makeZone(3, {{1, 0, dbm::rawWeak(2)}, {2, 0, dbm::rawWeak(2)}});
    // small (x <= 2, y <= 2) lies inside big (x <= 5), so big takes over small's body instead of
    // computing a new one.
    big.intersect(small);
    EXPECT_TRUE(big.sameAs(small));
    // bigSharer is left as the only owner of big's old body.
    EXPECT_EQ(bigSharer.getRefCount(), 1);

    dbm_t empty(3);
    empty.convexUnion(small);
    // The union of an empty zone with small is small itself, so the handle adopts small's body.
    // The union of small with an empty zone keeps small's body.
    EXPECT_TRUE(empty.sameAs(small));
    dbm_t keep = small;
    keep.convexUnion(dbm_t(3));
    EXPECT_TRUE(keep.sameAs(small));
}

TEST(ZoneHandle, UpdateWithShiftAlwaysCopies)
{
    dbm_t a = makeZone(3, {{1, 0, dbm::rawWeak(3)}});
    dbm_t b = a;
    // x := x + 3 applied to 0 <= x <= 3 gives 3 <= x <= 6. Unlike update(2, 2, 0) in the no-change
    // table, a nonzero shift breaks the sharing.
    a.update(1, 1, 3);
    EXPECT_FALSE(a.sameAs(b));
    EXPECT_EQ(a(1, 0), dbm::rawWeak(6));
    EXPECT_EQ(a(0, 1), dbm::rawWeak(-3));
}
