// Property tests of the per-zone federation transforms against the point semantics: random
// federations of one to three zones over one to three clocks, each transform applied to one
// of two handles sharing the federation, compared point by point with an exact oracle.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbm/fed.h"
#include "fed_oracle.h"

using dbm::fed_t;
using fedoracle::Point;

namespace {

// Generated zones use constants up to maxConst, and each transform runs rounds federations per
// dimension.
constexpr int maxConst = 3;
constexpr int rounds = 25;

// Random parameters of one application: clocks i != j (both >= 1 when possible), k >= 1,
// a value v, a raw bound b and two constraints.
struct Params
{
    // i equals k. j is another clock when there are at least two clocks, and 0 otherwise.
    cindex_t i, j, k;
    int32_t v;
    raw_t b;
    dbm::ClockConstraint c[2];
};

// minDim is the smallest dimension the transform needs; for the copy and swap entries it is 3, so
// two distinct clocks exist. contains is the exact oracle: it decides from the input federation
// whether q belongs to the result.
struct Transform
{
    const char* name;
    cindex_t minDim;
    std::function<void(fed_t&, const Params&)> apply;
    std::function<bool(const fed_t& before, const Point& q, const Params&)> contains;
};

std::vector<int> delayDirection(cindex_t n, int sign, cindex_t stopped = 0)
{
    // Each clock moves by sign, while the reference clock and the stopped clock stay. For example
    // n = 3, sign -1, stopped 2 gives {0, -1, 0}. A stopped value of 0 stops nothing extra, since
    // entry 0 is already 0.
    std::vector<int> dir(n, sign);
    dir[0] = 0;
    if (stopped) dir[stopped] = 0;
    return dir;
}

// True when q moved by -sign * t_k on every clock k (t_k >= 0) reaches the federation:
// clocks before the last are searched on an eighth grid (exact for two clocks), the last
// exactly.
bool reachesByShifts(const fed_t& f, Point q, int sign, cindex_t from)
{
    cindex_t n = f.getDimension();
    // When from is the last clock, the remaining shift is searched by existsAlongFed along that
    // clock alone.
    if (from + 1 >= n) return fedoracle::existsAlongFed(f, q, fedoracle::unitDirection(n, from, sign), false);
    double start = q[from];
    double limit = sign < 0 ? start : start + maxConst + 6;
    // Moving down stops before the clock turns negative; moving up stops at start + maxConst + 6.
    // Each step recurses on the next clock, so for n = 3 clock 1 is sampled and clock 2 searched
    // exactly.
    for (double t = 0; sign < 0 ? start - t >= 0 : start + t <= limit; t += 0.125) {
        q[from] = start + sign * t;
        if (reachesByShifts(f, q, sign, from + 1)) return true;
    }
    return false;
}

bool inWeakened(const fed_t& f, const Point& q)
{
    for (const dbm::dbm_t& z : f) {
        std::vector<raw_t> m = fedoracle::snapshot(z);
        for (raw_t& r : m)
            if (r != dbm::rawInfinity) r |= 1;
        if (fedoracle::inMatrix(m.data(), z.getDimension(), q)) return true;
    }
    return false;
}

bool satisfies(const Point& q, const dbm::ClockConstraint& c)
{
    double diff = q[c.i] - q[c.j];
    // The raw value keeps the bound shifted left by one. For example rawWeak(-3) at (0, 1) reads 0
    // - x <= -3, i.e. x >= 3.
    double bound = c.bound >> 1;
    return (c.bound & 1) ? diff <= bound : diff < bound;
}

// Equality-based oracles: q is in the result when q's clock i equals value and the
// federation holds a point that differs from q only in clock i.
bool assignedFrom(const fed_t& f, const Point& q, cindex_t i, double value)
{
    // The exact comparison works because the sample grid and the assigned values are multiples of
    // a power of two.
    return q[i] == value &&
           fedoracle::existsAlongFed(f, q, fedoracle::unitDirection(f.getDimension(), i), true);
}

std::vector<Transform> transforms()
{
    using P = const Params&;
    return {
        {"up", 2, [](fed_t& f, P) { f.up(); },
         [](const fed_t& f, const Point& q, P) {
             // q is in the delayed federation when q moved back by the same amount on every clock
             // lies in the input.
             return fedoracle::existsAlongFed(f, q, delayDirection(f.getDimension(), -1), false);
         }},
        {"down", 2, [](fed_t& f, P) { f.down(); },
         [](const fed_t& f, const Point& q, P) {
             // down mirrors up: q moved forward on every clock must reach the input.
             return fedoracle::existsAlongFed(f, q, delayDirection(f.getDimension(), 1), false);
         }},
        {"upStop without stopped clocks", 2, [](fed_t& f, P) { f.upStop(nullptr); },
         [](const fed_t& f, const Point& q, P) {
             return fedoracle::existsAlongFed(f, q, delayDirection(f.getDimension(), -1), false);
         }},
        {"freeClock", 2, [](fed_t& f, P p) { f.freeClock(p.k); },
         [](const fed_t& f, const Point& q, P p) {
             // After freeClock, clock k may take any value, so a point of the input may differ
             // from q in k alone.
             return fedoracle::existsAlongFed(f, q, fedoracle::unitDirection(f.getDimension(), p.k), true);
         }},
        {"freeUpper", 2, [](fed_t& f, P p) { f.freeUpper(p.k); },
         [](const fed_t& f, const Point& q, P p) {
             // freeUpper drops k's upper bound, so q is reached from the input by lowering k;
             // freeLower below raises it instead.
             return fedoracle::existsAlongFed(f, q, fedoracle::unitDirection(f.getDimension(), p.k, -1),
                                              false);
         }},
        {"freeLower", 2, [](fed_t& f, P p) { f.freeLower(p.k); },
         [](const fed_t& f, const Point& q, P p) {
             return fedoracle::existsAlongFed(f, q, fedoracle::unitDirection(f.getDimension(), p.k, 1),
                                              false);
         }},
        {"freeAllUpper", 2, [](fed_t& f, P) { f.freeAllUpper(); },
         [](const fed_t& f, const Point& q, P) { return reachesByShifts(f, q, -1, 1); }},
        {"freeAllLower", 2, [](fed_t& f, P) { f.freeAllLower(); },
         [](const fed_t& f, const Point& q, P) { return reachesByShifts(f, q, 1, 1); }},
        {"updateValue", 2, [](fed_t& f, P p) { f.updateValue(p.k, p.v); },
         [](const fed_t& f, const Point& q, P p) { return assignedFrom(f, q, p.k, p.v); }},
        {"update as copy", 3, [](fed_t& f, P p) { f.update(p.i, p.j, 0); },
         [](const fed_t& f, const Point& q, P p) { return assignedFrom(f, q, p.i, q[p.j]); }},
        {"copyClock", 3, [](fed_t& f, P p) { f.copyClock(p.i, p.j); },
         [](const fed_t& f, const Point& q, P p) { return assignedFrom(f, q, p.i, q[p.j]); }},
        {"update as sum", 3, [](fed_t& f, P p) { f.update(p.i, p.j, p.v + 1); },
         [](const fed_t& f, const Point& q, P p) { return assignedFrom(f, q, p.i, q[p.j] + p.v + 1); }},
        {"update as shift", 2, [](fed_t& f, P p) { f.update(p.k, p.k, p.v - 1); },
         [](const fed_t& f, const Point& q, P p) {
             // update(k, k, v - 1) shifts k by v - 1, which is -1 when v is 0, so the point is
             // shifted back and looked up in the input.
             Point back = q;
             back[p.k] -= p.v - 1;
             return fedoracle::inFed(f, back);
         }},
        {"shiftClock", 2, [](fed_t& f, P p) { f.shiftClock(p.k, p.v); },
         [](const fed_t& f, const Point& q, P p) {
             Point back = q;
             back[p.k] -= p.v;
             return fedoracle::inFed(f, back);
         }},
        {"swapClocks", 3, [](fed_t& f, P p) { f.swapClocks(p.i, p.j); },
         [](const fed_t& f, const Point& q, P p) {
             Point swapped = q;
             std::swap(swapped[p.i], swapped[p.j]);
             return fedoracle::inFed(f, swapped);
         }},
        {"constrain", 2,
         [](fed_t& f, P p) {
             // constrain's return value must report whether the result is non-empty.
             bool nonEmpty = f.constrain(p.c[0].i, p.c[0].j, p.c[0].bound);
             EXPECT_EQ(nonEmpty, !f.isEmpty());
         },
         [](const fed_t& f, const Point& q, P p) { return fedoracle::inFed(f, q) && satisfies(q, p.c[0]); }},
        {"constrainClock", 2,
         [](fed_t& f, P p) {
             bool nonEmpty = f.constrainClock(p.k, p.v);
             EXPECT_EQ(nonEmpty, !f.isEmpty());
         },
         [](const fed_t& f, const Point& q, P p) { return fedoracle::inFed(f, q) && q[p.k] == p.v; }},
        {"constrainN", 2,
         [](fed_t& f, P p) {
             bool nonEmpty = f.constrainN(p.c, 2);
             EXPECT_EQ(nonEmpty, !f.isEmpty());
         },
         [](const fed_t& f, const Point& q, P p) {
             return fedoracle::inFed(f, q) && satisfies(q, p.c[0]) && satisfies(q, p.c[1]);
         }},
        {"constrainNIndexed", 2,
         [](fed_t& f, P p) {
             // The table maps the constraints' clocks in reverse order onto the rows.
             cindex_t n = f.getDimension();
             std::vector<cindex_t> table(n);
             table[0] = 0;
             // Clock c goes to row n - c and the reference clock stays 0; for n = 4, clocks 1, 2,
             // 3 map to rows 3, 2, 1. The oracle applies the same map through row.
             for (cindex_t c = 1; c < n; ++c) table[c] = n - c;
             std::vector<dbm::ClockConstraint> list(p.c, p.c + 2);
             bool nonEmpty = f.constrainNIndexed(table.data(), list);
             EXPECT_EQ(nonEmpty, !f.isEmpty());
         },
         [](const fed_t& f, const Point& q, P p) {
             cindex_t n = f.getDimension();
             auto row = [n](cindex_t c) { return c == 0 ? 0 : n - c; };
             for (const auto& c : p.c)
                 if (!satisfies(q, {row(c.i), row(c.j), c.bound})) return false;
             return fedoracle::inFed(f, q);
         }},
        {"zeroAllExcept", 2, [](fed_t& f, P p) { f.zeroAllExcept(p.k); },
         [](const fed_t& f, const Point& q, P p) {
             // Every clock but k must be 0 and q must lie in the input, so only clock k keeps its
             // value.
             for (cindex_t c = 1; c < q.size(); ++c)
                 if (c != p.k && q[c] != 0) return false;
             return fedoracle::inFed(f, q);
         }},
        {"weakenAll", 2, [](fed_t& f, P) { f.weakenAll(); },
         [](const fed_t& f, const Point& q, P) { return inWeakened(f, q); }},
    };
}

// Operations whose result is only bounded by the oracle: it holds every point of lower (the
// input when null) and no point outside upper (when given).
struct Widening
{
    const char* name;
    std::function<void(fed_t&, const Params&)> apply;
    std::function<bool(const fed_t& before, const Point& q)> upper;
    // A null lower means the result need only hold the input's own points.
    std::function<bool(const fed_t& before, const Point& q, const Params&)> lower = nullptr;
};

// Delays with a stopped clock leave the zones (the exact set needs sums of three clocks), so
// the zone operations over-approximate the exact set.
bool stoppedDelayReaches(const fed_t& f, const Point& q, const Params& p, int sign)
{
    // The stopped clock keeps its value while the others move. This exact set is only a lower
    // bound that the zone result must include.
    return fedoracle::existsAlongFed(f, q, delayDirection(f.getDimension(), sign, p.k), false);
}

std::vector<Widening> widenings()
{
    // bigMax is above every generated constant, so extrapolation may not change the set, and inFed
    // serves as its upper bound. smallMax forces real widening. Four entries cover every dimension
    // tested.
    static const int32_t bigMax[4] = {0, 9, 9, 9};
    static const int32_t smallMax[4] = {0, 1, 2, 1};
    static const int32_t lower[4] = {0, 2, 1, dbm::noClockBound};
    static const int32_t upper[4] = {0, 1, dbm::noClockBound, 2};
    return {
        {"weakenRow", [](fed_t& f, const Params& p) { f.weakenRow(p.k); }, inWeakened},
        {"weakenColumn", [](fed_t& f, const Params& p) { f.weakenColumn(p.k); }, inWeakened},
        {"extrapolateMaxBounds", [](fed_t& f, const Params&) { f.extrapolateMaxBounds(smallMax); }, nullptr},
        {"extrapolateDiagonalMaxBounds",
         [](fed_t& f, const Params&) { f.extrapolateDiagonalMaxBounds(smallMax); }, nullptr},
        {"extrapolateLUBounds", [](fed_t& f, const Params&) { f.extrapolateLUBounds(lower, upper); },
         nullptr},
        {"extrapolateDiagonalLUBounds",
         [](fed_t& f, const Params&) { f.extrapolateDiagonalLUBounds(lower, upper); }, nullptr},
        {"extrapolation above every constant",
         [](fed_t& f, const Params&) { f.extrapolateMaxBounds(bigMax); }, fedoracle::inFed},
        {"convexHull", [](fed_t& f, const Params&) { f.convexHull(); }, nullptr},
        {"enlargeWeakBounds", [](fed_t& f, const Params&) { f.enlargeWeakBounds(); }, nullptr},
        {"upStop",
         [](fed_t& f, const Params& p) {
             // Bit k of the mask marks clock k as stopped.
             uint32_t stopped = 1u << p.k;
             f.upStop(&stopped);
         },
         nullptr,
         [](const fed_t& f, const Point& q, const Params& p) { return stoppedDelayReaches(f, q, p, -1); }},
        {"downStop",
         [](fed_t& f, const Params& p) {
             uint32_t stopped = 1u << p.k;
             f.downStop(&stopped);
         },
         nullptr,
         [](const fed_t& f, const Point& q, const Params& p) { return stoppedDelayReaches(f, q, p, 1); }},
    };
}

Params randomParams(fedoracle::ZoneGenerator& gen, cindex_t n)
{
    // Value-initialised, so the fields randomParams does not set are zero.
    Params p{};
    p.k = cindex_t(gen.integer(1, int(n) - 1));
    p.i = p.k;
    p.j = n > 2 ? cindex_t(gen.integer(1, int(n) - 1)) : 0;
    while (n > 2 && p.j == p.i) p.j = cindex_t(gen.integer(1, int(n) - 1));
    p.v = gen.integer(0, maxConst);
    p.c[0] = gen.constraint();
    p.c[1] = gen.constraint();
    return p;
}

// The zones of f are closed and non-empty and its count matches its list.
void expectSound(const fed_t& f)
{
    // The ASSERTs here only return from this helper, so callers check HasFailure afterwards.
    size_t count = 0;
    for (const dbm::dbm_t& z : f) {
        ++count;
        ASSERT_FALSE(z.isEmpty());
        ASSERT_EQ(z.getDimension(), f.getDimension());
        ASSERT_TRUE(dbm_isClosed(z.getMatrix(), z.getDimension()));
        ASSERT_FALSE(dbm_isEmpty(z.getMatrix(), z.getDimension()));
    }
    ASSERT_EQ(count, f.size());
}

// A finer step is used for up to two clocks and a coarser one for three, which keeps the grid
// small.
std::vector<Point> samplePoints(cindex_t n) { return fedoracle::grid(n, maxConst + 2, n <= 3 ? 0.25 : 0.5); }

// One round on a random federation of one to three zones: apply runs on a second handle
// sharing it, which must leave the first one unchanged and give a sound result.
struct Round
{
    fed_t original, result;
    Params p;
};

Round runRound(fedoracle::ZoneGenerator& gen, cindex_t n, int round,
               const std::function<void(fed_t&, const Params&)>& apply)
{
    // The zone count cycles 1, 2, 3 with the round.
    fed_t original = gen.fed(size_t(1 + round % 3));
    Params p = randomParams(gen, n);
    auto before = fedoracle::snapshot(original);
    // result starts as a second handle on original's body, so the snapshot check shows that apply
    // left the sharer unchanged.
    fed_t result = original;
    apply(result, p);
    EXPECT_EQ(fedoracle::snapshot(original), before) << "a sharer was changed";
    expectSound(result);
    return {original, result, p};
}

}  // namespace

