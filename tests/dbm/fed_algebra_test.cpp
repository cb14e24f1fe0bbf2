// Zone subtraction and the federation set algebra: property tests on random zones and
// federations over one to three clocks against point membership, and the edge cases whose
// outcome is fixed.
#include <vector>

#include <gtest/gtest.h>

#include "algebra_oracle.h"
#include "dbm/fed.h"
#include "fed_oracle.h"
#include "point_oracle.h"

using dbm::dbm_t;
using dbm::fed_t;
using dbm::Relation;
using namespace algebraoracle;

namespace {

// Generated zones use constants up to maxConst, and sampleMax, two above it, is the bound handed
// to samples, so the sample points are not limited to the generator's constant range.
constexpr int maxConst = 3;
constexpr int sampleMax = maxConst + 2;
// This is the round count for each property test. The zone-minus-zone test runs twice as many
// rounds.
constexpr int rounds = 150;

// These combiners feed combine: from a point's membership in each operand they give its expected
// membership in the intersection, the union and the difference.
bool both(bool a, bool b) { return a && b; }
bool either(bool a, bool b) { return a || b; }
bool firstOnly(bool a, bool b) { return a && !b; }

// Checks the library's answer to "a lies inside b" exactly: a yes must hold on every sample,
// and a no must come with a valuation of a outside b.
void expectExactInclusion(bool answer, const fed_t& a, const fed_t& b, const std::vector<bool>& inA,
                          const std::vector<bool>& inB)
{
    // A yes is checked only on the sample points, so a counterexample lying between samples goes
    // unseen. A no is checked exactly by producing a witness.
    if (answer) {
        EXPECT_TRUE(samplesIncluded(inA, inB)) << "claimed inclusion has a counterexample";
        return;
    }
    // The witness comes from the library's own difference. If it is non-empty, getValuation writes
    // one of its points into v, and the independent fedoracle::inFed must then place that point in
    // a but not in b.
    fed_t outside(a);
    outside.subtract(b);
    ASSERT_FALSE(outside.isEmpty()) << "no inclusion claimed, yet the difference is empty";
    std::vector<double> v(a.getDimension());
    outside.getValuation(v.data());
    EXPECT_TRUE(fedoracle::inFed(a, v));
    EXPECT_FALSE(fedoracle::inFed(b, v));
}

// The parameter is the dimension, counting the reference clock. Each instance builds its own
// generator, and every round reuses the same sample points.
class AlgebraProperty : public ::testing::TestWithParam<cindex_t>
{
protected:
    cindex_t n = GetParam();
    fedoracle::ZoneGenerator gen{GetParam(), maxConst, 4711u + GetParam()};
    std::vector<Point> points = samples(GetParam(), sampleMax);
};

TEST_P(AlgebraProperty, ZoneMinusZoneGivesDisjointPiecesOfTheDifference)
{
    for (int round = 0; round < rounds * 2; ++round) {
        dbm_t a = gen.zone(), b = gen.zone();
        // The pieces must equal a and not b on every sample and must be pairwise disjoint, checked
        // with the oracle's intersection test on raw matrices.
        fed_t pieces = a.minus(b);
        std::vector<bool> expected = combine(members(fed_t(a), points), members(fed_t(b), points), firstOnly);
        EXPECT_EQ(firstMismatch(pieces, points, expected), "") << "round " << round;
        std::vector<std::vector<raw_t>> all = fedoracle::snapshot(pieces);
        for (size_t p = 0; p < all.size(); ++p)
            for (size_t q = p + 1; q < all.size(); ++q)
                EXPECT_FALSE(oracle::intersects(all[p], all[q], n))
                    << "pieces " << p << " and " << q << " overlap";
        // The raw entry point must give the same pieces in the same order, since comparing
        // snapshot vectors is order-sensitive.
        fed_t raw = dbm::rawMinusRaw(a.getMatrix(), b.getMatrix(), n);
        EXPECT_EQ(fedoracle::snapshot(raw), all);
    }
}

TEST_P(AlgebraProperty, SetOperationsMatchPointSets)
{
    for (int round = 0; round < rounds; ++round) {
        // Each federation has between zero and four zones, so empty operands occur.
        fed_t a = gen.fed(size_t(gen.integer(0, 4))), b = gen.fed(size_t(gen.integer(0, 4)));
        dbm_t z = gen.zone();
        std::vector<bool> inA = members(a, points), inB = members(b, points), inZ = members(fed_t(z), points);
        // keep shares a's handle. The snapshot comparison at the end shows that no operation on a
        // copy wrote into the zone bodies a still holds.
        fed_t keep = a;
        std::vector<std::vector<raw_t>> before = fedoracle::snapshot(a);

        fed_t diff = a;
        diff.subtract(b);
        EXPECT_EQ(firstMismatch(diff, points, combine(inA, inB, firstOnly)), "")
            << "subtract, round " << round;
        fed_t uni = a;
        uni.unionWith(b);
        EXPECT_EQ(firstMismatch(uni, points, combine(inA, inB, either)), "") << "unionWith, round " << round;
        fed_t absorbed = a, donor = b;
        // absorb moves the donor's zones over and leaves the donor empty.
        absorbed.absorb(donor);
        EXPECT_EQ(firstMismatch(absorbed, points, combine(inA, inB, either)), "")
            << "absorb, round " << round;
        EXPECT_TRUE(donor.isEmpty());
        fed_t meet = a;
        meet.intersectWith(b);
        EXPECT_EQ(firstMismatch(meet, points, combine(inA, inB, both)), "")
            << "intersectWith, round " << round;

        fed_t diffZ = a, uniZ = a, meetZ = a, uniRaw = a, meetRaw = a, diffRaw = a;
        diffZ.subtractDBM(z);
        diffRaw.subtractRaw(z.getMatrix());
        uniZ.unionWithDBM(z);
        meetZ.intersectWithDBM(z);
        meetRaw.intersectWithRaw(z.getMatrix());
        EXPECT_EQ(firstMismatch(diffZ, points, combine(inA, inZ, firstOnly)), "") << "round " << round;
        EXPECT_EQ(firstMismatch(diffRaw, points, combine(inA, inZ, firstOnly)), "") << "round " << round;
        EXPECT_EQ(firstMismatch(uniZ, points, combine(inA, inZ, either)), "") << "round " << round;
        EXPECT_EQ(firstMismatch(meetZ, points, combine(inA, inZ, both)), "") << "round " << round;
        EXPECT_EQ(firstMismatch(meetRaw, points, combine(inA, inZ, both)), "") << "round " << round;
        // The raw union is exercised only when a already has zones.
        if (!a.isEmpty()) {
            uniRaw.unionWithRaw(z.getMatrix());
            EXPECT_EQ(firstMismatch(uniRaw, points, combine(inA, inZ, either)), "") << "round " << round;
        }

        // Dropping zones covered by other zones keeps what the other side does not cover.
        fed_t pruned = a;
        // removeIncludedIn may drop only zones covered by b. The result therefore stays within a,
        // yet keeps every point of a that b misses.
        pruned.removeIncludedIn(b);
        std::vector<bool> inPruned = members(pruned, points);
        EXPECT_TRUE(samplesIncluded(inPruned, inA));
        EXPECT_TRUE(samplesIncluded(combine(inA, inB, firstOnly), inPruned)) << "round " << round;

        // No result may keep an empty zone in its list.
        for (const fed_t* f : {&diff, &uni, &absorbed, &meet, &diffZ, &uniZ, &meetZ, &pruned})
            EXPECT_FALSE(f->hasEmptyDBM());
        EXPECT_EQ(fedoracle::snapshot(keep), before) << "a shared handle changed";
    }
}

TEST_P(AlgebraProperty, InclusionAndExactRelationAreExact)
{
    for (int round = 0; round < rounds; ++round) {
        fed_t a = gen.fed(size_t(gen.integer(0, 3)));
        fed_t b = gen.fed(size_t(gen.integer(0, 3)));
        if (gen.integer(0, 3) == 0) {
            // Make inclusion likely: b gets a's zones cut in pieces plus more.
            fed_t extra = gen.fed(1);
            b = a;
            b.unionWith(extra);
            // Subtracting a random zone and then uniting a back makes a lie inside b exactly,
            // while b's zones are cut differently from a's. That forces the inclusion test to
            // combine zones.
            if (!a.isEmpty()) b.subtractDBM(gen.zone()).unionWith(a);
        }
        std::vector<bool> inA = members(a, points), inB = members(b, points);
        bool subset = a.isSubsetEq(b), superset = b.isSubsetEq(a);
        expectExactInclusion(subset, a, b, inA, inB);
        expectExactInclusion(superset, b, a, inB, inA);
        Relation exact = a.exactRelation(b);
        // The exact relation must be precisely the two inclusion answers combined, Subset and
        // Superset together when the federations are equal. The approximate relation may only drop
        // bits, never add them.
        EXPECT_EQ(exact, Relation((subset ? dbm::Subset : 0) | (superset ? dbm::Superset : 0)));
        EXPECT_EQ(a.relation(b) & ~exact, 0) << "the approximate relation claims more than the exact one";

        dbm_t z = gen.zone();
        fed_t zf(z);
        std::vector<bool> inZ = members(zf, points);
        // The zone-in-federation inclusion and relation are asked through the zone, raw and
        // federation forms, and all of them must agree.
        bool zInA = z.isSubsetEqFed(a);
        expectExactInclusion(zInA, zf, a, inZ, inA);
        EXPECT_EQ(a.includesRaw(z.getMatrix(), n), zInA);
        Relation withZone = a.exactRelationDBM(z);
        EXPECT_EQ(withZone, a.exactRelationRaw(z.getMatrix(), n));
        EXPECT_EQ(withZone, a.exactRelation(zf));
    }
}

// Dimensions 2, 3 and 4 stand for one to three clocks plus the reference clock.
INSTANTIATE_TEST_SUITE_P(OneToThreeClocks, AlgebraProperty, ::testing::Values(2u, 3u, 4u));

// ---- Fixed cases ------------------------------------------------------------------------------

TEST(ZoneSubtraction, CutAlongTheSubtrahendWithStrictBoundsAtTheCut)
{
    // [0,10] minus [3,5] leaves [0,3) and (5,10]. The cut bounds turn strict because 3 and 5
    // belong to the subtrahend.
    fed_t pieces = interval(0, false, 10, false).minus(interval(3, false, 5, false));
    ASSERT_EQ(pieces.size(), 2u);
    fed_t expected = fedOf(2, {interval(0, false, 3, true), interval(5, true, 10, false)});
    // Equal checks the union of the pieces, and the loop checks that each piece is one of the two
    // expected zones.
    EXPECT_EQ(pieces.exactRelation(expected), dbm::Equal);
    for (const dbm_t& piece : pieces)
        EXPECT_TRUE(piece.equals(interval(0, false, 3, true)) || piece.equals(interval(5, true, 10, false)));
}

TEST(ZoneSubtraction, EmptyResults)
{
    // inner lies inside outer, so nothing remains.
    dbm_t inner = interval(2, false, 3, false), outer = interval(0, false, 5, false);
    EXPECT_TRUE(inner.minus(outer).isEmpty());
    dbm_t init(3);
    init.setInit();
    EXPECT_TRUE(zone(3, {{1, 2, dbm::rawWeak(1)}}).minus(init).isEmpty())
        << "the initial zone covers everything";
    // A dimension-one zone has only the reference clock, so subtracting it from itself must give
    // an empty result.
    dbm_t unit(1);
    unit.setInit();
    EXPECT_TRUE(unit.minus(unit).isEmpty());
    // An empty minuend gives an empty result that still carries the minuend's dimension, here 2.
    EXPECT_TRUE(dbm_t(2).minus(outer).isEmpty());
    EXPECT_EQ(dbm_t(2).minus(outer).getDimension(), 2u);
}

// Subtraction and intersection filter their operands with the pairwise test only. Zones that
// miss each other through a cycle over three clocks (5 <= x1 <= x2 <= x3 <= 4) pass the filter
// and must still come out right: the whole minuend, an empty intersection.
TEST(FedSubtract, ZonesDisjointOnlyThroughACycle)
{
    // a holds x1 >= 5 and x2 <= x3, and b holds x1 <= x2 and x3 <= 4. No single pair of bounds
    // clashes, yet together they form the impossible chain 5 <= x1 <= x2 <= x3 <= 4.
    dbm_t a = zone(4, {{0, 1, dbm::rawWeak(-5)}, {2, 3, dbm::rawWeak(0)}});
    dbm_t b = zone(4, {{1, 2, dbm::rawWeak(0)}, {3, 0, dbm::rawWeak(4)}});
    ASSERT_FALSE(a.intersects(b));
    EXPECT_EQ(a.minus(b).exactRelationDBM(a), dbm::Equal);
    // The second zone, with x3 >= 6, also misses b, so subtracting b must leave both zones whole.
    fed_t two = fedOf(4, {a, zone(4, {{0, 3, dbm::rawWeak(-6)}})});
    fed_t rest = two;
    rest.subtractDBM(b);
    EXPECT_EQ(rest.exactRelation(two), dbm::Equal);

    // shared copies a into a temporary federation, and intersecting that temporary to empty must
    // leave shared untouched.
    dbm_t shared = a, meet = a;
    meet.intersect(b);
    EXPECT_TRUE(meet.isEmpty());
    EXPECT_TRUE(fed_t(shared).intersectWithDBM(b).isEmpty());
    EXPECT_FALSE(shared.isEmpty());
}

TEST(FedSubtract, SelfAndEmptyOperands)
{
    fed_t a = fedOf(2, {interval(0, false, 2, false), interval(4, false, 6, false)});
    fed_t same = a, copy = fedOf(2, {interval(0, false, 2, false), interval(4, false, 6, false)});
    fed_t self = a;
    // Subtracting a federation from itself, from a handle sharing its zones and from an equal but
    // separately built copy must each leave it empty.
    self.subtract(self);
    EXPECT_TRUE(self.isEmpty());
    fed_t viaShare = a;
    viaShare.subtract(same);
    EXPECT_TRUE(viaShare.isEmpty());
    fed_t viaContent = a;
    viaContent.subtract(copy);
    EXPECT_TRUE(viaContent.isEmpty());

    fed_t minusEmpty = a;
    minusEmpty.subtract(fed_t(2));
    EXPECT_EQ(minusEmpty.exactRelation(a), dbm::Equal);
    fed_t empty(2);
    empty.subtract(a);
    EXPECT_TRUE(empty.isEmpty());
    // Emptying the shared copies must not change a.
    EXPECT_EQ(a.size(), 2u);
}

TEST(FedSubtract, ZoneOfTheOwnList)
{
    fed_t a = fedOf(2, {interval(0, false, 2, false), interval(4, false, 6, false)});
    // The argument refers into the list being changed. Removing [0,2] must still leave [4,6]
    // intact.
    a.subtractDBM(*a.begin());
    ASSERT_EQ(a.size(), 1u);
    EXPECT_TRUE(a.begin()->equals(interval(4, false, 6, false)));
    a.unionWithDBM(*a.begin());
    EXPECT_EQ(a.size(), 1u);
    a.intersectWithDBM(*a.begin());
    EXPECT_EQ(a.size(), 1u);

    fed_t b = fedOf(2, {interval(0, false, 2, false), interval(4, false, 6, false)});
    // A union with the raw matrix of its own zone adds nothing. The raw subtraction then removes
    // that zone.
    b.unionWithRaw(b.begin()->getMatrix());
    EXPECT_EQ(b.size(), 2u);
    b.subtractRaw(b.begin()->getMatrix());
    ASSERT_EQ(b.size(), 1u);
    // removeIncludedInRaw returns true here and further down when every zone went, and false
    // further down where one zone stayed.
    EXPECT_TRUE(b.removeIncludedInRaw(b.begin()->getMatrix(), 2));
    EXPECT_TRUE(b.isEmpty());
}

TEST(FedUnion, InclusionChecks)
{
    dbm_t small = interval(1, false, 2, false), other = interval(4, false, 5, false);
    fed_t a = fedOf(2, {small, other});
    // [1,2) lies inside [1,2], so the list, including its order, stays as it was.
    a.unionWithDBM(interval(1, false, 2, true));
    EXPECT_EQ(fedoracle::snapshot(a), fedoracle::snapshot(fedOf(2, {small, other})))
        << "an included zone adds nothing";
    a.unionWithDBM(interval(0, false, 6, false));
    ASSERT_EQ(a.size(), 1u) << "a zone including all others replaces them";
    EXPECT_TRUE(a.begin()->equals(interval(0, false, 6, false)));

    // A union into an empty federation takes the dimension of the added zone, here 3 instead of 5.
    fed_t emptyDim(5);
    emptyDim.unionWithDBM(zone(3, {}));
    EXPECT_EQ(emptyDim.getDimension(), 3u);
}

TEST(FedInclusion, UnionCoverNeedsTheExactTest)
{
    fed_t a = fedOf(2, {interval(0, false, 2, false), interval(3, false, 5, false)});
    fed_t b = fedOf(2, {interval(0, false, 3, false), interval(3, false, -1, false)});
    // [3,5] does not fit inside b's first zone [0,3], so testing against that zone alone says no,
    // while the test against all of b says yes.
    EXPECT_FALSE(a.isSubsetEqRaw(b.begin()->getMatrix(), 2)) << "the quick test alone fails";
    EXPECT_TRUE(a.isSubsetEq(b));
    EXPECT_FALSE(b.isSubsetEq(a));

    fed_t halves = fedOf(2, {interval(0, false, 3, false), interval(3, false, 6, false)});
    fed_t whole = fedOf(2, {interval(0, false, 6, false)});
    EXPECT_EQ(halves.exactRelation(whole), dbm::Equal);
    // Neither half includes the whole on its own, so the approximate relation reports only Subset.
    EXPECT_EQ(halves.relation(whole), dbm::Subset);
    EXPECT_EQ(halves.exactRelationDBM(*whole.begin()), dbm::Equal);
    EXPECT_EQ(fed_t(2).exactRelationRaw(whole.begin()->getMatrix(), 2), dbm::Subset);
    // A mismatch of dimension gives Different.
    EXPECT_EQ(halves.exactRelationRaw(whole.begin()->getMatrix(), 3), dbm::Different);
    EXPECT_EQ(halves.exactRelation(fed_t(3)), dbm::Different);
}

TEST(FedRemoveIncluded, RawZoneAndOtherFederation)
{
    fed_t a =
        fedOf(2, {interval(0, false, 1, false), interval(2, false, 3, false), interval(0, false, 9, false)});
    fed_t pruned = a;
    // [0,1] and [2,3] lie inside [0,4] and go, while [0,9] stays, so the call returns false.
    // Against [0,9] every zone goes.
    EXPECT_FALSE(pruned.removeIncludedInRaw(interval(0, false, 4, false).getMatrix(), 2));
    EXPECT_EQ(pruned.size(), 1u) << "zones inside the matrix go, the one including it strictly stays";
    fed_t b = a;
    EXPECT_TRUE(b.removeIncludedInRaw(interval(0, false, 9, false).getMatrix(), 2));
    EXPECT_TRUE(b.isEmpty());

    fed_t c = a;
    // Only [0,1] lies inside [0,2], so two zones remain.
    c.removeIncludedIn(fedOf(2, {interval(0, false, 2, false)}));
    EXPECT_EQ(c.size(), 2u);
    fed_t self = a;
    self.removeIncludedIn(self);
    EXPECT_TRUE(self.isEmpty());
}

}  // namespace
