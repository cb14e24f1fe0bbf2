// Delay, inverse delay, freeing, assignments and swaps give exactly the image of the zone's
// point set; the weakenings give the closure of the weakened entries.
#include "dbm/dbm.h"
#include "point_oracle.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

using oracle::Matrix;
using oracle::Point;

// Dimensions are counted with the reference clock, so the parameterised test covers two to five
// columns. grids is indexed directly by dim and needs maxDim + 1 entries.
constexpr cindex_t maxDim = 5;
constexpr int maxConstant = 3;

// Which clocks a random transform works on, and the constant it uses.
struct Args
{
    // Both clocks are drawn between 1 and dim - 1, so neither is the reference clock. They may be
    // equal, and copyClock and assignSum handle that case separately.
    cindex_t k, other;
    // The draw is 0 to 2. updateValue assigns it as it is, while shiftClock and assignSum use
    // value - 1, so their offsets run from -1 to 1.
    int32_t value;
    // Bit k set marks clock k as stopped, the same bit everyClock reads.
    uint32_t stopped;
};

// One transform: how to apply it, and whether a point lies in the image of a zone. With stopped
// clocks the image need not be a zone (x2 stopped and x2 - x3 == 1 delay to x3 - x2 - x1 <= -1
// with x1 >= 0), so those results only have to hold the whole image.
struct Transform
{
    // Printed by PrintTo and used as the gtest case name.
    const char* name;
    // Changes the matrix in place; it receives a copy of the zone, so inImage can still see the
    // original.
    std::function<void(Matrix&, cindex_t, const Args&)> apply;
    // Judges a grid point against the untransformed zone, never against the result.
    std::function<bool(const Matrix&, cindex_t, const Args&, const Point&)> inImage;
    // When false, the test only asks that every image point on the grid lies in the result. Extra
    // result points are allowed.
    bool exact = true;
};

// Direction vectors for the oracle's line test.
std::vector<int> everyClock(cindex_t dim, int rate, uint32_t stopped = 0)
{
    // Starting from all zeros keeps the reference clock, index 0, fixed on every line.
    std::vector<int> direction(dim, 0);
    // For example dim 3, rate -1 and stopped 0b100 give {0, -1, 0}: clock 2 stays put while clock
    // 1 runs backwards.
    for (cindex_t k = 1; k < dim; ++k) direction[k] = (stopped >> k) & 1 ? 0 : rate;
    return direction;
}

// A line that moves clock k alone, at the given rate.
std::vector<int> oneClock(cindex_t dim, cindex_t k, int rate)
{
    std::vector<int> direction(dim, 0);
    direction[k] = rate;
    return direction;
}

// True when some value of clock k puts p (otherwise unchanged) into the zone.
bool someValueOf(const Matrix& z, cindex_t dim, cindex_t k, Point p)
{
    // Clock values are never negative, so starting k at 0 and walking up along k covers every
    // value it could have had.
    p[k] = 0;
    return oracle::reachesAlongLine(z.data(), dim, p, oneClock(dim, k, 1));
}

