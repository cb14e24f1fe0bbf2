/*
 * Checks the word-array helpers against direct loops and standard algorithms, along with the
 * helpers that step a double to a nearby value. Each word helper runs over several lengths, up to
 * 180. Guard words one past the end catch any write beyond n. The equality and difference checks
 * change one word at each position in turn. Sorting is compared with std::sort on random,
 * duplicate-heavy, sorted and reversed input.
 */
#include "base/doubles.h"
#include "base/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace {
// Lengths that cover the one-by-one head, whole blocks of eight and both together.
const size_t lengths[] = {0, 1, 7, 8, 9, 16, 23, 180};

// Successive words differ by 0x01010101, so each word differs from its neighbours and a skipped or
// shifted word changes the result.
std::vector<uint32_t> sequence(size_t n, uint32_t start)
{
    std::vector<uint32_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = start + static_cast<uint32_t>(i) * 0x01010101u;
    }
    return v;
}

TEST(WordArrays, CopyAndFillTouchExactlyNWords)
{
    for (size_t n : lengths) {
        SCOPED_TRACE(n);
        const auto src = sequence(n, 5);
        // The extra word at index n keeps its initial value only if nothing is written past the
        // end.
        std::vector<uint32_t> dst(n + 1, 0xdeadbeef), large(n + 1, 0xdeadbeef);
        base_copyWords(dst.data(), src.data(), n);
        base_copyLargeWords(large.data(), src.data(), n);
        EXPECT_TRUE(std::equal(src.begin(), src.end(), dst.begin()));
        EXPECT_TRUE(std::equal(src.begin(), src.end(), large.begin()));
        EXPECT_EQ(dst[n], 0xdeadbeef);
        EXPECT_EQ(large[n], 0xdeadbeef);

        std::vector<uint32_t> filled(n + 1, 1);
        base_fillWords(filled.data(), n, 7);
        // There must be exactly n sevens: the n filled words, with the guard still 1.
        EXPECT_EQ(std::count(filled.begin(), filled.end(), 7u), static_cast<long>(n));
        EXPECT_EQ(filled[n], 1u);
    }
}

TEST(WordArrays, EqualWordsFindsADifferenceAnywhere)
{
    for (size_t n : lengths) {
        const auto a = sequence(n, 1);
        EXPECT_TRUE(base_equalWords(a.data(), sequence(n, 1).data(), n));
        for (size_t i = 0; i < n; ++i) {
            auto b = a;
            // Flipping only the top bit of one word at a time checks that every position is
            // compared.
            b[i] ^= 0x80000000u;
            EXPECT_FALSE(base_equalWords(a.data(), b.data(), n)) << "n=" << n << " i=" << i;
        }
    }
}

TEST(WordArrays, EqualWordsPointerCases)
{
    uint32_t a[2] = {1, 2}, b[2] = {3, 4};
    // Two null pointers compare equal for any n, and so does a pointer with itself. A single null
    // pointer makes the arrays differ even at n = 0, while distinct arrays of zero words are
    // equal.
    EXPECT_TRUE(base_equalWords(static_cast<const uint32_t*>(nullptr), nullptr, 5));
    EXPECT_TRUE(base_equalWords(a, a, 2));
    EXPECT_FALSE(base_equalWords(a, nullptr, 0));
    EXPECT_FALSE(base_equalWords(nullptr, a, 0));
    EXPECT_TRUE(base_equalWords(a, b, 0));
}

TEST(WordArrays, DiffersFromValue)
{
    // A null array of zero words differs from nothing.
    EXPECT_EQ(base_differsFromValue(static_cast<const uint32_t*>(nullptr), 0, 9), 0u);
    for (size_t n : lengths) {
        std::vector<uint32_t> v(n, 9);
        EXPECT_EQ(base_differsFromValue(v.data(), n, 9), 0u);
        for (size_t i = 0; i < n; ++i) {
            auto w = v;
            w[i] = 8;
            // Any nonzero result is accepted; no particular value is required.
            EXPECT_NE(base_differsFromValue(w.data(), n, 9), 0u) << "n=" << n << " i=" << i;
        }
    }
}

