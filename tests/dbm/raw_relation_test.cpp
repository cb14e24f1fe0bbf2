// Relations, inclusion, intersections, convex union, point membership and clock remapping
// agree with the oracle's point sets.
#include "dbm/dbm.h"
#include "point_oracle.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

using oracle::Matrix;
using oracle::Point;

constexpr cindex_t maxDim = 5;
constexpr int maxConstant = 3;

// A second zone that is often related to the first: a copy, a tightening, a loosening or an
// unrelated zone.
Matrix partner(oracle::Generator& gen, const Matrix& zone, cindex_t dim)
{
    Matrix other = gen.zone(dim);
    // Case 0 copies the zone and case 1 meets it with another zone. Case 2 takes the larger raw
    // entry of each pair, and the last case returns an unrelated zone.
    switch (gen.uniform(0, 3)) {
    case 0:
        return zone;
    case 1:
        other = oracle::meet(zone, other);
        break;
    case 2:
        for (size_t k = 0; k < zone.size(); ++k) other[k] = std::max(other[k], zone[k]);
        break;
    default:
        return other;
    }
    // A failed closure means the meet was empty; zone itself is then returned, so the partner is
    // never empty.
    return oracle::close(other, dim) ? other : zone;
}

// Grids are built once and shared by the tests below.
const std::vector<Point>& gridFor(cindex_t dim)
{
    static const std::vector<Point> grids[maxDim + 1] = {{},
                                                         oracle::halfGrid(1, 0),
                                                         oracle::halfGrid(2, maxConstant + 1),
                                                         oracle::halfGrid(3, maxConstant + 1),
                                                         oracle::halfGrid(4, maxConstant + 1),
                                                         oracle::halfGrid(5, maxConstant + 1)};
    return grids[dim];
}

TEST(RawRelation, RelationAndInclusionAgreeWithThePointSets)
{
    oracle::Generator gen(401, maxConstant);
    // Counts indexed by relation value: Different 0, Superset 1, Subset 2, Equal 3, as the name
    // test below shows.
    int seen[4] = {};
    for (cindex_t dim = 1; dim <= maxDim; ++dim)
        for (int round = 0; round < 200; ++round) {
            const Matrix a = gen.zone(dim);
            const Matrix b = partner(gen, a, dim);
            const bool aHoldsB = oracle::includes(a, b, dim);
            const bool bHoldsA = oracle::includes(b, a, dim);
            // Superset means a holds b and Subset means b holds a; both together give Equal.
            const int expected = (aHoldsB ? dbm::Superset : 0) | (bHoldsA ? dbm::Subset : 0);
            ++seen[expected];
            ASSERT_EQ(dbm_relation(a.data(), b.data(), dim), expected)
                << oracle::toString(a.data(), dim) << "against\n"
                << oracle::toString(b.data(), dim);
            // dbm_isSubsetEq(a, b) answers whether a lies in b.
            ASSERT_EQ(dbm_isSubsetEq(a.data(), b.data(), dim), bHoldsA);
            // No grid point may contradict the inclusion.
            const Point* outside = oracle::firstDisagreement(
                gridFor(dim), [](const Point&) { return false; },
                [&](const Point& p) {
                    return bHoldsA && oracle::contains(a.data(), dim, p) &&
                           !oracle::contains(b.data(), dim, p);
                });
            ASSERT_EQ(outside, nullptr);
        }
    // Each relation must appear more than 20 times in the 1000 rounds, so all four branches are
    // exercised.
    for (int relation = 0; relation < 4; ++relation)
        EXPECT_GT(seen[relation], 20) << dbm_relationName(relation);
}