// Each entry pairs a raw operation with a predicate for its exact image. Only upStop and downStop
// set exact to false.
const Transform transforms[] = {
    {"up", [](Matrix& m, cindex_t dim, const Args&) { dbm_up(m.data(), dim); },
     [](const Matrix& z, cindex_t dim, const Args&, const Point& p) {
         // p lies in the delayed zone when walking every clock backwards from p meets the zone.
         return oracle::reachesAlongLine(z.data(), dim, p, everyClock(dim, -1));
     }},
    {"down", [](Matrix& m, cindex_t dim, const Args&) { dbm_down(m.data(), dim, 1); },
     [](const Matrix& z, cindex_t dim, const Args&, const Point& p) {
         // For the past it is the other way: walking every clock forwards from p must meet the
         // zone.
         return oracle::reachesAlongLine(z.data(), dim, p, everyClock(dim, 1));
     }},
    {"upStop", [](Matrix& m, cindex_t dim, const Args& a) { dbm_upStop(m.data(), dim, &a.stopped); },
     [](const Matrix& z, cindex_t dim, const Args& a, const Point& p) {
         // Stopped clocks have rate 0 on the line, so they keep the value p gives them.
         return oracle::reachesAlongLine(z.data(), dim, p, everyClock(dim, -1, a.stopped));
     },
     false},
    {"downStop", [](Matrix& m, cindex_t dim, const Args& a) { dbm_downStop(m.data(), dim, &a.stopped); },
     [](const Matrix& z, cindex_t dim, const Args& a, const Point& p) {
         return oracle::reachesAlongLine(z.data(), dim, p, everyClock(dim, 1, a.stopped));
     },
     false},
    {"freeClock", [](Matrix& m, cindex_t dim, const Args& a) { dbm_freeClock(m.data(), dim, a.k); },
     [](const Matrix& z, cindex_t dim, const Args& a, const Point& p) {
         // Freeing k forgets its value, so any value of k that fits the zone will do.
         return someValueOf(z, dim, a.k, p);
     }},
    {"freeUpper", [](Matrix& m, cindex_t dim, const Args& a) { dbm_freeUpper(m.data(), dim, a.k); },
     [](const Matrix& z, cindex_t dim, const Args& a, const Point& p) {
         // With the upper bound of k dropped, p qualifies when lowering k alone reaches the zone.
         return oracle::reachesAlongLine(z.data(), dim, p, oneClock(dim, a.k, -1));
     }},
    {"freeLower", [](Matrix& m, cindex_t dim, const Args& a) { dbm_freeLower(m.data(), dim, a.k); },
     [](const Matrix& z, cindex_t dim, const Args& a, const Point& p) {
         // With the lower bound dropped, raising k alone must reach the zone.
         return oracle::reachesAlongLine(z.data(), dim, p, oneClock(dim, a.k, 1));
     }},
    {"updateValue",
     [](Matrix& m, cindex_t dim, const Args& a) { dbm_updateValue(m.data(), dim, a.k, a.value); },
     [](const Matrix& z, cindex_t dim, const Args& a, const Point& p) {
         // Grid coordinates are in units of oracle::scale, so the assigned constant is scaled
         // before comparing. The old value of k is arbitrary.
         return p[a.k] == a.value * oracle::scale && someValueOf(z, dim, a.k, p);
     }},
    {"copyClock", [](Matrix& m, cindex_t dim, const Args& a) { dbm_copyClock(m.data(), dim, a.k, a.other); },
     [](const Matrix& z, cindex_t dim, const Args& a, const Point& p) {
         // Here someValueOf would reset the source clock together with the target, so a self-copy
         // is checked as the identity it is.
         if (a.k == a.other) return oracle::contains(z.data(), dim, p);
         // After x_k := x_other the two coordinates match, and the old x_k could have been
         // anything.
         return p[a.k] == p[a.other] && someValueOf(z, dim, a.k, p);
     }},
    {"shiftClock",
     [](Matrix& m, cindex_t dim, const Args& a) { dbm_shiftClock(m.data(), dim, a.k, a.value - 1); },
     [](const Matrix& z, cindex_t dim, const Args& a, Point p) {
         // The shift is undone on p. For example value 2 shifts by +1, so p[k] = 3 * scale maps
         // back to 2 * scale, which must lie in the zone.
         p[a.k] -= (a.value - 1) * oracle::scale;
         return oracle::contains(z.data(), dim, p);
     }},
    {"assignSum",
     [](Matrix& m, cindex_t dim, const Args& a) { dbm_assignSum(m.data(), dim, a.k, a.other, a.value - 1); },
     [](const Matrix& z, cindex_t dim, const Args& a, Point p) {
         const int64_t shift = (a.value - 1) * oracle::scale;
         // x_k := x_k + c is a shift, and it needs the inverse check for the same reason as in
         // copyClock.
         if (a.k == a.other) {
             p[a.k] -= shift;
             return oracle::contains(z.data(), dim, p);
         }
         // Otherwise x_k is the other clock plus the offset, and its old value is free.
         return p[a.k] == p[a.other] + shift && someValueOf(z, dim, a.k, p);
     }},
    {"swapClocks",
     [](Matrix& m, cindex_t dim, const Args& a) { dbm_swapClocks(m.data(), dim, a.k, a.other); },
     [](const Matrix& z, cindex_t dim, const Args& a, Point p) {
         // A swap is its own inverse, so swapping p back gives its preimage.
         std::swap(p[a.k], p[a.other]);
         return oracle::contains(z.data(), dim, p);
     }},
};