TEST(WordArrays, BitsToIndexTableNumbersSetBits)
{
    // Bits are numbered across words, 32 per word. Word 0 has bits 0, 2 and 31 set, and word 1 has
    // bit 0, which is bit 32 overall. They get the numbers 0 to 3 in ascending bit order, and the
    // count 4 is returned.
    const uint32_t bits[2] = {0x80000005u, 0x1u};
    std::vector<uint32_t> table(64, 99);
    EXPECT_EQ(base_bitsToIndexTable(bits, 2, table.data()), 4u);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[2], 1u);
    EXPECT_EQ(table[31], 2u);
    EXPECT_EQ(table[32], 3u);
    EXPECT_EQ(table[1], 99u);  // clear bits are not written

    const uint32_t none[3] = {0, 0, 0};
    std::vector<uint32_t> untouched(96, 99);
    // With no set bits, zero is returned and the table is left untouched.
    EXPECT_EQ(base_bitsToIndexTable(none, 3, untouched.data()), 0u);
    EXPECT_EQ(std::count(untouched.begin(), untouched.end(), 99u), 96);
}

TEST(WordArrays, SortWordsMatchesUnsignedOrder)
{
    // A fixed seed makes the inputs repeatable, and the range 4 gives many duplicates.
    std::mt19937 random(7);
    for (size_t n : {0, 1, 2, 3, 5, 17, 100, 1000}) {
        for (uint32_t range : {4u, 0xffffffffu}) {
            std::vector<uint32_t> v(n);
            for (auto& x : v) {
                x = range == 4u ? random() % 4 : random();
            }
            auto expected = v;
            std::sort(expected.begin(), expected.end());
            base_sortWords(v.data(), n);
            EXPECT_EQ(v, expected) << "n=" << n;
        }
    }
    // 0xffffffff must sort after 1, so the comparison is unsigned.
    uint32_t pair[2] = {0xffffffffu, 1};
    base_sortWords(pair, 2);
    EXPECT_EQ(pair[0], 1u);
    EXPECT_EQ(pair[1], 0xffffffffu);
}

TEST(WordArrays, SortWordsOnSortedAndReversedInput)
{
    // Uses an already sorted input and a strictly decreasing one, 5000 down to 1.
    std::vector<uint32_t> up(5000), down(5000);
    for (uint32_t i = 0; i < 5000; ++i) {
        up[i] = i;
        down[i] = 5000 - i;
    }
    auto expectedDown = down;
    std::sort(expectedDown.begin(), expectedDown.end());
    base_sortWords(up.data(), up.size());
    base_sortWords(down.data(), down.size());
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
    EXPECT_EQ(down, expectedDown);
}

TEST(Doubles, StepsToTheFirstRepresentableNeighbour)
{
    // A step far smaller than the gap to the neighbour still moves to the adjacent representable
    // double.
    EXPECT_EQ(base_nextDouble(1.0, 1e-20), std::nextafter(1.0, 2.0));
    EXPECT_EQ(base_previousDouble(1.0, 1e-20), std::nextafter(1.0, 0.0));
    // A step of 0.25 is exact, so the result is 1.0 plus or minus 0.25.
    EXPECT_EQ(base_nextDouble(1.0, 0.25), 1.25);
    EXPECT_EQ(base_previousDouble(1.0, 0.25), 0.75);
}

TEST(Doubles, InfinityStaysAndBadStepsAreRejected)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity stays where it is. A zero, negative, infinite or NaN step is rejected in both
    // directions.
    EXPECT_EQ(base_nextDouble(inf, 1e-9), inf);
    EXPECT_EQ(base_previousDouble(-inf, 1e-9), -inf);
    for (double step : {0.0, -1.0, inf, std::nan("")}) {
        EXPECT_THROW(base_nextDouble(1.0, step), std::invalid_argument);
        EXPECT_THROW(base_previousDouble(1.0, step), std::invalid_argument);
    }
}
}
