// Federation reductions: every reduction keeps the set of valuations and never adds zones,
// on random federations with overlapping, duplicated and fragmented zones; and the cases
// whose outcome is fixed (which zones merge, which one of two equal zones stays).
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "algebra_oracle.h"
#include "dbm/fed_internal.h"
#include "fed_oracle.h"

using dbm::dbm_t;
using dbm::fed_t;
using dbm::FedBody;
using namespace algebraoracle;

namespace {

// Sample points run up to maxConst + 2, beyond the largest constant the generator is given.
constexpr int maxConst = 3;
constexpr int sampleMax = maxConst + 2;
constexpr int rounds = 100;

// A named reduction returning a reduced copy. The name labels failures and selects the extra
// checks that only some reductions must pass.
struct Reduction
{
    const char* name;
    std::function<fed_t(const fed_t&)> apply;
};

// The copy gets setMutable before op runs. The test then compares f's raw matrices with a snapshot
// to confirm the input is unchanged.
fed_t withMutable(const fed_t& f, const std::function<void(fed_t&)>& op)
{
    fed_t copy = f;
    copy.setMutable();
    op(copy);
    return copy;
}

std::vector<Reduction> reductions()
{
    // Builds a mergeReduce entry with a fixed skip and level. The federation's dimension is passed
    // with the body.
    auto merge = [](uint32_t skip, int level) {
        return [skip, level](const fed_t& f) {
            return onBody(f,
                          [&f, skip, level](FedBody* b) { b->mergeReduce(f.getDimension(), skip, level); });
        };
    };
    return {
        {"mergeReduce", merge(0, 0)},
        {"mergeReduce skip 2", merge(2, 0)},
        {"mergeReduce level 1", merge(0, 1)},
        {"mergeReduce level 2", merge(0, 2)},
        {"mergeReduce without merge flag",
         [](const fed_t& f) {
             // The merge flag is global, so it is set back to true right after the call, before
             // any later reduction or test runs.
             fed_t::setMergeFlag(false);
             fed_t r = onBody(f, [&f](FedBody* b) { b->mergeReduce(f.getDimension(), 0, 0); });
             fed_t::setMergeFlag(true);
             return r;
         }},
        {"reduce",
         [](const fed_t& f) { return onBody(f, [&f](FedBody* b) { b->reduce(f.getDimension()); }); }},
        {"exactReduce", [](const fed_t& f) { return withMutable(f, [](fed_t& g) { g.exactReduce(); }); }},
        {"groupReduce", [](const fed_t& f) { return withMutable(f, [](fed_t& g) { g.groupReduce(); }); }},
        {"complementReduce",
         [](const fed_t& f) { return withMutable(f, [](fed_t& g) { g.complementReduce(); }); }},
        {"reduceTouchingGroups",
         [](const fed_t& f) { return withMutable(f, [](fed_t& g) { g.reduceTouchingGroups(); }); }},
    };
}

// A federation with overlapping zones, a duplicate, and the pieces of a zone difference
// (which a merge can often put back together).
fed_t messyFederation(fedoracle::ZoneGenerator& gen)
{
    // From zero to three zones, so an empty federation is covered; a duplicate is added only when
    // there is a first zone to copy.
    fed_t f = gen.fed(size_t(gen.integer(0, 3)));
    if (!f.isEmpty() && gen.integer(0, 1)) {
        fed_t dup(*f.begin());
        f.appendEnd(dup);
    }
    if (gen.integer(0, 2)) {
        // The difference of two zones yields fragments, which a merge can often rejoin.
        fed_t pieces = gen.zone().minus(gen.zone());
        f.appendEnd(pieces);
    }
    if (gen.integer(0, 1)) {
        fed_t split = gen.fed(1);
        split.subtractDBM(gen.zone());
        fed_t cut(*gen.fed(1).begin());
        split.unionWith(cut);
        f.appendEnd(split);
    }
    return f;
}

// True when no zone of f includes another.
bool noZoneInsideAnother(const fed_t& f)
{
    // Every ordered pair of distinct positions is compared, so two equal zones count as one inside
    // the other.
    std::vector<dbm_t> zones(f.begin(), f.end());
    for (size_t a = 0; a < zones.size(); ++a)
        for (size_t b = 0; b < zones.size(); ++b)
            if (a != b && zones[a].isSubsetEq(zones[b])) return false;
    return true;
}

class ReductionProperty : public ::testing::TestWithParam<cindex_t>
{
protected:
    // The parameter is the dimension including the reference clock, and the generator and sample
    // points are built for it.
    cindex_t n = GetParam();
    fedoracle::ZoneGenerator gen{GetParam(), maxConst, 911u + GetParam()};
    std::vector<Point> points = samples(GetParam(), sampleMax);
};

TEST_P(ReductionProperty, KeepTheSetAndNeverAddZones)
{
    std::vector<Reduction> all = reductions();
    for (int round = 0; round < rounds; ++round) {
        fed_t f = messyFederation(gen);
        // Membership of every sample point is computed once, before any reduction runs, and each
        // reduced copy must reproduce it.
        std::vector<bool> expected = members(f, points);
        std::vector<std::vector<raw_t>> before = fedoracle::snapshot(f);
        for (const Reduction& r : all) {
            fed_t reduced = r.apply(f);
            EXPECT_EQ(firstMismatch(reduced, points, expected), "") << r.name << ", round " << round;
            EXPECT_LE(reduced.size(), f.size()) << r.name << ", round " << round;
            EXPECT_FALSE(reduced.hasEmptyDBM()) << r.name;
            // Only the plain mergeReduce and reduce entries are held to leaving no zone inside
            // another; the skip, level and flag variants are not.
            if (std::string(r.name) == "mergeReduce" || std::string(r.name) == "reduce") {
                EXPECT_TRUE(noZoneInsideAnother(reduced)) << r.name << ", round " << round;
            }
            if (std::string(r.name) == "exactReduce") {
                for (const dbm_t& z : reduced) {
                    // others is reduced without z, so the check asks whether z lies in the union
                    // of the remaining zones.
                    fed_t others = reduced;
                    others.setMutable();
                    others.removeThisDBM(z);
                    EXPECT_FALSE(!others.isEmpty() && z.isSubsetEqFed(others))
                        << "a covered zone stayed, round " << round;
                }
            }
        }
        EXPECT_EQ(fedoracle::snapshot(f), before) << "the input changed";

        fed_t hull = f;
        hull.convexHull();
        // The hull has one zone, or none for an empty input, and holds every sample point of the
        // input.
        EXPECT_LE(hull.size(), 1u);
        EXPECT_TRUE(samplesIncluded(expected, members(hull, points))) << "round " << round;
    }
}

// Dimensions 2 to 4 are one to three clocks besides the reference clock.
INSTANTIATE_TEST_SUITE_P(OneToThreeClocks, ReductionProperty, ::testing::Values(2u, 3u, 4u));

// ---- Fixed cases ------------------------------------------------------------------------------

fed_t mergeReduced(const fed_t& f, uint32_t skip = 0)
{
    return onBody(f, [&f, skip](FedBody* b) { b->mergeReduce(f.getDimension(), skip, 0); });
}

TEST(MergeReduce, ClosedNeighboursMergeOpenOnesDoNot)
{
    // The boolean flags mark strict bounds. [0, 3] and [3, 5] merge into [0, 5], while [0, 3) and
    // (3, 5] stay apart.
    fed_t closed = mergeReduced(fedOf(2, {interval(0, false, 3, false), interval(3, false, 5, false)}));
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_TRUE(closed.begin()->equals(interval(0, false, 5, false)));
    fed_t open = mergeReduced(fedOf(2, {interval(0, false, 3, true), interval(3, true, 5, false)}));
    EXPECT_EQ(open.size(), 2u) << "the hull would add x = 3";
}

TEST(MergeReduce, EqualZonesKeepTheEarlier)
{
    dbm_t first = interval(1, false, 2, false), second = interval(1, false, 2, false);
    fed_t reduced = mergeReduced(fedOf(2, {interval(5, false, 6, false), first, second}));
    ASSERT_EQ(reduced.size(), 2u);
    EXPECT_TRUE(reduced.hasSameDBM(first));
    EXPECT_FALSE(reduced.hasSameDBM(second));
    fed_t plain = onBody(fedOf(2, {first, second}), [](FedBody* b) { b->reduce(2); });
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_TRUE(plain.begin()->sameAs(first));
}

TEST(MergeReduce, SkippedPrefixIsOnlyReducedByLaterZones)
{
    dbm_t a = interval(0, false, 1, false), b = interval(0, false, 4, false),
          c = interval(2, false, 3, false);
    // With skip 2, a and b are not compared with each other. c lies inside b and goes, but a is
    // kept, since only later zones reduce the prefix.
    fed_t keptPrefix = mergeReduced(fedOf(2, {a, b, c}), 2);
    EXPECT_EQ(keptPrefix.size(), 2u) << "a and b are not compared; c lies inside b";
    EXPECT_TRUE(keptPrefix.hasSameDBM(a));
    fed_t later = mergeReduced(fedOf(2, {a, c, b}), 2);
    ASSERT_EQ(later.size(), 1u) << "the later b removes both prefix zones";
    EXPECT_TRUE(later.begin()->sameAs(b));
}

TEST(ExactReduce, RemovesAZoneCoveredOnlyByTheUnionOfOthers)
{
    // c = [1, 3] lies in a ∪ b but in neither alone, so removing it needs the union test of
    // exactReduce.
    dbm_t a = interval(0, false, 2, false), b = interval(2, false, 4, false),
          c = interval(1, false, 3, false);
    fed_t f = fedOf(2, {a, b, c});
    f.exactReduce();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_TRUE(f.hasSameDBM(a));
    EXPECT_TRUE(f.hasSameDBM(b));
}

TEST(GroupAndComplementReduce, RewriteIntoFewerZones)
{
    // [0, 2] ∪ [1, 3] is itself the zone [0, 3], so groupReduce rewrites the two zones as one.
    fed_t overlapping = fedOf(2, {interval(0, false, 2, false), interval(1, false, 3, false)});
    overlapping.groupReduce();
    ASSERT_EQ(overlapping.size(), 1u);
    EXPECT_TRUE(overlapping.begin()->equals(interval(0, false, 3, false)));

    fed_t chain =
        fedOf(2, {interval(0, false, 1, false), interval(1, false, 2, false), interval(2, false, 3, false)});
    // The three touching pieces cover their hull [0, 3] with nothing left to subtract.
    chain.complementReduce();
    ASSERT_EQ(chain.size(), 1u) << "the hull minus nothing";
    EXPECT_TRUE(chain.begin()->equals(interval(0, false, 3, false)));
}

TEST(ReduceTouchingGroups, GroupsByTouching)
{
    // The gaps (1, 2) and (3, 4) keep all three zones apart, so no group forms.
    fed_t apart =
        fedOf(2, {interval(0, false, 1, false), interval(2, false, 3, false), interval(4, false, 5, false)});
    apart.reduceTouchingGroups();
    EXPECT_EQ(apart.size(), 3u);
    fed_t touching =
        fedOf(2, {interval(0, false, 1, true), interval(4, false, 5, false), interval(1, false, 2, false)});
    touching.reduceTouchingGroups();
    EXPECT_EQ(touching.size(), 2u) << "[0, 1) and [1, 2] touch and become [0, 2]";
}

TEST(Intersect, EmptySelfAndContainedOperand)
{
    fed_t f = fedOf(2, {interval(0, false, 2, false), interval(4, false, 6, false)});
    fed_t self = f;
    // Intersecting a federation with itself keeps the very same body, not only the same set.
    self.intersectWith(self);
    EXPECT_TRUE(self.sameAs(f));
    fed_t withEmpty = f;
    withEmpty.intersectWith(fed_t(2));
    EXPECT_TRUE(withEmpty.isEmpty());
    fed_t withEmptyZone = f;
    withEmptyZone.intersectWithDBM(dbm_t(2));
    EXPECT_TRUE(withEmptyZone.isEmpty());
    fed_t nothing(2);
    nothing.intersectWith(f);
    EXPECT_TRUE(nothing.isEmpty());
}

}  // namespace