TEST(RawRelation, IntersectionsAgreeWithThePointSets)
{
    oracle::Generator gen(402, maxConstant);
    int disjoint = 0, total = 0;
    for (cindex_t dim = 1; dim <= maxDim; ++dim)
        for (int round = 0; round < 200; ++round) {
            const Matrix a = gen.zone(dim);
            // Every third round uses a related partner; the other rounds use two independent
            // zones.
            const Matrix b = round % 3 ? gen.zone(dim) : partner(gen, a, dim);
            Matrix expected = oracle::meet(a, b);
            const bool meets = oracle::close(expected, dim);
            disjoint += !meets;
            ++total;
            ASSERT_EQ(dbm_intersects(a.data(), b.data(), dim), meets)
                << oracle::toString(a.data(), dim) << "against\n"
                << oracle::toString(b.data(), dim);
            Matrix result = a;
            // Works in place on a copy of a; b is only read.
            ASSERT_EQ(dbm_intersection(result.data(), b.data(), dim), meets);
            if (!meets) {
                ASSERT_TRUE(dbm_isEmpty(result.data(), dim));
                continue;
            }
            ASSERT_EQ(result, expected);
            const Point* wrong = oracle::firstDisagreement(
                gridFor(dim), [&](const Point& p) { return oracle::contains(result.data(), dim, p); },
                [&](const Point& p) {
                    return oracle::contains(a.data(), dim, p) && oracle::contains(b.data(), dim, p);
                });
            ASSERT_EQ(wrong, nullptr) << oracle::toString(*wrong);
        }
    // Over 1000 rounds, more than 50 and fewer than 900 pairs must be disjoint.
    EXPECT_GT(disjoint, total / 20);
    EXPECT_LT(disjoint, total * 9 / 10);
}

// Over three clocks a cycle alternating between the zones can leave no valuation although no
// pair of opposite entries contradicts: 5 <= x1 <= x2 <= x3 <= 4.
TEST(RawRelation, IntersectsSeesCyclesThroughBothZones)
{
    Matrix a = oracle::initial(4), b = oracle::initial(4);
    a[1] = dbm::rawWeak(-5);         // x1 >= 5
    a[2 * 4 + 3] = dbm::rawWeak(0);  // x2 <= x3
    b[1 * 4 + 2] = dbm::rawWeak(0);  // x1 <= x2
    b[3 * 4 + 0] = dbm::rawWeak(4);  // x3 <= 4
    ASSERT_TRUE(oracle::close(a, 4));
    ASSERT_TRUE(oracle::close(b, 4));
    // Both argument orders must see the empty cycle through the two zones.
    EXPECT_FALSE(dbm_intersects(a.data(), b.data(), 4));
    EXPECT_FALSE(dbm_intersects(b.data(), a.data(), 4));
    b[3 * 4 + 0] = dbm::rawWeak(5);  // x3 <= 5 leaves the point x1 = x2 = x3 = 5
    ASSERT_TRUE(oracle::close(b, 4));
    EXPECT_TRUE(dbm_intersects(a.data(), b.data(), 4));
}

TEST(RawRelation, BoundaryIntersections)
{
    struct Case
    {
        raw_t upper, lower;  // x1 bounded above by upper, x0 - x1 by lower
        bool meets;
    };
    const Case cases[] = {{dbm::rawWeak(3), dbm::rawWeak(-4), false},
                          {dbm::rawWeak(3), dbm::rawWeak(-3), true},
                          {dbm::rawStrict(3), dbm::rawWeak(-3), false}};
    for (const Case& c : cases) {
        Matrix a = oracle::initial(2), b = oracle::initial(2);
        // (1, 0) is x1's upper bound and (0, 1) minus its lower bound.
        a[2] = c.upper;
        b[1] = c.lower;
        EXPECT_EQ(dbm_intersects(a.data(), b.data(), 2), c.meets);
        Matrix result = a;
        EXPECT_EQ(dbm_intersection(result.data(), b.data(), 2), c.meets);
        if (!c.meets) {
            // On a miss the intersection leaves the mark -1 in (0, 0).
            EXPECT_EQ(result[0], -1);
        }
    }
}

TEST(RawRelation, WeakenedIntersectionIsTheClosureOfTheWeakForms)
{
    oracle::Generator gen(403, maxConstant);
    for (cindex_t dim = 1; dim <= maxDim; ++dim)
        for (int round = 0; round < 200; ++round) {
            const Matrix a = gen.zone(dim), b = gen.zone(dim);
            Matrix weakA = a, weakB = b;
            // Setting bit 0 turns each finite strict bound into the weak one with the same
            // constant, as the example at the end shows; infinity is kept as it is.
            for (raw_t& e : weakA) e = e == dbm::rawInfinity ? e : (e | 1);
            for (raw_t& e : weakB) e = e == dbm::rawInfinity ? e : (e | 1);
            Matrix expected = oracle::meet(weakA, weakB);
            const bool meets = oracle::close(expected, dim);
            // The result goes into a separate array prefilled with 12345, so every entry must be
            // written.
            Matrix result(dim * dim, 12345);
            ASSERT_EQ(dbm_weakenedIntersection(result.data(), a.data(), b.data(), dim), meets);
            if (meets) {
                ASSERT_EQ(result, expected);
            } else {
                ASSERT_TRUE(dbm_isEmpty(result.data(), dim));
            }
        }
    // x1 < 3 and x1 > 3 meet in x1 == 3 once weakened.
    Matrix a = oracle::initial(2), b = oracle::initial(2), result(4);
    a[2] = dbm::rawStrict(3);
    b[1] = dbm::rawStrict(-3);
    ASSERT_TRUE(dbm_weakenedIntersection(result.data(), a.data(), b.data(), 2));
    // The weak bounds x1 >= 3 and x1 <= 3 give x1 == 3.
    EXPECT_EQ(result, (Matrix{1, dbm::rawWeak(-3), dbm::rawWeak(3), 1}));
}

