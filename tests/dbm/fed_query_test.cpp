// Federation queries: relations (approximate, zone by zone), intersection, inclusion of a
// zone, constraint satisfaction, bounds and text; soundness of the relation against points.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbm/fed_internal.h"
#include "fed_oracle.h"

using dbm::dbm_t;
using dbm::fed_t;
using fedoracle::interval;

namespace {

// The federation of the given zones (at least one) in this order.
fed_t fedOf(const std::vector<dbm_t>& zones) { return fedoracle::fedOf(zones.front().getDimension(), zones); }

class Names : public dbm::ClockNamer
{
public:
    std::string clockName(cindex_t index) const override { return index == 1 ? "x" : "y"; }
};

}  // namespace

// The relation ignores the order of zones. An empty federation is a Subset of a non-empty one of
// the same dimension. A federation of a different dimension is Different.
TEST(FedRelation, SameBodyAndOtherOrderAreEqual)
{
    fed_t a = fedOf({interval(0, 1), interval(3, 4), interval(6, 7)});
    EXPECT_EQ(a.relation(a), dbm::Equal);
    fed_t b = fedOf({interval(6, 7), interval(0, 1), interval(3, 4)});
    EXPECT_EQ(a.relation(b), dbm::Equal);
    EXPECT_EQ(fed_t(2).relation(fed_t(2)), dbm::Equal);
    // a holds zones of dimension 2, as fedOf takes the first zone's dimension, so comparing it
    // with the empty fed_t(2) gives Subset or Superset and not Different.
    EXPECT_EQ(fed_t(2).relation(a), dbm::Subset);
    EXPECT_EQ(a.relation(fed_t(2)), dbm::Superset);
    EXPECT_EQ(a.relation(fed_t(3)), dbm::Different);
}

// a = b1 ∪ b2 but neither alone: a includes both, yet a lies in no single zone of b.
TEST(FedRelation, UnionCoveredOnlyApproximately)
{
    fed_t a = fedOf({interval(0, 4)});
    fed_t b = fedOf({interval(0, 2), interval(2, 4)});
    EXPECT_EQ(a.relation(b), dbm::Superset);
    EXPECT_EQ(b.relation(a), dbm::Subset);
    // relationDBM compares against one zone: each zone of b lies inside [0, 4], so b is a Subset
    // of it.
    EXPECT_EQ(b.relationDBM(interval(0, 4)), dbm::Subset);
    EXPECT_EQ(a.relationDBM(interval(1, 2)), dbm::Superset);
}

// Empty federations and empty zones still have a dimension. A mismatch gives Different even when
// one side is empty, and so does a raw matrix passed with the wrong dimension.
TEST(FedRelation, EmptyOperands)
{
    EXPECT_EQ(fed_t(2).relationDBM(dbm_t(2)), dbm::Equal);
    EXPECT_EQ(fed_t(2).relationDBM(interval(0, 1)), dbm::Subset);
    EXPECT_EQ(fedOf({interval(0, 1)}).relationDBM(dbm_t(2)), dbm::Superset);
    EXPECT_EQ(fedOf({interval(0, 1)}).relationDBM(dbm_t(3)), dbm::Different);
    EXPECT_EQ(fedOf({interval(0, 1)}).relationRaw(interval(0, 1).getMatrix(), 3), dbm::Different);
    EXPECT_EQ(fed_t(2).relationRaw(interval(0, 1).getMatrix(), 2), dbm::Subset);
}

