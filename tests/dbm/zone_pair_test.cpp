// The exact convex-union test and the bounds-first relation agree with the oracle's pieces and
// inclusions, and with the federation subtraction they replace.
#include "dbm/dbm.h"
#include "dbm/fed.h"
#include "dbm/zone_pair.h"
#include "point_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using oracle::Matrix;
using oracle::Point;

constexpr cindex_t maxDim = 5;
constexpr int maxConstant = 3;

Matrix hullOf(const Matrix& a, const Matrix& b)
{
    Matrix hull(a.size());
    for (size_t k = 0; k < a.size(); ++k) hull[k] = std::max(a[k], b[k]);
    return hull;
}

// Hull minus a lies in b: every piece of the hull cut by one negated bound of a lies in b.
bool oracleUnionIsExact(const Matrix& a, const Matrix& b, cindex_t dim)
{
    const Matrix hull = hullOf(a, b);
    for (cindex_t i = 0; i < dim; ++i)
        for (cindex_t j = 0; j < dim; ++j) {
            const raw_t bound = a[i * dim + j];
            if (i == j || bound >= hull[i * dim + j]) continue;
            Matrix piece = hull;
            const raw_t cut = oracle::encode(oracle::negate(oracle::decode(bound)));
            if (oracle::tighter(oracle::decode(cut), oracle::decode(piece[j * dim + i])))
                piece[j * dim + i] = cut;
            if (oracle::close(piece, dim) && !oracle::includes(b, piece, dim)) return false;
        }
    return true;
}

// The test the store ran before: the federation of the hull minus a, included in b.
bool subtractionSaysExact(const Matrix& a, const Matrix& b, cindex_t dim)
{
    const Matrix hull = hullOf(a, b);
    dbm::fed_t rest(hull.data(), dim);
    rest.subtractRaw(a.data());
    return rest.isSubsetEqRaw(b.data(), dim);
}

// A partner for a that often makes an exact union: a and b are the two sides of a cut through
// one zone, touching or overlapping, or b is some zone near a.
Matrix partner(oracle::Generator& gen, Matrix& a, cindex_t dim)
{
    if (dim < 2 || gen.oneIn(3)) return gen.zone(dim);
    const Matrix whole = gen.zone(dim);
    const cindex_t i = static_cast<cindex_t>(gen.uniform(0, static_cast<int>(dim) - 1));
    cindex_t j = static_cast<cindex_t>(gen.uniform(0, static_cast<int>(dim) - 2));
    if (j >= i) ++j;
    const int value = gen.uniform(-maxConstant, maxConstant);
    Matrix low = whole;
    Matrix high = whole;
    const raw_t upper = oracle::encode(oracle::Bound{false, value, gen.oneIn(2)});
    // The other side starts at value, or a little before it (overlap) or after it (gap).
    const int shift = gen.oneIn(3) ? gen.uniform(-1, 1) : 0;
    const raw_t lower = oracle::encode(oracle::Bound{false, -(value + shift), gen.oneIn(2)});
    low[i * dim + j] = std::min(low[i * dim + j], upper);
    high[j * dim + i] = std::min(high[j * dim + i], lower);
    if (!oracle::close(low, dim) || !oracle::close(high, dim)) return gen.zone(dim);
    a = low;
    return high;
}

const std::vector<Point>& gridFor(cindex_t dim)
{
    static const std::vector<Point> grids[maxDim + 1] = {{},
                                                         oracle::halfGrid(1, 0),
                                                         oracle::halfGrid(2, 2 * maxConstant),
                                                         oracle::halfGrid(3, 2 * maxConstant),
                                                         oracle::halfGrid(4, maxConstant + 1),
                                                         oracle::halfGrid(5, maxConstant + 1)};
    return grids[dim];
}

TEST(ZonePair, ConvexUnionIsExactWhereThePiecesOfTheHullLieInTheOtherZone)
{
    oracle::Generator gen(3501, maxConstant);
    int exact = 0;
    int inexact = 0;
    for (cindex_t dim = 1; dim <= maxDim; ++dim)
        for (int round = 0; round < 400; ++round) {
            Matrix a = gen.zone(dim);
            const Matrix b = partner(gen, a, dim);
            const bool expected = oracleUnionIsExact(a, b, dim);
            (expected ? exact : inexact)++;
            ASSERT_EQ(dbm_isConvexUnionExact(a.data(), b.data(), dim), expected)
                << oracle::toString(a.data(), dim) << "with\n"
                << oracle::toString(b.data(), dim);
            ASSERT_EQ(subtractionSaysExact(a, b, dim), expected) << "the oracle itself is off";
            if (!expected) continue;
            // No grid point of the hull may lie outside both zones.
            const Matrix hull = hullOf(a, b);
            const Point* outside = oracle::firstDisagreement(
                gridFor(dim), [](const Point&) { return false; },
                [&](const Point& p) {
                    return oracle::contains(hull.data(), dim, p) && !oracle::contains(a.data(), dim, p) &&
                           !oracle::contains(b.data(), dim, p);
                });
            ASSERT_EQ(outside, nullptr) << oracle::toString(*outside);
        }
    EXPECT_GT(exact, 200);
    EXPECT_GT(inexact, 200);
}