TEST(RawRelation, ConvexUnionIsTheSmallestZoneHoldingBoth)
{
    oracle::Generator gen(404, maxConstant);
    for (cindex_t dim = 1; dim <= maxDim; ++dim)
        for (int round = 0; round < 100; ++round) {
            const Matrix a = gen.zone(dim), b = gen.zone(dim);
            // Works in place on a copy of a.
            Matrix hull = a;
            dbm_convexUnion(hull.data(), b.data(), dim);
            Matrix closed = hull;
            ASSERT_TRUE(oracle::close(closed, dim));
            // The hull must be closed.
            ASSERT_EQ(hull, closed);
            ASSERT_TRUE(oracle::includes(hull, a, dim));
            ASSERT_TRUE(oracle::includes(hull, b, dim));
            // Each bound of the hull is one of a or of b, so no smaller zone holds both.
            for (size_t k = 0; k < hull.size(); ++k) ASSERT_TRUE(hull[k] == a[k] || hull[k] == b[k]);
        }
}

TEST(RawRelation, PointsAndZero)
{
    oracle::Generator gen(405, maxConstant);
    for (cindex_t dim = 1; dim <= maxDim; ++dim)
        for (int round = 0; round < 100; ++round) {
            const Matrix zone = gen.zone(dim);
            // Point(dim, 0) puts every clock at zero, so dbm_hasZero must agree with the oracle on
            // the origin.
            EXPECT_EQ(dbm_hasZero(zone.data(), dim), oracle::contains(zone.data(), dim, Point(dim, 0)));
            for (int tries = 0; tries < 20; ++tries) {
                std::vector<int32_t> integer(dim, 0);
                std::vector<double> real(dim, 0.0);
                Point p(dim, 0);
                for (cindex_t k = 1; k < dim; ++k) {
                    integer[k] = gen.uniform(0, maxConstant + 1);
                    // Points are in the oracle's scaled units. Odd tries add half a unit, giving
                    // half-integer values, and real holds the same point in plain units.
                    p[k] = integer[k] * oracle::scale + (tries % 2 ? oracle::scale / 2 : 0);
                    real[k] = static_cast<double>(p[k]) / oracle::scale;
                }
                const bool inside = oracle::contains(zone.data(), dim, p);
                ASSERT_EQ(dbm_containsRealPoint(real.data(), zone.data(), dim), inside);
                // Integer points are tested only on even tries, where no half unit was added.
                if (tries % 2 == 0) {
                    ASSERT_EQ(dbm_containsIntPoint(integer.data(), zone.data(), dim), inside);
                }
            }
        }
}

