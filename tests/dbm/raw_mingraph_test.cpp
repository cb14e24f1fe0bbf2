// The minimal constraint graph gives back the zone when closed, no entry of it can be left out,
// and stripping and restoring the bounds x_j >= 0 are inverse to each other.
#include "dbm/dbm.h"
#include "point_oracle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using oracle::Matrix;

// Dimensions up to 6 make 36 entries, so the bit set spans two words.
constexpr cindex_t maxDim = 6;

using Bits = std::vector<uint32_t>;

// Entry (i, j) is bit b = i * dim + j, stored in word b / 32 at bit b % 32. With dim 6, entry (5,
// 5) is b = 35: word 1, bit 3.
bool has(const Bits& bits, cindex_t b) { return (bits[b / 32] >> (b % 32)) & 1; }

// The closure of only the graph's entries of zone (every other entry unbounded).
Matrix closeGraph(const Matrix& zone, cindex_t dim, const Bits& bits)
{
    Matrix m(dim * dim, dbm::rawInfinity);
    // Diagonals at <= 0 with everything else unbounded give the closure a proper starting matrix.
    for (cindex_t i = 0; i < dim; ++i) m[i * dim + i] = dbm::rawLessEqualZero;
    for (cindex_t b = 0; b < dim * dim; ++b)
        if (has(bits, b)) m[b] = zone[b];
    EXPECT_TRUE(oracle::close(m, dim));
    return m;
}

uint32_t population(const Bits& bits)
{
    uint32_t count = 0;
    // GCC/Clang builtin that counts set bits.
    for (uint32_t word : bits) count += static_cast<uint32_t>(__builtin_popcount(word));
    return count;
}

Bits graphOf(const Matrix& zone, cindex_t dim, uint32_t& count)
{
    // Enough words for dim * dim bits plus one sentinel word, all filled with a known pattern; dim
    // 6 gives 2 + 1 words.
    Bits bits((dim * dim + 31) / 32 + 1, 0xdeadbeef);
    count = dbm_minimalGraph(zone.data(), dim, bits.data());
    // dbm_minimalGraph must write only the graph's own words.
    EXPECT_EQ(bits.back(), 0xdeadbeef) << "the word past the graph must stay untouched";
    // The sentinel is dropped, so callers see exactly the graph's words.
    bits.pop_back();
    return bits;
}

TEST(RawMinimalGraph, ReproducesTheZoneAndNoEntryIsRedundant)
{
    oracle::Generator gen(601, 3);
    for (cindex_t dim = 1; dim <= maxDim; ++dim)
        for (int round = 0; round < 150; ++round) {
            const Matrix zone = gen.zone(dim);
            uint32_t count = 0;
            const Bits bits = graphOf(zone, dim, count);
            // The returned count must match the set bits.
            ASSERT_EQ(count, population(bits));
            ASSERT_EQ(closeGraph(zone, dim, bits), zone) << oracle::toString(zone.data(), dim);
            for (cindex_t b = 0; b < dim * dim; ++b) {
                if (!has(bits, b)) continue;
                ASSERT_NE(b / dim, b % dim) << "diagonal entry in the graph";
                Bits without = bits;
                without[b / 32] &= ~(1u << (b % 32));
                // Removing any single entry must change the closure, so each entry is needed.
                ASSERT_NE(closeGraph(zone, dim, without), zone)
                    << "entry (" << b / dim << ", " << b % dim << ") is redundant in\n"
                    << oracle::toString(zone.data(), dim);
            }
            // Stripping the bounds x_j >= 0 and restoring them gives the graph back.
            Bits stripped = bits;
            // Stripping clears bits and returns the new count. The loop below checks that each bit
            // dropped from row 0 was a bound x_j >= 0.
            const uint32_t strippedCount = dbm_stripZeroLowerBounds(zone.data(), dim, stripped.data(), count);
            ASSERT_EQ(strippedCount, population(stripped));
            for (cindex_t j = 1; j < dim; ++j) {
                if (has(bits, j) && !has(stripped, j)) {
                    ASSERT_EQ(zone[j], dbm::rawLessEqualZero);
                }
            }
            // Restoring from the zone must give back the original count and bits.
            ASSERT_EQ(dbm_restoreZeroLowerBounds(stripped.data(), zone.data(), dim, strippedCount), count);
            ASSERT_EQ(stripped, bits);
        }
}