// Whatever the relation claims holds for every sample point.
TEST(FedRelation, ClaimsAreSoundOnPoints)
{
    for (cindex_t dim = 2; dim <= 3; ++dim) {
        fedoracle::ZoneGenerator gen(dim, 3, 11 + dim);
        auto points = fedoracle::grid(dim, 4, 0.5);
        for (int round = 0; round < 60; ++round) {
            fed_t a = gen.fed(size_t(gen.integer(1, 3))), b = gen.fed(size_t(gen.integer(1, 3)));
            // Every fourth round b is the first zone of a, so a containment claim is really
            // exercised and not only Different.
            if (round % 4 == 0) b = fedOf({*a.begin()});
            dbm::Relation r = a.relation(b);
            bool meets = false;
            for (const auto& p : points) {
                bool inA = fedoracle::inFed(a, p), inB = fedoracle::inFed(b, p);
                // The relation is tested bit by bit, so any claim whose bit is set must hold on
                // every point: Subset rules out a point in a but not in b, Superset the reverse.
                ASSERT_FALSE((r & dbm::Subset) && inA && !inB);
                ASSERT_FALSE((r & dbm::Superset) && inB && !inA);
                meets = meets || (inA && inB);
            }
            // intersects must not miss a shared sample point; it may still report true where no
            // sample shows the overlap.
            EXPECT_TRUE(!meets || a.intersects(b));
        }
    }
}

// Two handles of one empty body do not meet; of one non-empty body they do.
TEST(FedIntersects, SharedBodies)
{
    fed_t empty(3), emptyShare = empty;
    EXPECT_FALSE(empty.intersects(emptyShare));
    EXPECT_FALSE(empty.intersects(empty));
    // fShare is a second handle on f's body, which intersects it because the body is non-empty.
    fed_t f = fedOf({interval(0, 1)}), fShare = f;
    EXPECT_TRUE(f.intersects(fShare));
    EXPECT_FALSE(f.intersects(fedOf({interval(2, 3)})));
    EXPECT_TRUE(f.intersects(fedOf({interval(2, 3), interval(1, 2)})));
    // An empty zone meets nothing, whichever side the call is made on.
    EXPECT_FALSE(f.intersectsDBM(dbm_t(2)));
    EXPECT_FALSE(dbm_t(2).intersectsFed(f));
    EXPECT_TRUE(interval(1, 5).intersectsFed(f));
}

TEST(FedInclusion, ZoneAndRawForms)
{
    fed_t f = fedOf({interval(0, 1), interval(3, 4)});
    // isSubsetEqDBM needs every zone inside the one zone: [3, 4] is not inside [0, 3].
    EXPECT_TRUE(f.isSubsetEqDBM(interval(0, 4)));
    EXPECT_FALSE(f.isSubsetEqDBM(interval(0, 3)));
    EXPECT_TRUE(fed_t(2).isSubsetEqDBM(dbm_t(2)));
    EXPECT_TRUE(f.isSupersetEqDBM(interval(3, 3)));
    // [1, 3] crosses the gap between 1 and 3, which no zone of f covers, so f is not a superset of
    // it.
    EXPECT_FALSE(f.isSupersetEqDBM(interval(1, 3)));
    EXPECT_TRUE(f.isSupersetEqDBM(dbm_t(2)));
    // noneSubsetEqRaw holds when no zone of f lies inside the matrix: [3, 4] lies inside [3, 6],
    // so that case fails.
    EXPECT_TRUE(f.noneSubsetEqRaw(interval(5, 6).getMatrix(), 2));
    EXPECT_FALSE(f.noneSubsetEqRaw(interval(3, 6).getMatrix(), 2));
    EXPECT_TRUE(fed_t(2).isSubsetEqRaw(interval(5, 6).getMatrix(), 2));
}

TEST(FedHolding, EqualAndSameZones)
{
    dbm_t z = interval(0, 1);
    fed_t f = fedOf({z, interval(3, 4)});
    EXPECT_TRUE(f.hasEqualDBM(interval(3, 4)));
    // hasEqualDBM compares contents, while hasSameDBM asks for the very zone that was put in. An
    // equal zone built separately does not count, but z itself does.
    EXPECT_FALSE(f.hasSameDBM(interval(3, 4)));
    EXPECT_TRUE(f.hasSameDBM(z));
    EXPECT_TRUE(fed_t(2).hasEqualDBM(dbm_t(2)));
    EXPECT_FALSE(fed_t(2).hasEqualDBM(dbm_t(3)));
    EXPECT_TRUE(f.hasEqualRaw(z.getMatrix(), 2));
    EXPECT_FALSE(f.hasEqualRaw(z.getMatrix(), 3));
}