TEST(ZonePair, ConvexUnionIsExactInEitherOrderOfTheZones)
{
    oracle::Generator gen(3502, maxConstant);
    for (cindex_t dim = 2; dim <= maxDim; ++dim)
        for (int round = 0; round < 200; ++round) {
            Matrix a = gen.zone(dim);
            const Matrix b = partner(gen, a, dim);
            ASSERT_EQ(dbm_isConvexUnionExact(a.data(), b.data(), dim),
                      dbm_isConvexUnionExact(b.data(), a.data(), dim))
                << oracle::toString(a.data(), dim) << "with\n"
                << oracle::toString(b.data(), dim);
        }
}

struct UnionCase
{
    const char* name;
    // One clock: the intervals [lowA, highA] and [lowB, highB], bounds strict where marked.
    int lowA;
    bool strictLowA;
    int highA;
    bool strictHighA;
    int lowB;
    bool strictLowB;
    int highB;
    bool strictHighB;
    bool exact;
};

Matrix interval(int low, bool strictLow, int high, bool strictHigh)
{
    Matrix m = oracle::initial(2);
    m[2] = oracle::encode(oracle::Bound{false, high, strictHigh});
    m[1] = oracle::encode(oracle::Bound{false, -low, strictLow});
    return m;
}

class ConvexUnionCases : public testing::TestWithParam<UnionCase>
{};

TEST_P(ConvexUnionCases, DecidesTheOneClockCase)
{
    const UnionCase& c = GetParam();
    const Matrix a = interval(c.lowA, c.strictLowA, c.highA, c.strictHighA);
    const Matrix b = interval(c.lowB, c.strictLowB, c.highB, c.strictHighB);
    EXPECT_EQ(dbm_isConvexUnionExact(a.data(), b.data(), 2), c.exact);
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, ConvexUnionCases,
    testing::Values(UnionCase{"Touching", 0, false, 1, false, 1, false, 2, false, true},
                    UnionCase{"OpenNeighbour", 0, false, 1, false, 1, true, 2, false, true},
                    UnionCase{"BothOpenAtTheSeam", 0, false, 1, true, 1, true, 2, false, false},
                    UnionCase{"Gap", 0, false, 1, false, 2, false, 3, false, false},
                    UnionCase{"Nested", 0, false, 3, false, 1, false, 2, false, true},
                    UnionCase{"Overlapping", 0, false, 2, false, 1, false, 3, false, true}),
    [](const testing::TestParamInfo<UnionCase>& info) { return std::string(info.param.name); });

TEST(ZonePair, BoundsFirstRelationAgreesWithTheInclusions)
{
    oracle::Generator gen(3503, maxConstant);
    int seen[4] = {};
    for (cindex_t dim = 1; dim <= maxDim; ++dim)
        for (int round = 0; round < 300; ++round) {
            Matrix a = gen.zone(dim);
            Matrix b = gen.oneIn(4) ? a : partner(gen, a, dim);
            if (gen.oneIn(3)) b = hullOf(a, b);
            const int expected = (oracle::includes(a, b, dim) ? dbm::Superset : 0) |
                                 (oracle::includes(b, a, dim) ? dbm::Subset : 0);
            ++seen[expected];
            ASSERT_EQ(dbm_relationBoundsFirst(a.data(), b.data(), dim), expected)
                << oracle::toString(a.data(), dim) << "against\n"
                << oracle::toString(b.data(), dim);
        }
    for (int relation = 0; relation < 4; ++relation)
        EXPECT_GT(seen[relation], 20) << dbm_relationName(relation);
}

// Large matrices take the bounds first, then the whole scan: both agree with a plain comparison
// of the entries wherever one or two entries differ, the clocks' bounds among them.
TEST(ZonePair, BoundsFirstRelationOfLargeZonesAgreesWithTheEntries)
{
    oracle::Generator gen(3607, maxConstant);
    for (cindex_t dim = 14; dim <= 20; ++dim)
        for (int round = 0; round < 200; ++round) {
            const Matrix a = gen.zone(dim);
            Matrix b = a;
            const int changes = gen.uniform(0, 2);
            for (int change = 0; change < changes; ++change) {
                // Any entry but the two diagonal corners; often a clock's own bound.
                const cindex_t i =
                    gen.oneIn(2) ? 0 : static_cast<cindex_t>(gen.uniform(0, static_cast<int>(dim) - 1));
                const cindex_t j = i == 0 ? static_cast<cindex_t>(gen.uniform(1, static_cast<int>(dim) - 1))
                                          : static_cast<cindex_t>(gen.uniform(0, static_cast<int>(dim) - 1));
                if (i == j && (i == 0 || i == dim - 1)) continue;
                raw_t& entry = b[i * dim + j];
                entry = gen.oneIn(2) ? entry - 2
                                     : (entry >= dbm::rawMaxFinite - 1 ? dbm::rawInfinity : entry + 2);
            }
            int expected = dbm::Equal;
            for (size_t k = 1; k + 1 < a.size(); ++k) {
                if (a[k] < b[k]) expected &= ~dbm::Superset;
                if (b[k] < a[k]) expected &= ~dbm::Subset;
            }
            ASSERT_EQ(dbm_relationBoundsFirst(a.data(), b.data(), dim), expected)
                << dim << ", round " << round;
            ASSERT_EQ(dbm_relation(a.data(), b.data(), dim), expected) << dim << ", round " << round;
        }
}

}  // namespace