// Names the transform in test output.
void PrintTo(const Transform& t, std::ostream* out) { *out << t.name; }

class RawTransforms : public testing::TestWithParam<Transform>
{};

TEST_P(RawTransforms, GiveExactlyTheImageOfThePointSet)
{
    const Transform& t = GetParam();
    oracle::Generator gen(301, maxConstant);
    // The shifts reach one unit beyond the zones' constants.
    static const std::vector<Point> grids[maxDim + 1] = {{},
                                                         oracle::halfGrid(1, 0),
                                                         oracle::halfGrid(2, maxConstant + 2),
                                                         oracle::halfGrid(3, maxConstant + 2),
                                                         oracle::halfGrid(4, maxConstant + 2),
                                                         oracle::halfGrid(5, maxConstant + 1)};
    for (cindex_t dim = 2; dim <= maxDim; ++dim) {
        const int rounds = dim == maxDim ? 15 : 60;
        for (int round = 0; round < rounds; ++round) {
            const Matrix zone = gen.zone(dim);
            // top is the highest clock index for this dimension.
            const int top = static_cast<int>(dim) - 1;
            const Args args{static_cast<cindex_t>(gen.uniform(1, top)),
                            static_cast<cindex_t>(gen.uniform(1, top)), gen.uniform(0, 2),
                            static_cast<uint32_t>(gen.uniform(0, 1 << dim)) & ~1u};
            Matrix result = zone;
            t.apply(result, dim, args);
            // Closing a copy and comparing it with the result checks that the operation leaves the
            // matrix already closed. close returning false would mean the result is empty.
            Matrix closed = result;
            ASSERT_TRUE(oracle::close(closed, dim));
            ASSERT_EQ(result, closed) << "not closed:\n" << oracle::toString(zone.data(), dim);
            // For exact transforms the two predicates must agree on every grid point. For inexact
            // ones the first is constant false and the second is true only for image points
            // missing from the result, so only those are reported.
            const Point* wrong = oracle::firstDisagreement(
                grids[dim],
                [&](const Point& p) { return t.exact && oracle::contains(result.data(), dim, p); },
                [&](const Point& p) {
                    const bool image = t.inImage(zone, dim, args, p);
                    return t.exact ? image : image && !oracle::contains(result.data(), dim, p);
                });
            // On failure the message prints the offending point, the drawn arguments and the input
            // zone.
            ASSERT_EQ(wrong, nullptr)
                << oracle::toString(*wrong) << " k=" << args.k << " other=" << args.other
                << " value=" << args.value << " stopped=" << args.stopped << '\n'
                << oracle::toString(zone.data(), dim);
        }
    }
}

// Every case of the transforms table runs, named after its name field.
INSTANTIATE_TEST_SUITE_P(All, RawTransforms, testing::ValuesIn(transforms),
                         [](const testing::TestParamInfo<Transform>& info) {
                             return std::string(info.param.name);
                         });

