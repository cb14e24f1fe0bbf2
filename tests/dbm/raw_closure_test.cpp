// Closure, emptiness, closedness and validity of raw DBMs against the independent oracle.
#include "dbm/dbm.h"
#include "point_oracle.h"

#include <gtest/gtest.h>

namespace {

using oracle::Matrix;

// Largest dimension tried; index 0 of every matrix is the reference clock, so dimension 5 means
// four real clocks.
constexpr cindex_t maxDim = 5;

// Each random matrix is closed by dbm_close and by the oracle, both starting from the same input.
// The verdicts must agree, the closed matrices must agree, and on emptiness the mark in (0, 0)
// must be set.
TEST(RawClosure, CloseEqualsIndependentShortestPaths)
{
    oracle::Generator gen(101, 4);
    int empties = 0, total = 0;
    for (cindex_t dim = 1; dim <= maxDim; ++dim)
        for (int round = 0; round < 300; ++round) {
            const Matrix input = gen.matrix(dim);
            Matrix expected = input;
            // The oracle closes its own copy in place and returns false when the matrix has no
            // valuation; actual is still the untouched input here.
            const bool nonEmpty = oracle::close(expected, dim);
            Matrix actual = input;
            ASSERT_EQ(dbm_close(actual.data(), dim), nonEmpty) << oracle::toString(input.data(), dim);
            ++total;
            if (nonEmpty) {
                ASSERT_EQ(actual, expected) << oracle::toString(input.data(), dim);
                ASSERT_TRUE(dbm_isClosed(actual.data(), dim));
            } else {
                ++empties;
                // An empty result is checked only for the -1 in entry (0, 0) and by dbm_isEmpty;
                // its other entries are not compared.
                ASSERT_EQ(actual[0], -1) << "empty mark";
                ASSERT_TRUE(dbm_isEmpty(actual.data(), dim));
            }
        }
    // Both outcomes must be well represented for the comparison to mean anything.
    EXPECT_GT(empties, total / 10);
    // With 5 dimensions of 300 rounds, total is 1500, so more than 150 and fewer than 1350 inputs
    // must come out empty.
    EXPECT_LT(empties, total * 9 / 10);
}

// Closing one pivot at a time over every clock, and closing with a mask holding every clock, must
// both give what dbm_close gives.
TEST(RawClosure, PivotClosuresOverEveryClockEqualFullClosure)
{
    oracle::Generator gen(102, 4);
    for (cindex_t dim = 2; dim <= maxDim; ++dim)
        for (int round = 0; round < 200; ++round) {
            const Matrix input = gen.matrix(dim);
            Matrix full = input, onePivotAtATime = input, allPivots = input;
            const bool nonEmpty = dbm_close(full.data(), dim);
            bool pivotResult = true;
            // The loop stops at the first pivot that reports emptiness, so on an empty input only
            // the mark in (0, 0) is compared below.
            for (cindex_t k = 0; k < dim && pivotResult; ++k)
                pivotResult = dbm_closePivot(onePivotAtATime.data(), dim, k);
            // One bit per clock, reference included: dim 3 gives 0b111.
            const uint32_t every = (1u << dim) - 1;
            const bool pivotsResult = dbm_closePivots(allPivots.data(), dim, &every);
            ASSERT_EQ(pivotResult, nonEmpty);
            ASSERT_EQ(pivotsResult, nonEmpty);
            if (nonEmpty) {
                ASSERT_EQ(onePivotAtATime, full);
                ASSERT_EQ(allPivots, full);
            } else {
                ASSERT_EQ(onePivotAtATime[0], -1);
                // For the mask form only emptiness is demanded, because it can leave (0, 0)
                // unmarked, as the last test of this file shows.
                ASSERT_TRUE(dbm_isEmpty(allPivots.data(), dim));
            }
        }
}

// dbm_isClosed must hold exactly when the oracle's closure leaves the matrix as it was.
// dbm_isValid must hold when, in addition, no clock can be negative.
TEST(RawClosure, IsClosedExactlyWhenClosureChangesNothing)
{
    oracle::Generator gen(103, 3);
    int closedSeen = 0;
    for (cindex_t dim = 1; dim <= maxDim; ++dim)
        for (int round = 0; round < 300; ++round) {
            // Half of the inputs come straight from closed zones, with one entry nudged.
            Matrix m = round % 2 ? gen.matrix(dim) : gen.zone(dim);
            // m[dim] is entry (1, 0), the upper bound of x_1. Every fourth round, all of them
            // drawn from gen.zone, gets a random bound there, which often breaks closedness.
            if (round % 4 == 0 && dim > 1) m[dim] = gen.bound();
            Matrix closed = m;
            // Empty matrices are skipped, so both predicates are only compared on non-empty ones.
            if (!oracle::close(closed, dim)) continue;
            const bool expected = closed == m;
            closedSeen += expected;
            ASSERT_EQ(dbm_isClosed(m.data(), dim), expected) << oracle::toString(m.data(), dim);
            bool clocksNonNegative = true;
            // Row 0 holds bounds on x_0 - x_j, minus the lower bound of x_j, so an entry at most
            // <= 0 means x_j >= 0 is implied. For j = 0 it is the diagonal (0, 0).
            for (cindex_t j = 0; j < dim; ++j) clocksNonNegative &= m[j] <= dbm::rawLessEqualZero;
            ASSERT_EQ(dbm_isValid(m.data(), dim), expected && clocksNonNegative)
                << oracle::toString(m.data(), dim);
        }
    // Keeps the closed case well represented among the up to 1500 matrices.
    EXPECT_GT(closedSeen, 100);
}

TEST(RawClosure, InitialZone)
{
    for (cindex_t dim = 1; dim <= maxDim; ++dim) {
        // Filled with 12345 first, so any entry dbm_setInit leaves unwritten makes the comparison
        // fail.
        Matrix m(dim * dim, 12345);
        dbm_setInit(m.data(), dim);
        EXPECT_EQ(m, oracle::initial(dim));
        EXPECT_TRUE(dbm_isInit(m.data(), dim));
        EXPECT_TRUE(dbm_isValid(m.data(), dim));
        EXPECT_TRUE(dbm_isDiagonalTight(m.data(), dim));
        EXPECT_FALSE(dbm_isEmpty(m.data(), dim));
        if (dim > 1) {
            // Index dim*dim - 2 is entry (dim-1, dim-2): (1, 0) for dim 2, (2, 1) for dim 3.
            // Bounding it by <= 3 leaves the initial zone.
            m[dim * dim - 2] = dbm::rawWeak(3);
            EXPECT_FALSE(dbm_isInit(m.data(), dim));
        }
    }
}

TEST(RawClosure, EmptinessAndValidityTests)
{
    Matrix m = oracle::initial(3);
    m[2 * 3 + 2] = dbm::rawLessZero;  // only D[2][2] is negative
    EXPECT_TRUE(dbm_isEmpty(m.data(), 3));
    // A diagonal below zero still counts as tight, and dbm_isEmpty finds it although (0, 0) is
    // fine.
    EXPECT_TRUE(dbm_isDiagonalTight(m.data(), 3));

    m = oracle::initial(3);
    m[1 * 3 + 1] = dbm::rawWeak(1);
    // A diagonal looser than <= 0 is not tight, yet no valuation is lost, so the matrix is not
    // empty.
    EXPECT_FALSE(dbm_isDiagonalTight(m.data(), 3));
    EXPECT_FALSE(dbm_isEmpty(m.data(), 3));

    // A negative clock (x_1 <= -1) is closed and non-empty as a matrix, but not valid.
    m = oracle::initial(2);
    // Entry (0, 1) gives x_1 >= -2 and entry (1, 0) gives x_1 <= -1. These are consistent, so
    // closure succeeds, but x_1 lies below zero.
    m[1] = dbm::rawWeak(2);
    m[2] = dbm::rawWeak(-1);
    ASSERT_TRUE(oracle::close(m, 2));
    EXPECT_TRUE(dbm_isClosed(m.data(), 2));
    EXPECT_FALSE(dbm_isValid(m.data(), 2));
}

TEST(RawClosure, ClosePivotsLeavesTheNegativeEntryUnmarked)
{
    // x_1 - x_2 <= -1 and x_2 - x_1 <= 0: the cycle shows on a diagonal entry other than (0, 0).
    Matrix m = oracle::initial(3);
    m[1 * 3 + 2] = dbm::rawWeak(-1);
    m[2 * 3 + 1] = dbm::rawWeak(0);
    // The mask names clocks 1 and 2 and leaves out the reference. Pivoting finds the cycle x_1 ->
    // x_2 -> x_1 of weight -1 but does not write the mark into (0, 0).
    const uint32_t pivots = 0b110;
    EXPECT_FALSE(dbm_closePivots(m.data(), 3, &pivots));
    EXPECT_EQ(m[0], dbm::rawLessEqualZero);
    // dbm_isEmpty still finds a negative diagonal entry away from (0, 0).
    EXPECT_TRUE(dbm_isEmpty(m.data(), 3));
}

}  // namespace