struct GraphCase
{
    const char* name;
    cindex_t dim;
    std::vector<dbm::ClockConstraint> constraints;
    std::vector<std::pair<cindex_t, cindex_t>> graph;
    // Count expected after stripping.
    uint32_t strippedCount;
};

void PrintTo(const GraphCase& c, std::ostream* out) { *out << c.name; }

class RawMinimalGraphCases : public testing::TestWithParam<GraphCase>
{};

TEST_P(RawMinimalGraphCases, GivesTheExpectedEntries)
{
    const GraphCase& c = GetParam();
    Matrix zone = oracle::initial(c.dim);
    ASSERT_TRUE(dbm_constrainN(zone.data(), c.dim, c.constraints.data(), c.constraints.size()));
    uint32_t count = 0;
    const Bits bits = graphOf(zone, c.dim, count);
    // No sentinel word here, since graphOf has already dropped it.
    Bits expected((c.dim * c.dim + 31) / 32, 0);
    for (auto [i, j] : c.graph) expected[(i * c.dim + j) / 32] |= 1u << ((i * c.dim + j) % 32);
    EXPECT_EQ(count, c.graph.size());
    EXPECT_EQ(bits, expected);
    Bits stripped = bits;
    EXPECT_EQ(dbm_stripZeroLowerBounds(zone.data(), c.dim, stripped.data(), count), c.strippedCount);
}

const raw_t le0 = dbm::rawLessEqualZero;

// In AllClocksZero the cycle 0 -> 1 -> 2 -> 3 -> 0 fixes every clock at 0 with four entries, and
// stripping removes (0, 1). In ImpliedUpperBound, x_2 <= 5 follows from (1, 0) and (2, 1) and is
// left out. In EqualClocks, (0, 2) follows from (0, 1) and (1, 2).
INSTANTIATE_TEST_SUITE_P(
    Examples, RawMinimalGraphCases,
    testing::Values(
        GraphCase{"InitialZone", 4, {}, {{0, 1}, {0, 2}, {0, 3}}, 0},
        GraphCase{
            "AllClocksZero", 4, {{1, 0, le0}, {2, 0, le0}, {3, 0, le0}}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, 3},
        GraphCase{"OneClockUnbounded", 2, {}, {{0, 1}}, 0},
        GraphCase{"OneClockBounded", 2, {{1, 0, dbm::rawWeak(4)}}, {{0, 1}, {1, 0}}, 1},
        GraphCase{"ImpliedUpperBound",
                  3,
                  {{1, 0, dbm::rawWeak(3)}, {2, 1, dbm::rawWeak(2)}},
                  {{0, 1}, {0, 2}, {1, 0}, {2, 1}},
                  2},
        GraphCase{"EqualClocks", 4, {{1, 2, le0}, {2, 1, le0}}, {{0, 1}, {0, 3}, {1, 2}, {2, 1}}, 2}),
    [](const testing::TestParamInfo<GraphCase>& info) { return std::string(info.param.name); });

// Dimension 1 has only the reference, so the graph is empty and the all-ones word must come back
// cleared.
TEST(RawMinimalGraph, DimensionOneIsEmpty)
{
    const raw_t one[] = {dbm::rawLessEqualZero};
    uint32_t bits = 0xffffffff;
    EXPECT_EQ(dbm_minimalGraph(one, 1, &bits), 0u);
    EXPECT_EQ(bits, 0u);
}

}  // namespace
