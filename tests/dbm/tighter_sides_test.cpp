// The entry-wise comparison behind the relations: every position of every run length, so that
// the blocks, the early stop and the overlapping last block each meet a difference.
#include "dbm/tighter_sides.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dbm::detail::aTighterSomewhere;
using dbm::detail::bTighterSomewhere;
using dbm::detail::tighterSides;

// A run of finite bounds and infinities, the same in both zones until a test changes one entry.
std::vector<raw_t> run(size_t n)
{
    std::vector<raw_t> entries(n);
    for (size_t k = 0; k < n; ++k) entries[k] = k % 3 == 0 ? dbm::rawInfinity : static_cast<raw_t>(2 * k + 1);
    return entries;
}

TEST(TighterSides, FindsOneTighterEntryAtEveryPosition)
{
    for (size_t n = 1; n <= 40; ++n) {
        const std::vector<raw_t> b = run(n);
        EXPECT_EQ(tighterSides(b.data(), b.data(), n, 0), 0u) << n;
        for (size_t p = 0; p < n; ++p) {
            std::vector<raw_t> a = b;
            a[p] = dbm::rawLessZero - 40;
            EXPECT_EQ(tighterSides(a.data(), b.data(), n, 0), aTighterSomewhere) << n << " at " << p;
            EXPECT_EQ(tighterSides(b.data(), a.data(), n, 0), bTighterSomewhere) << n << " at " << p;
            // A side already seen elsewhere stays.
            EXPECT_EQ(tighterSides(a.data(), b.data(), n, bTighterSomewhere), unsigned{dbm::Equal}) << n;
        }
    }
}

TEST(TighterSides, FindsBothSidesWhereverTheyLie)
{
    for (size_t n = 2; n <= 40; ++n)
        for (size_t p = 0; p < n; ++p)
            for (size_t q = 0; q < n; ++q) {
                if (p == q) continue;
                std::vector<raw_t> b(n);
                for (size_t k = 0; k < n; ++k) b[k] = static_cast<raw_t>(2 * k + 1);
                std::vector<raw_t> a = b;
                a[p] -= 3;
                a[q] = dbm::rawInfinity;
                EXPECT_EQ(tighterSides(a.data(), b.data(), n, 0), unsigned{dbm::Equal})
                    << n << " at " << p << ", " << q;
            }
}

}  // namespace
