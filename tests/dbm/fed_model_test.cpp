// Federation data model: copy-on-write and its list reversal, append orders, self-aliasing,
// node hand-over, hashing, whole-federation assignment and in-place per-zone operations.
#include <vector>

#include <gtest/gtest.h>

#include "dbm/fed_internal.h"
#include "fed_oracle.h"

using dbm::dbm_t;
using dbm::fed_t;
using fedoracle::interval;

namespace {

// The federation of the given intervals, in this list order.
fed_t intervals(const std::vector<std::pair<int32_t, int32_t>>& bounds, cindex_t dim = 2)
{
    // Each (lo, hi) pair becomes one zone; fedOf appends them without reduction, so {{0, 1}, {2,
    // 3}} yields a list whose x_1 upper bounds read 1 then 3.
    std::vector<dbm_t> zones;
    for (auto [lo, hi] : bounds) zones.push_back(interval(lo, hi, dim));
    return fedoracle::fedOf(dim, zones);
}

// The upper bounds of x_1 of the zones, in list order (identifies the zones of a list).
std::vector<raw_t> uppers(const fed_t& f)
{
    std::vector<raw_t> out;
    // z(1, 0) is the raw bound on x_1 - x_0; shifting out the low strictness bit leaves the
    // constant, e.g. the weak bound 3 of interval(2, 3) gives 3.
    for (const dbm_t& z : f) out.push_back(z(1, 0) >> 1);
    return out;
}

// True when walking the list ends after exactly size() nodes (no cycle, count right).
bool listIsSound(const fed_t& f)
{
    size_t n = 0;
    // Stopping once n passes size() keeps a cyclic list from looping forever; the count then ends
    // at size() + 1 and the check fails.
    for (auto it = f.begin(); it != f.end() && n <= f.size(); ++it) ++n;
    return n == f.size();
}

using Order = std::vector<raw_t>;

}  // namespace

TEST(FedCopyOnWrite, MakingASharedBodyMutableReversesThePrivateList)
{
    fed_t a = intervals({{0, 1}, {2, 3}, {4, 5}});
    fed_t b = a;
    // The zone count before the split shows later that the private list adds one reference per
    // zone instead of copying the zones.
    int32_t zoneCount = a.begin()->getRefCount();
    // a and b share one body here, so a receives its own list; the checks below expect that list
    // in reverse order (5, 3, 1) while b keeps 1, 3, 5.
    a.setMutable();
    EXPECT_FALSE(a.sameAs(b));
    EXPECT_EQ(uppers(a), (Order{5, 3, 1}));
    EXPECT_EQ(uppers(b), (Order{1, 3, 5}));
    EXPECT_EQ(a.begin()->getRefCount(), zoneCount + 1);  // zones stay shared
    // After the split b alone holds the original body.
    EXPECT_EQ(b.getRefCount(), 1);
}

TEST(FedCopyOnWrite, UnsharedBodyKeepsItsOrder)
{
    fed_t a = intervals({{0, 1}, {2, 3}});
    // With no other handle there is nothing to copy, so the order is unchanged; this contrasts
    // with the shared case above.
    a.setMutable();
    EXPECT_EQ(uppers(a), (Order{1, 3}));
}

// A constraint on one sharer: the others keep both zones; this one is reversed and shortened.
TEST(FedCopyOnWrite, ConstrainingOneSharer)
{
    fed_t a = intervals({{0, 1}, {2, 3}, {4, 5}});
    fed_t b = a;
    auto before = fedoracle::snapshot(b);
    // The constraint x_0 - x_1 <= -2 empties {0, 1}, which is dropped; the remaining two zones
    // come out in the private reversed order.
    EXPECT_TRUE(a.constrain(0, 1, dbm::rawWeak(-2)));  // x >= 2
    EXPECT_EQ(uppers(a), (Order{5, 3}));
    EXPECT_EQ(fedoracle::snapshot(b), before);
}

