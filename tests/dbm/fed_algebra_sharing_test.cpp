// How the set algebra treats shared zone bodies and list order: zones an operation does not
// change keep their bodies, added zones share the argument's body, and the pieces of a
// subtraction come in their fixed order.
#include <vector>

#include <gtest/gtest.h>

#include "algebra_oracle.h"
#include "dbm/fed.h"

using dbm::dbm_t;
using dbm::fed_t;
using namespace algebraoracle;

namespace {

TEST(AlgebraSharing, UntouchedZonesKeepTheirBodies)
{
    dbm_t a = interval(0, false, 2, false);
    fed_t kept = a.minus(interval(3, false, 4, false));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept.begin()->sameAs(a));
    EXPECT_TRUE(a.minus(dbm_t(2)).begin()->sameAs(a));

    dbm_t far = interval(8, false, 9, false);
    fed_t f = fedOf(2, {interval(0, false, 4, false), far});
    f.subtractDBM(interval(1, false, 2, false));
    EXPECT_TRUE(f.hasSameDBM(far)) << "a zone that misses the subtrahend is neither copied nor cut";
    EXPECT_EQ(f.size(), 3u);

    fed_t g = f;
    g.subtract(fed_t(2));
    EXPECT_TRUE(g.sameAs(f)) << "nothing to subtract: no private copy";
    g.unionWith(fed_t(2));
    EXPECT_TRUE(g.sameAs(f));
}

TEST(AlgebraSharing, PiecesComeNewestFirstWithTheMinuendLeading)
{
    fed_t pieces = interval(0, false, 10, false).minus(interval(3, false, 5, false));
    std::vector<dbm_t> zones(pieces.begin(), pieces.end());
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_TRUE(zones[0].equals(interval(0, false, 3, true))) << "the tightened minuend, cut last";
    EXPECT_TRUE(zones[1].equals(interval(5, true, 10, false)));
}

TEST(AlgebraSharing, AddedZonesShareTheArgument)
{
    dbm_t first = interval(1, false, 2, false), equal = interval(1, false, 2, false);
    fed_t f = fedOf(2, {first, interval(5, false, 6, false)});
    f.unionWithDBM(equal);
    EXPECT_EQ(f.size(), 2u);
    EXPECT_TRUE(f.hasSameDBM(equal)) << "an equal zone replaces the old one";
    EXPECT_FALSE(f.hasSameDBM(first));

    fed_t empty(2), other = fedOf(2, {first});
    empty.unionWith(other);
    EXPECT_TRUE(empty.sameAs(other));
}

TEST(AlgebraSharing, IntersectionWithAContainedZoneSharesIt)
{
    dbm_t y = interval(2, false, 3, false);
    fed_t f = fedOf(2, {interval(0, false, 5, false), interval(1, false, 4, false)});
    fed_t holder = f;  // the zone bodies are shared, so they are not intersected in place
    f.intersectWith(fedOf(2, {y}));
    ASSERT_EQ(f.size(), 1u);
    EXPECT_TRUE(f.begin()->sameAs(y));
    EXPECT_EQ(holder.size(), 2u);

    fed_t g = holder;
    g.intersectWithDBM(y);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_TRUE(g.begin()->sameAs(y));
}

}  // namespace
