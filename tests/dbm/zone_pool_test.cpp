// Layout of the body pools and the intern table: free lists by dimension, hash-consing,
// unlinking from any chain position, and growth of the bucket array.
#include <algorithm>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "dbm/fed_internal.h"
#include "dbm/intern_table.h"
#include "dbm/pool_fed.h"

using dbm::dbm_t;

namespace {

// The zone x_1 <= c of dimension 2.
dbm_t upperBoundZone(int32_t c)
{
    raw_t m[4] = {dbm::rawLessEqualZero, dbm::rawLessEqualZero, dbm::rawWeak(c), dbm::rawLessEqualZero};
    return dbm_t(m, 2);
}

uint32_t bucketOf(const dbm_t& z) { return base_hashWords(z.getMatrix(), 4, 0) & dbm::InternTable::mask(); }

// Three bounds whose zones fall into one intern bucket.
std::vector<int32_t> threeInOneBucket()
{
    std::map<uint32_t, std::vector<int32_t>> buckets;
    for (int32_t c = 0;; ++c) {
        auto& members = buckets[bucketOf(upperBoundZone(c))];
        members.push_back(c);
        if (members.size() == 3) return members;
    }
}

// Built during static initialisation and released at exit, after the tests; the library
// must be ready before it and still there after it.
const dbm::fed_t staticFed = [] {
    dbm::fed_t f(1);
    f.setInit();
    return f;
}();

}  // namespace

TEST(Library, ReadyDuringStaticInitialisation)
{
    ASSERT_EQ(staticFed.size(), 1u);
    EXPECT_TRUE(staticFed.begin()->sameAs(dbm::unitZone()));
}

// Runs first, while the free-list table still has its initial 16 entries.
TEST(BodyPool, RecyclingBeyondTheTableGrowsIt)
{
    if (dbm::DBMPool::tableSize() != 16) GTEST_SKIP() << "table already grown";
    dbm::DBMBody* block = dbm::DBMBody::create(20);
    dbm::DBMBody::recycle(block);
    EXPECT_EQ(dbm::DBMPool::tableSize(), 28u);
    EXPECT_EQ(dbm::DBMPool::freeHead(20), block);
    EXPECT_EQ(dbm::DBMPool::freeCount(20), 1u);
    for (cindex_t d = 16; d < 28; ++d) {
        if (d != 20) {
            EXPECT_EQ(dbm::DBMPool::freeHead(d), nullptr);
        }
    }
}

TEST(BodyPool, FreedBlockIsReusedFirst)
{
    dbm::DBMPool::clear();
    dbm::DBMBody* block = dbm::DBMBody::create(3);
    dbm::DBMBody::recycle(block);
    dbm::DBMBody* first = dbm::DBMBody::allocate(3);
    dbm::DBMBody* second = dbm::DBMBody::allocate(3);
    EXPECT_EQ(first, block);
    EXPECT_NE(second, block);
    first->hash = second->hash = 3;
    dbm::DBMBody::recycle(first);
    dbm::DBMBody::recycle(second);
}

TEST(InternTable, EqualBodiesShareOneAddress)
{
    size_t entries = dbm::InternTable::entryCount();
    dbm_t a = upperBoundZone(123456), b = upperBoundZone(123456);
    ASSERT_FALSE(a.sameAs(b));
    a.intern();
    EXPECT_TRUE(a.isInterned());
    EXPECT_EQ(dbm::InternTable::entryCount(), entries + 1);
    a.intern();
    EXPECT_EQ(a.getRefCount(), 1);

    dbm::DBMPool::clear();
    b.intern();
    EXPECT_TRUE(a.sameAs(b));
    EXPECT_EQ(a.getRefCount(), 2);
    EXPECT_EQ(dbm::DBMPool::freeCount(2), 1u);  // b's former body went back to the pool
    EXPECT_EQ(dbm::InternTable::entryCount(), entries + 1);
}

TEST(InternTable, ModifyingAnInternedBodyUnlinksIt)
{
    size_t entries = dbm::InternTable::entryCount();
    dbm_t a = upperBoundZone(77777);
    a.intern();
    a.up();
    EXPECT_FALSE(a.isInterned());
    EXPECT_EQ(dbm::InternTable::entryCount(), entries);
    dbm_t again = upperBoundZone(77777);
    again.intern();  // nothing equal is linked any more
    EXPECT_EQ(again.getRefCount(), 1);
}

// Destroying interned bodies from the head, middle and tail of one chain keeps the others
// reachable and the entry count right.
TEST(InternTable, RemovalFromEveryChainPosition)
{
    std::vector<int32_t> bounds = threeInOneBucket();
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}};  // by insertion index
    for (const auto& order : orders) {
        size_t entries = dbm::InternTable::entryCount();
        std::vector<dbm_t> zones;
        for (int32_t c : bounds) {
            zones.push_back(upperBoundZone(c));
            zones.back().intern();
        }
        // Insertion puts each body at the head: index 2 is the head, 0 the tail.
        std::vector<bool> alive(3, true);
        for (int victim : order) {
            const dbm::DBMBody* body = reinterpret_cast<const dbm::DBMBody*>(zones[victim].getMatrix()) - 1;
            ASSERT_TRUE(dbm::InternTable::isFound(body));
            zones[victim] = dbm_t(2);
            alive[victim] = false;
            for (int k = 0; k < 3; ++k) {
                if (alive[k]) {
                    EXPECT_TRUE(dbm::InternTable::isFound(
                        reinterpret_cast<const dbm::DBMBody*>(zones[k].getMatrix()) - 1));
                }
            }
            EXPECT_EQ(dbm::InternTable::entryCount(), entries + std::count(alive.begin(), alive.end(), true));
        }
    }
}

TEST(InternTable, BodiesAreFoundAgainAfterTheTableGrows)
{
    ASSERT_EQ(dbm::InternTable::mask(), 0x7fffu);
    size_t entries = dbm::InternTable::entryCount();
    size_t needed = 0x7fff - entries + 1;  // one past mask entries triggers the doubling
    std::vector<dbm_t> zones;
    zones.reserve(needed);
    for (size_t k = 0; k < needed; ++k) {
        zones.push_back(upperBoundZone(int32_t(1000000 + k)));
        zones.back().intern();
        if (k + 2 == needed) {
            EXPECT_EQ(dbm::InternTable::mask(), 0x7fffu);
        }
    }
    EXPECT_EQ(dbm::InternTable::mask(), 0xffffu);
    EXPECT_TRUE(dbm::InternTable::growable());
    for (const dbm_t& z : zones)
        ASSERT_TRUE(dbm::InternTable::isFound(reinterpret_cast<const dbm::DBMBody*>(z.getMatrix()) - 1));
    dbm_t again = upperBoundZone(1000000 + int32_t(needed / 2));
    again.intern();
    EXPECT_TRUE(again.sameAs(zones[needed / 2]));
    again = dbm_t(2);
    zones.clear();
    EXPECT_EQ(dbm::InternTable::entryCount(), entries);
}

TEST(FedPools, SecondChunkOnlyWhenTheFirstIsUsedUp)
{
    dbm::ChunkPool& bodies = dbm::FedPool::bodies();
    size_t chunks = bodies.chunkCount();
    std::vector<dbm::fed_t> feds;
    while (bodies.chunkCount() == chunks) feds.emplace_back(3);
    ASSERT_LE(feds.size(), 201u);
    feds.pop_back();
    feds.emplace_back(3);  // reuses the record just freed
    EXPECT_EQ(bodies.chunkCount(), chunks + 1);
}