TEST(FedPoints, SatisfiesAndChooseConstraint)
{
    fed_t f = fedOf({interval(0, 3)});
    // A raw bound at (0, 1) bounds 0 - x. rawStrict(-5) reads -x < -5, i.e. x > 5, which no point
    // of [0, 3] meets. rawWeak(-3) gives x >= 3, met at x = 3.
    EXPECT_FALSE(f.satisfies(0, 1, dbm::rawStrict(-5)));  // x > 5
    EXPECT_TRUE(f.satisfies(0, 1, dbm::rawWeak(-3)));     // x >= 3
    // A lone node with no successor, so releaseList frees only it.
    dbm::FedNode* node = dbm::FedNode::create(nullptr);
    node->dbm = interval(0, 3);
    // In these two cases chooseConstraint returns the constraint when the zone meets it (x >= 3),
    // and otherwise its negation: x > 5 becomes x <= 5, written at (1, 0).
    dbm::ClockConstraint chosen = node->chooseConstraint({0, 1, dbm::rawStrict(-5)});
    EXPECT_EQ(chosen, (dbm::ClockConstraint{1, 0, dbm::rawWeak(5)}));  // x <= 5
    EXPECT_EQ(node->chooseConstraint({0, 1, dbm::rawWeak(-3)}),
              (dbm::ClockConstraint{0, 1, dbm::rawWeak(-3)}));
    dbm::FedNode::releaseList(node);

    // Entry 0 of a valuation is the reference clock, so inside is x = 2 and outside is x = 5.
    int32_t inside[2] = {0, 2}, outside[2] = {0, 5};
    EXPECT_TRUE(f.containsInt(inside, 2));
    EXPECT_FALSE(f.containsInt(outside, 2));
    EXPECT_TRUE(f.hasZero());
    EXPECT_FALSE(fedOf({interval(1, 3)}).hasZero());
}

TEST(FedBounds, LargerUpperBoundsAndMaxUpperValue)
{
    fed_t f = fedOf({interval(0, 3, 3), interval(0, 6, 3)});
    dbm_t probe = interval(0, 4, 3);
    // (2, 0) bounds y, so probe is x <= 4 and y <= 2.
    probe.constrain(2, 0, dbm::rawWeak(2));
    EXPECT_TRUE(f.hasLargerUpperBounds(probe.getMatrix(), 3));  // through x <= 6
    dbm_t wide = interval(0, 6, 3);
    EXPECT_FALSE(f.hasLargerUpperBounds(wide.getMatrix(), 3));  // no zone strictly above x <= 6
    dbm_t bounded = interval(0, 8, 3);
    bounded.constrain(2, 0, dbm::rawWeak(2));
    EXPECT_FALSE(fedOf({bounded}).hasLargerUpperBounds(probe.getMatrix(), 3));  // y <= 2 is not above
    EXPECT_FALSE(fed_t(3).hasLargerUpperBounds(probe.getMatrix(), 3));

    EXPECT_EQ(f.getMaxUpperValue(1), 6);
    EXPECT_EQ(fed_t(3).getMaxUpperValue(1), int32_t(0xc0000001));
    dbm_t free(3);
    free.setInit();
    // A zone from setInit has no upper bound on x, so getMaxUpperValue gives its own value rather
    // than a constant, and isUnbounded holds.
    EXPECT_EQ(fedOf({free}).getMaxUpperValue(1), 0x3fffffff);
    EXPECT_TRUE(fedOf({free}).isUnbounded());
    EXPECT_FALSE(f.isUnbounded());
}

TEST(FedText, ZonesJoinedWithOr)
{
    Names names;
    // An empty federation prints "false". Zones are joined with "||", and the lower bound 0 of the
    // first zone is left out.
    EXPECT_EQ(fed_t(2).toString(names), "false");
    EXPECT_EQ(fedOf({interval(0, 1), interval(3, 4)}).toString(names), "(x<=1) || (3<=x && x<=4)");
}