TEST(RawRelation, PointEdgeCases)
{
    Matrix atMost3 = oracle::initial(2), below3 = oracle::initial(2);
    atMost3[2] = dbm::rawWeak(3);
    below3[2] = dbm::rawStrict(3);
    const int32_t three[] = {0, 3};
    // 3 lies on the weak bound but not within the strict one.
    EXPECT_TRUE(dbm_containsIntPoint(three, atMost3.data(), 2));
    EXPECT_FALSE(dbm_containsIntPoint(three, below3.data(), 2));
    // Differences beyond 32 bits are outside, not undefined.
    const int32_t far[] = {INT32_MIN, INT32_MAX};
    // INT32_MAX - INT32_MIN is 4294967295, which needs more than 32 bits, and the point must be
    // reported outside.
    EXPECT_FALSE(dbm_containsIntPoint(far, oracle::initial(2).data(), 2));

    struct RealCase
    {
        const Matrix* zone;
        double x;
        bool inside;
    };
    // The cases pin a tolerance between 5e-15 and 2e-14, within which a value counts as 3 itself.
    // So 3 + 5e-15 is inside <= 3 and 3 - 5e-15 is outside < 3.
    const RealCase cases[] = {{&atMost3, 3 + 5e-15, true},
                              {&atMost3, 3 + 2e-14, false},
                              {&below3, 3.0, false},
                              {&below3, 3 - 5e-15, false},
                              {&below3, 3 - 2e-14, true}};
    for (const RealCase& c : cases) {
        const double point[] = {0.0, c.x};
        EXPECT_EQ(dbm_containsRealPoint(point, c.zone->data(), 2), c.inside) << c.x;
    }

    Matrix bounded = oracle::initial(3);
    EXPECT_TRUE(dbm_isUnbounded(bounded.data(), 3));
    // One upper bound, x2 <= 7 at (2, 0), makes dbm_isUnbounded false although x1 stays free.
    bounded[2 * 3] = dbm::rawWeak(7);
    EXPECT_FALSE(dbm_isUnbounded(bounded.data(), 3));
}

TEST(RawRelation, EdgeCasesOfTheRelation)
{
    Matrix a = oracle::initial(3), b = oracle::initial(3);
    b[0] = 99;  // (0, 0) is never examined
    EXPECT_EQ(dbm_relation(a.data(), b.data(), 3), dbm::Equal);
    const raw_t one[] = {1}, other[] = {-7};
    // With dimension 1 there is only (0, 0), which is not examined, so any two one-entry matrices
    // are Equal.
    EXPECT_EQ(dbm_relation(one, other, 1), dbm::Equal);
    a[1 * 3 + 0] = dbm::rawWeak(3);
    b[2 * 3 + 0] = dbm::rawWeak(3);
    // a bounds x1 and b bounds x2, so neither holds the other.
    EXPECT_EQ(dbm_relation(a.data(), b.data(), 3), dbm::Different);
    EXPECT_FALSE(dbm_isSubsetEq(a.data(), b.data(), 3));

    const char* names[] = {"Different", "Superset", "Subset", "Equal"};
    for (int r = 0; r < 4; ++r) EXPECT_STREQ(dbm_relationName(r), names[r]);
    // Values outside 0 to 3 are named "Error".
    EXPECT_STREQ(dbm_relationName(7), "Error");
    EXPECT_STREQ(dbm_relationName(-1), "Error");
}

// The zone over the new clock set: clocks kept keep their bounds, new ones enter free.
Matrix expectedRemap(const Matrix& zone, cindex_t oldDim, uint64_t oldSet, uint64_t newSet)
{
    // oldRow maps a clock position to its row in the old matrix, or -1 if absent. newClocks lists
    // the positions of the new set in increasing order; oldSet 0b1101 gives oldRow[0] = 0,
    // oldRow[2] = 1 and oldRow[3] = 2.
    std::vector<int> oldRow(64, -1), newClocks;
    for (int p = 0, row = 0; p < 64; ++p)
        if ((oldSet >> p) & 1) oldRow[p] = row++;
    for (int p = 0; p < 64; ++p)
        if ((newSet >> p) & 1) newClocks.push_back(p);
    const cindex_t dim = static_cast<cindex_t>(newClocks.size());
    Matrix m = oracle::initial(dim);
    for (cindex_t i = 0; i < dim; ++i)
        for (cindex_t j = 0; j < dim; ++j) {
            const int oi = oldRow[newClocks[i]], oj = oldRow[newClocks[j]];
            // Entries between two kept clocks are copied from their old rows. Any pair involving a
            // new clock keeps its initial value before closing.
            if (oi >= 0 && oj >= 0) m[i * dim + j] = zone[oi * oldDim + oj];
        }
    EXPECT_TRUE(oracle::close(m, dim));
    return m;
}