TEST(FedCopyOnWrite, NoChangeOperationsSkipTheCopy)
{
    fed_t a = intervals({{0, 1}, {2, 3}});
    fed_t b = a;
    // Each of these three calls leaves these zones as they are, so a must still share b's body
    // afterwards.
    a.copyClock(1, 1);
    a.update(1, 1, 0);
    a.shiftClock(1, 0);
    EXPECT_TRUE(a.sameAs(b));
    fed_t empty(2), emptyToo = empty;
    fed_t other(2);
    // Appending an empty federation to an empty one must not split the shared empty body.
    empty.appendEnd(other);
    EXPECT_TRUE(empty.sameAs(emptyToo));
    // Per-zone operations copy the list but not the zones they leave unchanged.
    dbm_t lowerOnly(2);
    lowerOnly.setInit();
    // lowerOnly is x >= 2 with no upper bound, so freeUpper(1) and up() leave its single zone
    // unchanged.
    lowerOnly.constrain(0, 1, dbm::rawWeak(-2));
    fed_t c(lowerOnly), d = c;
    c.freeUpper(1);
    c.up();
    // The list itself was copied, yet the zone handle is still the one d holds.
    EXPECT_FALSE(c.sameAs(d));
    EXPECT_TRUE(c.begin()->sameAs(*d.begin()));
}

TEST(FedList, AppendOrders)
{
    struct Case
    {
        const char* name;
        // A pointer to member lets a single loop drive appendEnd, appendBegin and append.
        void (fed_t::*op)(fed_t&);
        std::vector<std::pair<int32_t, int32_t>> mine, theirs;
        Order expected;
    };
    // With three zones appended into five, the incoming zones come first; with five into five they
    // come last.
    const std::vector<Case> cases = {
        {"appendEnd", &fed_t::appendEnd, {{0, 1}, {2, 3}}, {{4, 5}}, {1, 3, 5}},
        {"appendBegin", &fed_t::appendBegin, {{0, 1}, {2, 3}}, {{4, 5}}, {5, 1, 3}},
        {"append 3 into 5",
         &fed_t::append,
         {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}},
         {{10, 11}, {12, 13}, {14, 15}},
         {11, 13, 15, 1, 3, 5, 7, 9}},
        {"append 5 into 5",
         &fed_t::append,
         {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}},
         {{10, 11}, {12, 13}, {14, 15}, {16, 17}, {18, 19}},
         {1, 3, 5, 7, 9, 11, 13, 15, 17, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fed_t mine = intervals(c.mine), theirs = intervals(c.theirs);
        (mine.*c.op)(theirs);
        EXPECT_EQ(uppers(mine), c.expected);
        // The argument is emptied by the move but keeps its dimension of 2.
        EXPECT_TRUE(theirs.isEmpty());
        EXPECT_EQ(theirs.size(), 0u);
        EXPECT_EQ(theirs.getDimension(), 2u);
        EXPECT_TRUE(listIsSound(mine));
    }
}

// Moving a federation into itself must leave a sound list holding the same zones.
TEST(FedList, AppendingOrAbsorbingIntoItself)
{
    using Op = void (*)(fed_t&, fed_t&);
    // The lambdas capture nothing, so they convert to the plain function pointer Op.
    const std::vector<std::pair<const char*, Op>> ops = {
        {"appendEnd", [](fed_t& a, fed_t& b) { a.appendEnd(b); }},
        {"appendBegin", [](fed_t& a, fed_t& b) { a.appendBegin(b); }},
        {"append", [](fed_t& a, fed_t& b) { a.append(b); }},
        {"absorb", [](fed_t& a, fed_t& b) { a.absorb(b); }},
    };
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        fed_t f = intervals({{0, 1}, {2, 3}, {4, 5}});
        // The same object is both operands, so its zones must come back once each, in their
        // original order.
        op(f, f);
        EXPECT_TRUE(listIsSound(f));
        EXPECT_EQ(uppers(f), (Order{1, 3, 5}));

        // Two handles of one body: the other handle ends empty, this one holds the zones.
        fed_t g = intervals({{0, 1}, {2, 3}});
        // h shares g's body, so the operands are distinct handles over one list.
        fed_t h = g;
        op(g, h);
        EXPECT_TRUE(listIsSound(g));
        EXPECT_TRUE(h.isEmpty());
        // Only a lower bound on the size is checked, so whether a zone may appear twice is left
        // open.
        EXPECT_GE(g.size(), 2u);
        for (auto [lo, hi] : {std::pair{0, 1}, std::pair{2, 3}}) EXPECT_TRUE(g.hasEqualDBM(interval(lo, hi)));
    }
}