TEST(FedTransformOracle, EveryTransformMatchesThePointSemantics)
{
    for (const Transform& t : transforms()) {
        // Each transform runs from its smallest dimension up to 4.
        for (cindex_t n = std::max<cindex_t>(2, t.minDim); n <= 4; ++n) {
            if (n == 4 && (std::string(t.name) == "freeAllUpper" || std::string(t.name) == "freeAllLower"))
                continue;  // the nested search is exact for two clocks at most
            SCOPED_TRACE(std::string(t.name) + " dim " + std::to_string(n));
            fedoracle::ZoneGenerator gen(n, maxConst, 1000 + n);
            auto points = samplePoints(n);
            for (int round = 0; round < rounds; ++round) {
                Round r = runRound(gen, n, round, t.apply);
                // Stops this test once runRound reported a failure, so the point loop never runs
                // on an unsound result.
                ASSERT_FALSE(HasFailure());
                for (const Point& q : points)
                    ASSERT_EQ(fedoracle::inFed(r.result, q), t.contains(r.original, q, r.p))
                        << "round " << round << " at (" << q[1] << (n > 2 ? ", " + std::to_string(q[2]) : "")
                        << ")";
            }
        }
    }
}

TEST(FedTransformOracle, WideningsContainTheirInput)
{
    for (const Widening& w : widenings()) {
        for (cindex_t n = 2; n <= 4; ++n) {
            SCOPED_TRACE(std::string(w.name) + " dim " + std::to_string(n));
            fedoracle::ZoneGenerator gen(n, maxConst, 2000 + n);
            auto points = samplePoints(n);
            for (int round = 0; round < rounds; ++round) {
                Round r = runRound(gen, n, round, w.apply);
                ASSERT_FALSE(HasFailure());
                for (const Point& q : points) {
                    bool inResult = fedoracle::inFed(r.result, q);
                    bool required = w.lower ? w.lower(r.original, q, r.p) : fedoracle::inFed(r.original, q);
                    // Every required point must be in the result, and with an upper oracle no
                    // result point may lie outside it.
                    ASSERT_TRUE(!required || inResult);
                    ASSERT_TRUE(!inResult || !w.upper || w.upper(r.original, q));
                }
            }
        }
    }
}