TEST(RawRemap, MovesTheZoneToTheNewClockSet)
{
    oracle::Generator gen(406, maxConstant);
    for (int round = 0; round < 300; ++round) {
        // Clock sets over 40 clocks, so that they cross a word boundary.
        uint64_t oldSet = 1, newSet = 1;
        for (int picks = 0; picks < 4; ++picks) {
            oldSet |= uint64_t{1} << gen.uniform(1, 39);
            newSet |= uint64_t{1} << gen.uniform(1, 39);
        }
        // Every fifth round keeps only the reference in the new set.
        if (round % 5 == 0) newSet = 1;
        const cindex_t oldDim = static_cast<cindex_t>(__builtin_popcountll(oldSet));
        const Matrix zone = gen.zone(oldDim);
        // Low word first, so positions 32 to 39 land in the second word.
        const uint32_t oldBits[2] = {static_cast<uint32_t>(oldSet), static_cast<uint32_t>(oldSet >> 32)};
        const uint32_t newBits[2] = {static_cast<uint32_t>(newSet), static_cast<uint32_t>(newSet >> 32)};
        std::vector<cindex_t> table(64, 999);
        // 64 entries exceed the 25 of the largest new dimension 5; the vector is cut to newDim *
        // newDim before comparing.
        Matrix result(64, 12345);
        const cindex_t newDim =
            dbm_remapClocks(zone.data(), result.data(), oldDim, oldBits, newBits, 2, table.data());
        ASSERT_EQ(newDim, static_cast<cindex_t>(__builtin_popcountll(newSet)));
        result.resize(newDim * newDim);
        ASSERT_EQ(result, expectedRemap(zone, oldDim, oldSet, newSet));
        for (int p = 0, row = 0; p < 64; ++p)
            ASSERT_EQ(table[p], (newSet >> p) & 1 ? static_cast<cindex_t>(row++) : 999u);
    }
}

TEST(RawRemap, DropsMovesAndAddsClocks)
{
    // Old clocks are {0, 1, 2} and new ones {0, 2, 3}. Clock 1 is dropped, clock 2 moves to row 1
    // and clock 3 enters at row 2, so the new dimension is 3.
    const uint32_t oldBits = 0b0111, newBits = 0b1101;
    cindex_t table[4] = {};
    int32_t columns[32];
    ASSERT_EQ(dbm_clockRemapTable(&oldBits, &newBits, 1, table, columns), 3u);
    EXPECT_EQ(table[2], 1u);
    EXPECT_EQ(table[3], 2u);
    // columns is indexed by new row and names the old row each comes from, with -1 for a new
    // clock.
    EXPECT_EQ(columns[0], 0);
    EXPECT_EQ(columns[1], 2);
    EXPECT_EQ(columns[2], -1);

    const raw_t one[] = {7};
    raw_t dst[1] = {12345};
    const uint32_t justZero = 1;
    EXPECT_EQ(dbm_remapClocks(one, dst, 1, &justZero, &justZero, 1, table), 1u);
    // With only the reference, the single entry becomes <= 0 whatever the source held.
    EXPECT_EQ(dst[0], dbm::rawLessEqualZero);
}

TEST(RawEncodingHelpers, MagnitudeMaskAndCouples)
{
    // Entries 1, -5, infinity, 1, 40000 (the last one is a diagonal entry of an odd count: unread).
    const raw_t m[] = {1, -5, dbm::rawInfinity, 1, 1, 40000, 1, 1, 40000};
    // The expectations show negative entries entering as their complement: -5 contributes 4, and
    // below, -32766 contributes 32765.
    EXPECT_EQ(dbm_magnitudeMask(m, 3), 1u | 4u | 40000u);
    const raw_t small[] = {1, -32766, 200, 1};
    EXPECT_EQ(dbm_magnitudeMask(small, 2), 32765u | 200u | 1u);

    // Bits of entries (0, 1), (2, 0) and (1, 2) of a 3 x 3 matrix.
    const uint32_t bits[] = {(1u << 1) | (1u << 5) | (1u << 6)};
    uint32_t out[3] = {9, 9, 9};
    dbm_bitMatrixToCouples(bits, 2, out, 3);
    // A couple packs i in the low 16 bits and j in the high 16. Bits 1, 5 and 6 of a 3 x 3 matrix
    // are (0, 1), (1, 2) and (2, 0), taken in bit order.
    EXPECT_EQ(out[0], 0u | (1u << 16));
    EXPECT_EQ(out[1], 1u | (2u << 16));
    EXPECT_EQ(out[2], 9u) << "only count couples are written";
    // With count 3 the third couple, (2, 0), is written too.
    dbm_bitMatrixToCouples(bits, 3, out, 3);
    EXPECT_EQ(out[2], 2u | (0u << 16));
}

}  // namespace