TEST(FedList, AbsorbPrunesAcrossButNotWithin)
{
    // a holds {0, 5} twice. After absorb, a has {0, 5}, {0, 5}, b's {7, 8} and {10, 11}: the
    // duplicate inside a survives.
    fed_t a = intervals({{0, 5}, {0, 5}, {7, 8}});
    fed_t b = intervals({{1, 2}, {7, 8}, {10, 11}});
    a.absorb(b);
    EXPECT_TRUE(b.isEmpty());
    // {1,2} is inside {0,5}: dropped from b. {7,8} equal on both sides: a's copy goes.
    EXPECT_EQ(a.size(), 4u);
    EXPECT_TRUE(listIsSound(a));
}

TEST(FedList, TakeAndAdoptNodes)
{
    fed_t a = intervals({{0, 1}, {2, 3}});
    fed_t b = a;
    dbm::FedNode* nodes[2];
    // a is split from b before its two nodes go into the array; a ends empty, keeps dimension 2,
    // and b is untouched.
    ASSERT_EQ(a.takeNodes(nodes), 2u);
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(a.getDimension(), 2u);
    EXPECT_EQ(uppers(b), (Order{1, 3}));
    // The private copy was reversed before the nodes were handed out.
    EXPECT_EQ(nodes[0]->dbm(1, 0) >> 1, 3);
    fed_t c(2);
    // Swapping puts the nodes back as 1, 3; adoptNodes keeps the array order, as the next check
    // expects.
    std::swap(nodes[0], nodes[1]);
    c.adoptNodes(nodes, 2);
    EXPECT_EQ(uppers(c), (Order{1, 3}));
    fed_t empty(2);
    // An empty federation hands out no nodes.
    EXPECT_EQ(empty.takeNodes(nodes), 0u);
}

// After setMutable a caller may unlink a node through the body: the count follows, the zone
// reference is dropped and the other sharer keeps its list.
TEST(FedList, UnlinkingANodeThroughTheBody)
{
    fed_t a = intervals({{0, 1}, {2, 3}, {4, 5}});
    fed_t b = a;
    a.setMutable();
    // setMutable left a with a private body, so changing its list here cannot reach b.
    dbm::FedBody* body = dbm::FedAccess::body(a);
    // The private list reads 5, 3, 1, so head->next is the node with upper bound 3.
    dbm::FedNode** link = &body->head->next;
    dbm::FedNode* middle = *link;
    *link = middle->next;
    dbm::FedNode::release(middle, body);
    EXPECT_EQ(uppers(a), (Order{5, 1}));
    EXPECT_TRUE(listIsSound(a));
    EXPECT_EQ(uppers(b), (Order{1, 3, 5}));
    // b's middle zone, with upper bound 3, is referenced by b alone again once a's node was
    // released.
    EXPECT_EQ((++b.begin())->getRefCount(), 1);
}

TEST(FedList, HashIgnoresOrderAndEmptyHashesToTheSeed)
{
    fed_t ab = intervals({{0, 1}, {2, 3}}), ba = intervals({{2, 3}, {0, 1}});
    // The same two zones in the other order must hash equally, while dropping a zone must change
    // the hash.
    EXPECT_EQ(ab.hash(17), ba.hash(17));
    EXPECT_NE(ab.hash(17), intervals({{0, 1}}).hash(17));
    // An empty federation returns the seed it was given.
    EXPECT_EQ(fed_t(2).hash(42), 42u);
}

