// Timed predecessors and subtract-then-go-back: property tests against delays discretised
// finely enough to be exact for integer constants, and the fixed cases.
#include <vector>

#include <gtest/gtest.h>

#include "algebra_oracle.h"
#include "dbm/fed.h"
#include "fed_oracle.h"

using dbm::dbm_t;
using dbm::fed_t;
using namespace algebraoracle;

namespace {

// Sample valuations reach two units past the largest constant, so points beyond every bound are
// tested too.
constexpr int maxConst = 3;
constexpr int sampleMax = maxConst + 2;
constexpr int rounds = 100;

class PredtProperty : public ::testing::TestWithParam<cindex_t>
{
protected:
    cindex_t n = GetParam();
    // The seed depends on the dimension, so each instance draws its own zones.
    fedoracle::ZoneGenerator gen{GetParam(), maxConst, 1234u + GetParam()};
    std::vector<Point> points = samples(GetParam(), sampleMax);
    double step = sampleStep(GetParam());

    std::vector<bool> predecessors(const fed_t& good, const fed_t& bad)
    {
        std::vector<bool> in(points.size());
        // One horizon covers both federations, and every sample point is decided by
        // reachesAvoiding with the fixture's step.
        double horizon = horizonFor({&good, &bad});
        for (size_t k = 0; k < points.size(); ++k)
            in[k] = reachesAvoiding(good, bad, points[k], step, horizon);
        return in;
    }

