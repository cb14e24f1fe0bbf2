// Real-valued valuations: the point chosen in a zone, the errors for empty zones, and the
// delay windows into and out of a federation, on fixed cases and on random federations.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "algebra_oracle.h"
#include "dbm/fed.h"
#include "fed_oracle.h"

using dbm::dbm_t;
using dbm::fed_t;
using namespace algebraoracle;

namespace {

// Reported where a window or back delay has no finite bound.
constexpr double inf = std::numeric_limits<double>::infinity();

std::vector<double> chosen(const dbm_t& z)
{
    // Prefilled with -1, so any coordinate getValuation did not set shows up as -1.
    std::vector<double> v(z.getDimension(), -1);
    z.getValuation(v.data());
    return v;
}

// Returns the message of a thrown std::out_of_range. Any other exception type propagates and fails
// the test.
std::string thrownBy(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return "nothing thrown";
}

TEST(Valuation, ChosenPoints)
{
    struct Case
    {
        dbm_t zone;
        double x;
    };
    // The fields read lower, lower strict, upper, upper strict. An upper of -1 gives no upper
    // bound, as the unbounded delay window below shows.
    const Case cases[] = {
        {interval(1, true, 3, false), 2},   // the least integer above a strict lower bound
        {interval(1, true, 2, true), 1.5},  // no integer inside: the middle
        {interval(2, false, 2, false), 2}, {interval(3, false, -1, false), 3},
        {interval(0, false, 3, true), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(chosen(c.zone)[1], c.x) << fedoracle::snapshot(c.zone)[2];

    // x2 - x1 <= 1 and x1 - x2 <= -1 force x2 == x1 + 1, with x1 <= 5. The chosen point is x1 = 0,
    // x2 = 1.
    dbm_t diagonal = zone(3, {{2, 1, dbm::rawWeak(1)}, {1, 2, dbm::rawWeak(-1)}, {1, 0, dbm::rawWeak(5)}});
    EXPECT_EQ(chosen(diagonal), (std::vector<double>{0, 0, 1}));
}

TEST(Valuation, GivenClocksAndErrors)
{
    dbm_t diagonal = zone(3, {{2, 1, dbm::rawWeak(1)}, {1, 2, dbm::rawWeak(-1)}, {1, 0, dbm::rawWeak(5)}});
    std::vector<double> v{0, 2.5, 0};
    bool free[] = {false, false, true};
    // Only clock 2 is marked free. x1 stays at 2.5, so x2 must be 3.5.
    diagonal.getValuation(v.data(), free);
    EXPECT_EQ(v[2], 3.5) << "y follows the given x";
    EXPECT_FALSE(free[2]) << "chosen clocks are marked";

    // x1 = 7 breaks x1 <= 5, so no x2 can complete the point and out_of_range is thrown.
    std::vector<double> outside{0, 7, 0};
    bool onlyY[] = {false, false, true};
    EXPECT_EQ(thrownBy([&] { diagonal.getValuation(outside.data(), onlyY); }), "Clock valuation");
    EXPECT_EQ(thrownBy([&] { dbm_t(3).getValuation(v.data()); }), "No clock valuation for empty DBMs");
    EXPECT_EQ(thrownBy([&] { fed_t(3).getValuation(v.data()); }), "No clock valuation for empty federations");
}

TEST(Valuation, RandomFederationsGiveInsidePoints)
{
    for (cindex_t n = 2; n <= 4; ++n) {
        fedoracle::ZoneGenerator gen(n, 4, 31u + n);
        for (int round = 0; round < 100; ++round) {
            // Each federation has one to three zones. The chosen point must lie in the first zone
            // and in the federation as a whole.
            fed_t f = gen.fed(size_t(gen.integer(1, 3)));
            std::vector<double> v(n);
            f.getValuation(v.data());
            EXPECT_TRUE(fedoracle::inZone(*f.begin(), v)) << "dimension " << n << ", round " << round;
            EXPECT_TRUE(f.containsReal(v.data(), n));
            // Re-choosing needs a second clock besides the fixed clock 1.
            if (n < 3) continue;
            // Fix the first clock where the zone put it and choose the others again.
            std::vector<double> w(n, 0);
            w[1] = v[1];
            std::unique_ptr<bool[]> free(new bool[n]);
            // Every index except clock 1 is marked free, so only x1 is given.
            for (cindex_t c = 0; c < n; ++c) free[c] = c != 1;
            f.begin()->getValuation(w.data(), free.get());
            EXPECT_TRUE(fedoracle::inZone(*f.begin(), w)) << "dimension " << n << ", round " << round;
        }
    }
}

// ---- Delay windows ------------------------------------------------------------------------------

struct Window
{
    bool reachable;
    // entry and exit are delays that can actually be taken. The Bound fields with their strict
    // flags are the exact limits.
    double entry, exit, entryBound, exitBound;
    bool entryStrict, exitStrict;
};

Window windowOf(const fed_t& f, std::vector<double> v)
{
    // Zero-initialised, so any field getDelay does not write reads as zero.
    Window w{};
    w.reachable = f.getDelay(v.data(), cindex_t(v.size()), &w.entry, &w.exit, &w.entryBound, &w.entryStrict,
                             &w.exitBound, &w.exitStrict);
    return w;
}

TEST(Delay, WindowsOfSingleZones)
{
    // Starting at x = 0, the closed zone [2, 5] is entered after delay 2 and left after 5.
    Window closed = windowOf(fedOf(2, {interval(2, false, 5, false)}), {0, 0});
    EXPECT_TRUE(closed.reachable);
    EXPECT_EQ(closed.entry, 2);
    EXPECT_EQ(closed.exit, 5);
    EXPECT_EQ(closed.entryBound, 2);
    EXPECT_FALSE(closed.entryStrict);
    EXPECT_EQ(closed.exitBound, 5);
    EXPECT_FALSE(closed.exitStrict);

    Window open = windowOf(fedOf(2, {interval(2, true, 5, true)}), {0, 0});
    // Strict bounds push the returned delays just inside, within 1e-5, while the bounds and flags
    // stay exact.
    EXPECT_GT(open.entry, 2);
    EXPECT_LT(open.entry, 2 + 1e-5);
    EXPECT_LT(open.exit, 5);
    EXPECT_GT(open.exit, 5 - 1e-5);
    EXPECT_EQ(open.entryBound, 2);
    EXPECT_TRUE(open.entryStrict);
    EXPECT_EQ(open.exitBound, 5);
    EXPECT_TRUE(open.exitStrict);

    // x = 3 is already inside x >= 1, so no wait is needed and the zone is never left.
    Window unbounded = windowOf(fedOf(2, {interval(1, false, -1, false)}), {0, 3});
    EXPECT_EQ(unbounded.entry, 0);
    EXPECT_EQ(unbounded.exit, inf);
    EXPECT_EQ(unbounded.exitBound, inf);
    EXPECT_TRUE(unbounded.exitStrict);

    // x = 5 is past both zones, and delay only increases x, so nothing is reachable.
    Window behind = windowOf(fedOf(2, {interval(0, false, 2, false), interval(3, false, 4, false)}), {0, 5});
    EXPECT_FALSE(behind.reachable);
    EXPECT_EQ(behind.exit, 0);
    EXPECT_EQ(behind.entry, inf);

    dbm_t unit(1);
    unit.setInit();
    // With no clocks, the initial zone holds under any delay.
    Window noClock = windowOf(fed_t(unit), {0});
    EXPECT_TRUE(noClock.reachable);
    EXPECT_EQ(noClock.entry, 0);
    EXPECT_EQ(noClock.exit, inf);
}

TEST(Delay, AdjacentAndDuplicateZones)
{
    // [0, 2] and [2, 4] touch at 2, so from x = 1 the window runs across both up to x = 4, a delay
    // of 3.
    Window adjacent =
        windowOf(fedOf(2, {interval(0, false, 2, false), interval(2, false, 4, false)}), {0, 1});
    EXPECT_EQ(adjacent.entry, 0);
    EXPECT_EQ(adjacent.exit, 3);
    EXPECT_EQ(adjacent.exitBound, 3);

    // Zones that contain the valuation and end at the same exit must not make the search go
    // round for ever.
    dbm_t a = interval(0, false, 2, false);
    // Three copies of [0, 2] around x = 1 give exit 1, the time to reach x = 2.
    Window duplicated = windowOf(fedOf(2, {a, a, interval(0, false, 2, false)}), {0, 1});
    EXPECT_EQ(duplicated.exit, 1);
    Window sameEnd = windowOf(fedOf(2, {interval(1, false, 2, false), interval(0, false, 2, false)}), {0, 0});
    EXPECT_EQ(sameEnd.exit, 2);
    // Repeated [0, 2] zones followed by [2, 4] still chain on to exit 4 from x = 0.
    Window chain = windowOf(fedOf(2, {interval(2, false, 4, false), interval(0, false, 2, false),
                                      interval(1, false, 2, false), interval(0, false, 2, false)}),
                            {0, 0});
    EXPECT_EQ(chain.exit, 4);

    std::vector<double> v{0, 1};
    double entry, exit;
    // This overload fills only entry and exit.
    EXPECT_TRUE(fedOf(2, {a, a}).getDelay(v.data(), 2, &entry, &exit));
    EXPECT_EQ(exit, 1) << "without the exact bounds";
    EXPECT_EQ(v[0], 0) << "the valuation is given back unchanged";
}

TEST(Delay, RandomWindowsStayInside)
{
    for (cindex_t n = 2; n <= 4; ++n) {
        fedoracle::ZoneGenerator gen(n, 3, 5u + n);
        // Every seventh sample point is tried against each federation.
        std::vector<Point> points = samples(n, 4);
        for (int round = 0; round < 30; ++round) {
            fed_t f = gen.fed(size_t(gen.integer(1, 3)));
            for (size_t k = 0; k < points.size(); k += 7) {
                std::vector<double> v = points[k];
                Window w = windowOf(f, v);
                if (!w.reachable) {
                    // An unreachable answer is checked by searching sampled delays for any point
                    // inside the federation.
                    EXPECT_FALSE(reachesWhere([&](const Point& q) { return fedoracle::inFed(f, q); }, v,
                                              sampleStep(n), horizonFor({&f})));
                    continue;
                }
                ASSERT_LE(w.entry, w.exit);
                // Unbounded windows are sampled only up to 20 past the entry.
                double last = std::min(w.exit, w.entry + 20);
                for (int s = 0; s <= 8; ++s) {
                    double t = w.entry + (last - w.entry) * s / 8;
                    std::vector<double> q = v;
                    // Lowering coordinate 0 by t raises every difference x_c - x_0 by t, the same
                    // as delaying all clocks.
                    q[0] -= t;
                    EXPECT_TRUE(f.containsReal(q.data(), n)) << "delay " << t << ", round " << round;
                }
                // Nothing is reached before the exact entry bound.
                for (double t = 0; t < w.entryBound - 1e-9; t += sampleStep(n) / 2) {
                    Point q = v;
                    for (cindex_t c = 1; c < n; ++c) q[c] += t;
                    EXPECT_FALSE(fedoracle::inFed(f, q)) << "delay " << t << ", round " << round;
                }
            }
        }
    }
}

TEST(Delay, BackwardsAndPast)
{
    fed_t f = fedOf(2, {interval(1, false, 5, false)});
    std::vector<double> v{0, 3};
    double back = 0;
    // From x = 3 in [1, 5] time can run back 2 before x = 1. The limit of 10 does not bind.
    EXPECT_TRUE(f.getMaxBackDelay(v.data(), 2, &back, 10));
    EXPECT_EQ(back, 2);
    // A limit below the true back delay caps the answer.
    EXPECT_TRUE(f.getMaxBackDelay(v.data(), 2, &back, 1.5));
    EXPECT_EQ(back, 1.5);
    fed_t strict = fedOf(2, {interval(1, true, 5, false)});
    EXPECT_TRUE(strict.getMaxBackDelay(v.data(), 2, &back, 10));
    // A strict lower bound keeps the back delay just under 2.
    EXPECT_LT(back, 2);
    EXPECT_GT(back, 2 - 1e-5);
    // The empty zone reports false and sets the delay to infinity.
    EXPECT_FALSE(dbm_t(2).getMaxBackDelay(v.data(), 2, &back, 10));
    EXPECT_EQ(back, inf);

    EXPECT_EQ(f.getPastExtent(v.data(), 2), 2);
    std::vector<double> outside{0, 7};
    // A valuation outside the federation has past extent 0.
    EXPECT_EQ(f.getPastExtent(outside.data(), 2), 0);
}

}  // namespace