TEST(FedAssign, SetEmptyOnASharedEmptyBodyKeepsSharing)
{
    // a and b share one empty body of dimension 3.
    fed_t a(3), b = a;
    a.setEmpty();
    EXPECT_TRUE(a.sameAs(b));
    fed_t c = intervals({{0, 1}}), d = c;
    // c is split from d before being emptied, so d keeps its single zone.
    c.setEmpty();
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(d.size(), 1u);
}

TEST(FedAssign, AssignDBM)
{
    fed_t f = intervals({{0, 1}, {2, 3}, {4, 5}});
    // second keeps a handle to the middle zone, so the result can be checked by identity after f's
    // list is replaced.
    dbm_t second = *++f.begin();
    f.assignDBM(*++f.begin());  // one of its own zones
    ASSERT_EQ(f.size(), 1u);
    EXPECT_TRUE(f.begin()->sameAs(second));

    fed_t g = intervals({{0, 1}}, 3);
    // An empty zone of dimension 5 leaves g empty but switches it to dimension 5.
    g.assignDBM(dbm_t(5));
    EXPECT_TRUE(g.isEmpty());
    EXPECT_EQ(g.getDimension(), 5u);
}

TEST(FedAssign, AssignRawFromItsOwnZone)
{
    fed_t f = intervals({{0, 1}, {2, 3}});
    auto m = fedoracle::snapshot(*f.begin());
    // The source matrix belongs to f's own first zone, yet the single resulting zone must equal it
    // entry by entry.
    f.assignRaw(f.begin()->getMatrix());
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(fedoracle::snapshot(*f.begin()), m);
    // Repeating this with the single remaining zone must leave it unchanged.
    f.assignRaw(f.begin()->getMatrix());
    EXPECT_EQ(fedoracle::snapshot(*f.begin()), m);
}

TEST(FedAssign, SetZeroAndSetInitRecogniseTheirZone)
{
    fed_t f(3);
    f.setZero();
    fed_t g = f;
    // g already shares a zero federation, so setZero keeps the sharing.
    g.setZero();
    EXPECT_TRUE(g.sameAs(f));
    fed_t h = intervals({{0, 1}}, 3);
    fed_t zero(3);
    zero.setZero();
    h.appendEnd(zero);
    // h holds {0, 1} and the zero zone; setZero leaves just one zone, whose entry (0, 1) is
    // rawLessEqualZero.
    h.setZero();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h.begin()->getMatrix()[1], dbm::rawLessEqualZero);

    fed_t i(3);
    i.setInit();
    fed_t j = i;
    j.setInit();
    EXPECT_TRUE(j.sameAs(i));
    fed_t unit(1);
    // With dimension 1 there is only the reference clock, and setInit must yield the shared
    // unitZone handle.
    unit.setInit();
    EXPECT_TRUE(unit.begin()->sameAs(dbm::unitZone()));
}

TEST(FedAssign, RemoveThisDBMComparesHandlesNotContents)
{
    fed_t f = intervals({{0, 1}, {2, 3}});
    // interval(0, 1) equals the first zone in contents but is another handle, so nothing is
    // removed.
    EXPECT_FALSE(f.removeThisDBM(interval(0, 1)));
    EXPECT_EQ(f.size(), 2u);
    dbm_t first = *f.begin();
    EXPECT_TRUE(f.removeThisDBM(first));
    EXPECT_EQ(uppers(f), (Order{3}));
    EXPECT_FALSE(fed_t(2).removeThisDBM(first));
}