// x1 running, x2 stopped, x1 == x2 in [0, 5]: going back moves x1 down to 0 while x2 stays.
TEST(RawDelay, DownStopRelaxesRunningClocksAlreadyAtZero)
{
    Matrix m = oracle::initial(3);
    // Row-major entry (i, j) bounds x_i - x_j, so these say x1 == x2 and x2 <= 5.
    const dbm::ClockConstraint cs[] = {
        {1, 2, dbm::rawWeak(0)}, {2, 1, dbm::rawWeak(0)}, {2, 0, dbm::rawWeak(5)}};
    ASSERT_TRUE(dbm_constrainN(m.data(), 3, cs, 3));
    // Only bit 2 is set, so x2 is the stopped clock.
    const uint32_t stopped = 1u << 2;
    dbm_downStop(m.data(), 3, &stopped);
    Matrix expected = oracle::initial(3);
    // After going back x1 ranges over [0, x2]. The bound on x2 - x1 disappears and only x1 <= x2
    // is left between the two clocks.
    expected[1 * 3 + 2] = dbm::rawWeak(0);  // x1 <= x2
    expected[2 * 3 + 0] = dbm::rawWeak(5);  // x2 <= 5
    // The expected matrix is closed first so it compares with the canonical result entry by entry.
    ASSERT_TRUE(oracle::close(expected, 3));
    EXPECT_EQ(m, expected) << oracle::toString(m.data(), 3);
}

TEST(RawDelay, StopVariantsWithoutStoppedClocksEqualPlainDelay)
{
    oracle::Generator gen(302, maxConstant);
    // A one-word mask with no bit set, passed by pointer as the stop variants take it.
    const uint32_t none[1] = {0};
    // This starts at dim 1, so the reference-only matrix is covered too.
    for (cindex_t dim = 1; dim <= maxDim; ++dim)
        for (int round = 0; round < 50; ++round) {
            const Matrix zone = gen.zone(dim);
            Matrix up = zone, upStop = zone, down = zone, downStop = zone;
            dbm_up(up.data(), dim);
            dbm_upStop(upStop.data(), dim, none);
            dbm_down(down.data(), dim, 1);
            dbm_downStop(downStop.data(), dim, none);
            ASSERT_EQ(up, upStop);
            ASSERT_EQ(down, downStop);
        }
}

TEST(RawDelay, EdgeCases)
{
    // A matrix holding only the reference clock has nothing to delay and must come out unchanged.
    Matrix one = {dbm::rawLessEqualZero};
    dbm_up(one.data(), 1);
    EXPECT_EQ(one, Matrix{dbm::rawLessEqualZero});

    Matrix m = oracle::initial(2);
    ASSERT_TRUE(dbm_constrainClock(m.data(), 2, 1, 3));
    dbm_up(m.data(), 2);
    // In row-major order entry (0, 1) now holds the lower bound x1 >= 3, and entry (1, 0) has no
    // bound.
    EXPECT_EQ(m, (Matrix{1, -5, dbm::rawInfinity, 1})) << "x1 == 3 delays to x1 >= 3";
    dbm_down(m.data(), 2, 1);
    EXPECT_EQ(m, oracle::initial(2)) << "x1 >= 3 goes back to x1 >= 0";

    // A first clock above 1 leaves the clocks before it alone.
    Matrix n = oracle::initial(3);
    // With x1 == 2 and x2 == 2, going back from first clock 2 should relax only x2.
    ASSERT_TRUE(dbm_constrainClock(n.data(), 3, 1, 2));
    ASSERT_TRUE(dbm_constrainClock(n.data(), 3, 2, 2));
    const Matrix before = n;
    dbm_down(n.data(), 3, 2);
    // Entry (0, 1) is the lower bound of x1, which is outside the clocks moved.
    EXPECT_EQ(n[1], before[1]);
    // The lower bound of x2 falls back to x2 >= 0.
    EXPECT_EQ(n[2], dbm::rawLessEqualZero);
}