TEST(FedTransformOracle, SizesOfHullAndEnlargement)
{
    fedoracle::ZoneGenerator gen(3, maxConst, 7);
    for (size_t k = 1; k <= 3; ++k) {
        fed_t f = gen.fed(k);
        fed_t hull = f, enlarged = f;
        hull.convexHull();
        enlarged.enlargeWeakBounds();
        // The hull always has one zone, while enlargeWeakBounds here yields two zones for each
        // input zone.
        EXPECT_EQ(hull.size(), 1u);
        EXPECT_EQ(enlarged.size(), 2 * k);
    }
}

// Remapping drops a clock (existential) and adds a free one.
TEST(FedTransformOracle, RemapAndResizeMatchProjection)
{
    fedoracle::ZoneGenerator gen(3, maxConst, 99);
    auto points = samplePoints(3);
    for (int round = 0; round < rounds; ++round) {
        fed_t original = gen.fed(size_t(1 + round % 3));
        fed_t remapped = original, resized = original;
        const int32_t table[3] = {0, 2, -1};  // new x1 = old x2, new x2 free, old x1 dropped
        remapped.remapClocks(table, 3);
        uint32_t oldBits = 0x7, newBits = 0xd;
        cindex_t index[32] = {};
        // resizeClocks must give the same set as remapClocks, so both are checked against one
        // expectation.
        resized.resizeClocks(&oldBits, &newBits, 1, index);
        expectSound(remapped);
        expectSound(resized);
        for (const Point& q : points) {
            // Old x2 takes the new x1's value while old x1 is searched over every value. The new
            // x2 plays no part, being free.
            Point old{0, 0, q[1]};
            bool expected = fedoracle::existsAlongFed(original, old, fedoracle::unitDirection(3, 1), true);
            ASSERT_EQ(fedoracle::inFed(remapped, q), expected);
            ASSERT_EQ(fedoracle::inFed(resized, q), expected);
        }
    }
}