TEST(FedAssign, ConvexUnions)
{
    fed_t f = intervals({{0, 1}});
    // The hull of x in [0, 1] and x in [2, 3] is x in [0, 3].
    f.convexUnion(intervals({{2, 3}}));
    ASSERT_EQ(f.size(), 1u);
    EXPECT_TRUE(f.begin()->equals(interval(0, 3)));

    fed_t g = intervals({{0, 1}, {4, 5}});
    g.convexUnionDBM(interval(7, 8));
    EXPECT_TRUE(g.begin()->equals(interval(0, 8)));

    fed_t h(2);
    h.convexUnionRaw(interval(2, 4).getMatrix());
    EXPECT_TRUE(h.begin()->equals(interval(2, 4)));

    fed_t self = intervals({{0, 1}, {3, 4}});
    // A federation united with itself gives the hull of its own zones, here [0, 4].
    self.convexUnion(self);
    EXPECT_TRUE(self.begin()->equals(interval(0, 4)));
}

TEST(FedInPlace, ConvexHull)
{
    fed_t one = intervals({{0, 1}}), oneShare = one;
    // The hull of a single zone is that zone, so the sharing stays.
    one.convexHull();
    EXPECT_TRUE(one.sameAs(oneShare));
    dbm_t a = interval(0, 1, 3), b = interval(2, 3, 3), c = interval(5, 6, 3);
    // c also gets x_2 <= 4, so the zones differ in more than one entry.
    c.constrain(2, 0, dbm::rawWeak(4));
    fed_t three(a);
    fed_t rest(b), last(c);
    three.appendEnd(rest);
    three.appendEnd(last);
    three.convexHull();
    ASSERT_EQ(three.size(), 1u);
    // Each checked entry of the hull must be the loosest of the three zones' bounds at that
    // position.
    for (size_t k = 1; k < 8; ++k)
        EXPECT_EQ(three.begin()->getMatrix()[k],
                  std::max({a.getMatrix()[k], b.getMatrix()[k], c.getMatrix()[k]}));
}

TEST(FedInPlace, ConstraintsEmptyingSomeOrAllZones)
{
    fed_t f = intervals({{0, 1}, {2, 3}, {4, 5}});
    // Only {2, 3} contains x == 3, so a single point zone remains.
    EXPECT_TRUE(f.constrainClock(1, 3));
    ASSERT_EQ(f.size(), 1u);
    EXPECT_TRUE(f.begin()->equals(interval(3, 3)));

    fed_t g = intervals({{0, 1}, {4, 5}});
    // x <= 4 leaves {0, 1} as it is and cuts {4, 5} down to the point 4.
    EXPECT_TRUE(g.constrain(1, 0, dbm::rawWeak(4)));  // keeps {0,1} and x == 4
    EXPECT_EQ(uppers(g), (Order{1, 4}));
    // x > 7 empties both zones, so constrain returns false and g keeps dimension 2.
    EXPECT_FALSE(g.constrain(0, 1, dbm::rawStrict(-7)));
    EXPECT_TRUE(g.isEmpty());
    EXPECT_EQ(g.size(), 0u);
    EXPECT_EQ(g.getDimension(), 2u);

    fed_t h = intervals({{0, 1}, {2, 3}});
    // Zero constraints leave both zones and report true.
    EXPECT_TRUE(h.constrainN(nullptr, 0));
    EXPECT_EQ(h.size(), 2u);
    // Constraining an empty federation returns false.
    EXPECT_FALSE(fed_t(2).constrain(1, 0, dbm::rawWeak(3)));
}

// A private body holding the zones in this order; the returned handle owns it.
fed_t bodyOf(const std::vector<dbm_t>& zones, dbm::FedBody*& body)
{
    // The first zone supplies the dimension, so zones must not be empty.
    fed_t f = fedoracle::fedOf(zones.front().getDimension(), zones);
    body = dbm::FedAccess::body(f);
    return f;
}