TEST(RawFree, AllAtOnceEqualsOneClockAfterAnother)
{
    oracle::Generator gen(303, maxConstant);
    for (cindex_t dim = 1; dim <= maxDim; ++dim)
        for (int round = 0; round < 50; ++round) {
            const Matrix zone = gen.zone(dim);
            Matrix allUpper = zone, allLower = zone, eachUpper = zone, eachLower = zone;
            dbm_freeAllUpper(allUpper.data(), dim);
            dbm_freeAllLower(allLower.data(), dim);
            // The same frees applied one clock at a time must give exactly the result of the
            // all-clocks functions.
            for (cindex_t k = 1; k < dim; ++k) {
                dbm_freeUpper(eachUpper.data(), dim, k);
                dbm_freeLower(eachLower.data(), dim, k);
            }
            ASSERT_EQ(allUpper, eachUpper);
            ASSERT_EQ(allLower, eachLower);
            EXPECT_TRUE(dbm_isAllUpperFree(allUpper.data(), dim));
            // A result of 0 means no lower bound was found.
            EXPECT_EQ(dbm_checkAllLowerFree(allLower.data(), dim), 0u);
        }
}

TEST(RawFree, FreeTestsFindTheFirstBound)
{
    // The initial matrix has no upper bounds and zero lower bounds, so both tests must report
    // free.
    Matrix m = oracle::initial(3);
    EXPECT_TRUE(dbm_isAllUpperFree(m.data(), 3));
    EXPECT_EQ(dbm_checkAllLowerFree(m.data(), 3), 0u);
    m[2] = dbm::rawWeak(-1);  // x_2 >= 1: first difference at (0, 2)
    EXPECT_EQ(dbm_checkAllLowerFree(m.data(), 3), 2u << 16);
    // Entry (2, 1) now bounds x2 - x1 <= 4, a finite upper bound on a difference.
    m[2 * 3 + 1] = dbm::rawWeak(4);
    EXPECT_FALSE(dbm_isAllUpperFree(m.data(), 3));
    Matrix marked = oracle::initial(3);
    // A diagonal of -1 also makes the upper-free test fail.
    marked[0] = -1;
    EXPECT_FALSE(dbm_isAllUpperFree(marked.data(), 3));
}

TEST(RawUpdate, EdgeCases)
{
    Matrix m = oracle::initial(3);
    dbm_updateValue(m.data(), 3, 1, 0);
    // x1 := 0 on the initial zone gives x1 == 0 in row 1 and column 1, and x1 - x2 <= 0. x2 keeps
    // no upper bound, and x2 - x1 has none either.
    EXPECT_EQ(m, (Matrix{1, 1, 1, 1, 1, 1, dbm::rawInfinity, dbm::rawInfinity, 1}));

    oracle::Generator gen(304, maxConstant);
    for (int round = 0; round < 50; ++round) {
        const Matrix zone = gen.zone(4);
        Matrix a = zone, b = zone;
        dbm_shiftClock(a.data(), 4, 2, 0);
        EXPECT_EQ(a, zone) << "shift by 0";
        // a still equals zone here, so both sides start from the same matrix.
        dbm_assignSum(a.data(), 4, 1, 3, 0);
        dbm_copyClock(b.data(), 4, 1, 3);
        EXPECT_EQ(a, b) << "x1 := x3 + 0 is a copy";
        // The comma operator resets both copies.
        a = zone, b = zone;
        dbm_assignSum(a.data(), 4, 2, 2, -2);
        dbm_shiftClock(b.data(), 4, 2, -2);
        EXPECT_EQ(a, b) << "x2 := x2 - 2 is a shift";
        a = zone;
        dbm_shiftClock(a.data(), 4, 3, 5);
        // A shift of 5 moves finite bounds but must neither create nor remove an infinity.
        for (size_t k = 0; k < a.size(); ++k)
            EXPECT_EQ(a[k] == dbm::rawInfinity, zone[k] == dbm::rawInfinity);
        a = zone;
        dbm_swapClocks(a.data(), 4, 1, 3);
        // Swapping the same pair again must restore the original exactly.
        dbm_swapClocks(a.data(), 4, 1, 3);
        EXPECT_EQ(a, zone) << "swapping twice";
    }
}