    // The past of f minus v, point by point.
    std::vector<bool> pastOfDifference(const fed_t& f, const fed_t& v)
    {
        std::vector<bool> in(points.size());
        // The target set is f minus v, point by point: in some zone of f and in no zone of v.
        auto target = [&](const Point& q) { return fedoracle::inFed(f, q) && !fedoracle::inFed(v, q); };
        double horizon = horizonFor({&f, &v});
        for (size_t k = 0; k < points.size(); ++k) in[k] = reachesWhere(target, points[k], step, horizon);
        return in;
    }
};

TEST_P(PredtProperty, PredecessorsMatchDiscretisedDelays)
{
    for (int round = 0; round < rounds; ++round) {
        fed_t good = gen.fed(size_t(gen.integer(0, 3)));
        fed_t bad = gen.fed(size_t(gen.integer(0, 3)));
        // kept shares good's body; comparing them after predt on result confirms the shared data
        // did not change.
        fed_t kept = good;
        fed_t result = good;
        result.predt(bad);
        std::vector<bool> expected = predecessors(good, bad);
        EXPECT_EQ(firstMismatch(result, points, expected), "") << "predt, round " << round;
        // The result must not keep empty zones in its list.
        EXPECT_FALSE(result.hasEmptyDBM());
        EXPECT_EQ(fedoracle::snapshot(kept), fedoracle::snapshot(good)) << "a shared handle changed";

        dbm_t one = gen.zone();
        fed_t oneBad(one);
        std::vector<bool> expectedOne = predecessors(good, oneBad);
        fed_t viaDBM = good, viaRaw = good;
        viaDBM.predtDBM(one);
        // The raw form takes the matrix together with its dimension.
        viaRaw.predtRaw(one.getMatrix(), n);
        EXPECT_EQ(firstMismatch(viaDBM, points, expectedOne), "") << "predtDBM, round " << round;
        EXPECT_EQ(firstMismatch(viaRaw, points, expectedOne), "") << "predtRaw, round " << round;

        // A yes from the inclusion test must be right; the test may answer no when only a
        // union of zones covers the federation.
        fed_t candidate = gen.fed(size_t(gen.integer(0, 2)));
        // Half the time the candidate is a zone of the result itself, so yes answers actually
        // occur.
        if (gen.integer(0, 1) && !result.isEmpty()) candidate = fed_t(*result.begin());
        if (candidate.isInPredt(good, bad)) {
            // Every sample point in the candidate must be a predecessor.
            EXPECT_TRUE(samplesIncluded(members(candidate, points), expected))
                << "isInPredt, round " << round;
        }
    }
}

TEST_P(PredtProperty, SubtractThenDownIsThePastOfTheDifference)
{
    for (int round = 0; round < rounds; ++round) {
        fed_t f = gen.fed(size_t(gen.integer(0, 3)));
        fed_t v = gen.fed(size_t(gen.integer(0, 2)));
        if (gen.integer(0, 1)) {
            // A bounded subtrahend that swallows a zone of f whole, beside a zone without
            // upper bounds: the case where going back from the rest differs most.
            dbm_t swallowed = gen.zone(), unbounded = gen.zone();
            // Freeing all upper bounds gives the zone without upper bounds described above.
            unbounded.freeAllUpper();
            f = fedOf(n, {swallowed, unbounded});
            dbm_t cover = swallowed;
            cover.convexUnion(gen.zone());
            // Capping each clock at maxConst + 1 keeps the subtrahend bounded.
            for (cindex_t c = 1; c < n && !cover.isEmpty(); ++c)
                cover.constrain(c, 0, dbm::rawWeak(maxConst + 1));
            v = fed_t(cover);
        }
        fed_t viaFed = f;
        viaFed.subtractDown(v);
        EXPECT_EQ(firstMismatch(viaFed, points, pastOfDifference(f, v)), "")
            << "subtractDown, round " << round;
        // The Raw and DBM forms take one zone, so they run only when v has exactly one.
        if (v.size() == 1) {
            fed_t viaRaw = f, viaDBM = f;
            viaRaw.subtractDownRaw(v.begin()->getMatrix());
            viaDBM.subtractDownDBM(*v.begin());
            std::vector<bool> expected = pastOfDifference(f, v);
            EXPECT_EQ(firstMismatch(viaRaw, points, expected), "") << "subtractDownRaw, round " << round;
            EXPECT_EQ(firstMismatch(viaDBM, points, expected), "") << "subtractDownDBM, round " << round;
        }
    }
}

// Dimensions include the reference clock, so 2 to 4 means one to three real clocks.
INSTANTIATE_TEST_SUITE_P(OneToThreeClocks, PredtProperty, ::testing::Values(2u, 3u, 4u));

// ---- Fixed cases ------------------------------------------------------------------------------

TEST(Predt, BadZoneOnTheWayCutsThePast)
{
    fed_t good = fedOf(2, {interval(5, false, -1, false)});
    dbm_t bad = interval(2, false, 3, false);
    // Going back from x >= 5 must stop at the bad zone between 2 and 3, so the expected past
    // starts at 3.
    fed_t expected = fedOf(2, {interval(3, true, -1, false)});
    fed_t viaFed = good, viaDBM = good, viaRaw = good;
    viaFed.predt(fedOf(2, {bad}));
    viaDBM.predtDBM(bad);
    viaRaw.predtRaw(bad.getMatrix(), 2);
    // The federation, zone and raw forms must each give exactly the expected set.
    for (const fed_t* f : {&viaFed, &viaDBM, &viaRaw}) EXPECT_EQ(f->exactRelation(expected), dbm::Equal);

    fed_t point = fedOf(2, {interval(5, false, 5, false)});
    point.predtDBM(bad);
    EXPECT_EQ(point.exactRelation(fedOf(2, {interval(3, true, 5, false)})), dbm::Equal);
}

TEST(Predt, SelfEmptyBadAndRestriction)
{
    fed_t good = fedOf(2, {interval(5, false, 6, false), interval(8, false, 9, false)});
    fed_t self = good;
    // The whole good set is bad, so nothing remains.
    self.predt(self);
    EXPECT_TRUE(self.isEmpty());

    dbm_t upTo4 = interval(0, false, 4, false);
    fed_t noBad = good;
    // With no bad zones the result is the restriction upTo4 itself.
    noBad.predt(fed_t(2), upTo4.getMatrix());
    EXPECT_EQ(noBad.exactRelation(fedOf(2, {upTo4})), dbm::Equal);
    fed_t noBadDBM = good;
    // An empty bad zone leaves the plain past of good, i.e. x <= 9.
    noBadDBM.predtDBM(dbm_t(2));
    EXPECT_EQ(noBadDBM.exactRelation(fedOf(2, {interval(0, false, 9, false)})), dbm::Equal);

    fed_t restricted = fedOf(2, {interval(5, false, 5, false)});
    // The bad zone cuts the past at 3 and the restriction cuts it at 4.
    restricted.predtDBM(interval(2, false, 3, false), upTo4.getMatrix());
    EXPECT_EQ(restricted.exactRelation(fedOf(2, {interval(3, true, 4, false)})), dbm::Equal);
}

TEST(IsInPredt, EmptyOperands)
{
    fed_t some = fedOf(2, {interval(1, false, 2, false)});
    // An empty candidate is included in any set.
    EXPECT_TRUE(fed_t(2).isInPredt(some, some));
    EXPECT_FALSE(some.isInPredt(fed_t(2), fed_t(2)));
    EXPECT_TRUE(some.isInPredt(fedOf(2, {interval(5, false, 6, false)}), fed_t(2)));
    // A bad zone between {1, 2} and {5, 6} blocks the way, so the inclusion fails.
    EXPECT_FALSE(
        some.isInPredt(fedOf(2, {interval(5, false, 6, false)}), fedOf(2, {interval(3, false, 4, false)})));
}

// {x = y in [0, 1]} ∪ {x - y = 5, x <= 100} minus {x = y <= 2}: the first zone goes entirely,
// and the second one's past keeps x - y = 5, so (0, 0) is not in the result. Skipping the
// subtraction because the second zone's upper bounds lie above the subtrahend's is wrong here.
TEST(SubtractDown, TwoClocksAlwaysSubtract)
{
    dbm_t diagonal = zone(3, {{1, 2, dbm::rawWeak(0)}, {2, 1, dbm::rawWeak(0)}, {1, 0, dbm::rawWeak(1)}});
    dbm_t shifted = zone(3, {{1, 2, dbm::rawWeak(5)}, {2, 1, dbm::rawWeak(-5)}, {1, 0, dbm::rawWeak(100)}});
    dbm_t removed = zone(3, {{1, 2, dbm::rawWeak(0)}, {2, 1, dbm::rawWeak(0)}, {1, 0, dbm::rawWeak(2)}});
    fed_t f = fedOf(3, {diagonal, shifted});
    fed_t viaRaw = f, viaDBM = f, viaFed = f;
    viaRaw.subtractDownRaw(removed.getMatrix());
    viaDBM.subtractDownDBM(removed);
    viaFed.subtractDown(fedOf(3, {removed}));
    fed_t expected = fedOf(3, {shifted});
    // The expected result is the past of the shifted zone alone.
    expected.down();
    for (const fed_t* r : {&viaRaw, &viaDBM, &viaFed}) {
        // Without the origin in the result, the diagonal zone's past is gone.
        EXPECT_FALSE(r->hasZero());
        EXPECT_EQ(r->exactRelation(expected), dbm::Equal);
    }
}

TEST(SubtractDown, OneClockMaySkipNoClockCannot)
{
    fed_t f = fedOf(2, {interval(0, false, 1, false), interval(6, false, 8, false)});
    fed_t skipped = f;
    // Removing [0, 7] leaves (7, 8], whose past is [0, 8]: the same result as skipping the
    // subtraction.
    skipped.subtractDownRaw(interval(0, false, 7, false).getMatrix());
    EXPECT_EQ(skipped.exactRelation(fedOf(2, {interval(0, false, 8, false)})), dbm::Equal);

    dbm_t unit(1);
    unit.setInit();
    fed_t none(unit);
    // With dimension 1 the unit zone covers everything, so subtracting it leaves nothing.
    none.subtractDownDBM(unit);
    EXPECT_TRUE(none.isEmpty()) << "with no clock the subtrahend removes everything";

    fed_t plain = f;
    // An empty subtrahend reduces to the plain past, again [0, 8].
    plain.subtractDown(fed_t(2));
    EXPECT_EQ(plain.exactRelation(fedOf(2, {interval(0, false, 8, false)})), dbm::Equal);
}

}  // namespace