TEST(FedInPlace, BodyIntersectionWithOneZone)
{
    dbm::FedBody* body = nullptr;
    dbm_t m = interval(2, 3, 3);
    fed_t f = bodyOf({interval(0, 5, 3), interval(1, 4, 3)}, body);
    fed_t share = f;  // zones shared, so the superset test runs
    // share takes its own list, leaving body to f alone while the zones stay shared.
    share.setMutable();
    // Both {0, 5} and {1, 4} intersect {2, 3} to the same zone, and a single copy remains.
    body->intersectRaw(m.getMatrix(), 3);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_TRUE(f.begin()->equals(m));
    EXPECT_FALSE(f.begin()->sameAs(m));  // a private copy of the raw matrix

    fed_t g = bodyOf({interval(0, 5, 3), interval(1, 4, 3)}, body);
    fed_t gShare = g;
    gShare.setMutable();
    body->intersectDBM(m, 3);
    ASSERT_EQ(g.size(), 1u);
    // intersectDBM keeps the given handle itself rather than a copy.
    EXPECT_TRUE(g.begin()->sameAs(m));

    fed_t h = bodyOf({interval(0, 5, 3), interval(1, 4, 3)}, body);
    // Nothing shares h's zones here, and {7, 8} meets neither zone, so the body ends empty.
    body->intersectDBM(interval(7, 8, 3), 3);
    EXPECT_TRUE(h.isEmpty());
    EXPECT_EQ(h.size(), 0u);
}

TEST(FedInPlace, EnlargeWeakBoundsKeepsOriginalsAfterEnlargedCopies)
{
    fed_t f = intervals({{0, 1}, {2, 3}});
    f.enlargeWeakBounds();
    ASSERT_EQ(f.size(), 4u);
    // Enlarged zones in the old order (x < 2, x < 4), then the originals reversed.
    std::vector<raw_t> raw;
    // The raw entry keeps the strictness bit, which tells enlarged bounds from the originals.
    for (const dbm_t& z : f) raw.push_back(z(1, 0));
    EXPECT_EQ(raw,
              (std::vector<raw_t>{dbm::rawStrict(2), dbm::rawStrict(4), dbm::rawWeak(3), dbm::rawWeak(1)}));
}

TEST(FedInPlace, ZeroAllExceptReportsTheLargestUpperBound)
{
    fed_t f = intervals({{0, 1}}, 3);
    EXPECT_EQ(f.zeroAllExcept(2), 0x3fffffff);  // x_2 is unbounded
    fed_t g = intervals({{1, 2}}, 3);
    // The zone needs x_1 >= 1, and the test expects 0 with an empty result.
    EXPECT_EQ(g.zeroAllExcept(2), 0);
    EXPECT_TRUE(g.isEmpty());
}

TEST(FedInPlace, ResizeAndRemapToOneClockGiveTheUnitZone)
{
    fed_t f = intervals({{0, 1}, {2, 3}}, 3);
    // Bit k marks clock k: 0x7 keeps clocks 0 to 2, 0x1 keeps only the reference clock.
    uint32_t oldBits = 0x7, newBits = 0x1;
    cindex_t table[32] = {99};
    f.resizeClocks(&oldBits, &newBits, 1, table);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_TRUE(f.begin()->sameAs(dbm::unitZone()));
    // The table is filled for the kept clock, overwriting the 99.
    EXPECT_EQ(table[0], 0u);

    fed_t g = intervals({{0, 1}}, 3), gShare = g;
    cindex_t untouched[32] = {99};
    // Equal old and new bits leave g sharing and the table untouched.
    g.resizeClocks(&oldBits, &oldBits, 1, untouched);
    EXPECT_TRUE(g.sameAs(gShare));
    EXPECT_EQ(untouched[0], 99u);

    fed_t empty(3);
    int32_t remap[2] = {0, 2};
    // Even an empty federation takes the new dimension 2 from the remap.
    empty.remapClocks(remap, 2);
    EXPECT_EQ(empty.getDimension(), 2u);
}