// The closure of zone with the strict finite entries selected by `pick` made non-strict.
Matrix closureOfWeakened(Matrix zone, cindex_t dim, const std::function<bool(cindex_t, cindex_t)>& pick)
{
    for (cindex_t i = 0; i < dim; ++i)
        for (cindex_t j = 0; j < dim; ++j) {
            raw_t& e = zone[i * dim + j];
            // Setting bit 0 turns a strict bound into the non-strict one with the same constant.
            // Weak entries are unchanged by it, and infinity is skipped so it stays infinite.
            if (pick(i, j) && e != dbm::rawInfinity) e |= 1;
        }
    // This is EXPECT rather than ASSERT because gtest's fatal assertions cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(oracle::close(zone, dim));
    return zone;
}

TEST(RawWeaken, EqualsTheClosureOfTheWeakenedEntries)
{
    oracle::Generator gen(305, maxConstant);
    for (cindex_t dim = 1; dim <= maxDim; ++dim)
        for (int round = 0; round < 100; ++round) {
            const Matrix zone = gen.zone(dim);
            // k may be 0 here, and row 0 holds the clocks' lower bounds. At dim 1 that is the only
            // choice.
            const cindex_t k = static_cast<cindex_t>(gen.uniform(0, static_cast<int>(dim) - 1));
            Matrix all = zone, row = zone, column = zone;
            dbm_weakenAll(all.data(), dim);
            dbm_weakenRow(row.data(), dim, k);
            dbm_weakenColumn(column.data(), dim, k);
            ASSERT_EQ(all, closureOfWeakened(zone, dim, [](cindex_t, cindex_t) { return true; }));
            ASSERT_EQ(row, closureOfWeakened(zone, dim, [k](cindex_t i, cindex_t) { return i == k; }));
            ASSERT_EQ(column, closureOfWeakened(zone, dim, [k](cindex_t, cindex_t j) { return j == k; }));
        }
}

TEST(RawWeaken, KeepsAPathThatStaysStrictAndTheEmptyMark)
{
    // x1 - x2 <= 1 and x2 < 2 give x1 < 3: weakening row 1 keeps x1 < 3, strict via x2 < 2,
    // which lies outside row 1; weakening row 2 makes x2 < 2 itself x2 <= 2.
    Matrix m = oracle::initial(3);
    const dbm::ClockConstraint cs[] = {{1, 2, dbm::rawWeak(1)}, {2, 0, dbm::rawStrict(2)}};
    ASSERT_TRUE(dbm_constrainN(m.data(), 3, cs, 2));
    // Closure has already derived the strict x1 < 3 from the two given constraints.
    ASSERT_EQ(m[1 * 3 + 0], dbm::rawStrict(3));
    dbm_weakenRow(m.data(), 3, 1);
    EXPECT_EQ(m[1 * 3 + 0], dbm::rawStrict(3));
    dbm_weakenRow(m.data(), 3, 2);
    EXPECT_EQ(m[2 * 3 + 0], dbm::rawWeak(2));
    // Closure only tightens entries, so the stored x1 < 3 survives even though x2 <= 2 now implies
    // only x1 <= 3.
    EXPECT_EQ(m[1 * 3 + 0], dbm::rawStrict(3));

    Matrix marked = oracle::initial(2);
    // Entry (0, 1) is the strict x1 > 0, which weakenAll should make x1 >= 0. The -1 diagonal must
    // be left as it is.
    marked[0] = -1;
    marked[1] = dbm::rawStrict(0);
    dbm_weakenAll(marked.data(), 2);
    EXPECT_EQ(marked[0], -1);
    EXPECT_EQ(marked[1], dbm::rawWeak(0));
}

}  // namespace
