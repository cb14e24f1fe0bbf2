/*
 * Exercises an intrusive hash table whose elements carry their own hash and next link. The bucket
 * of a hash is its top bits, taken by a right shift that drops by one each time the bucket count
 * doubles. Elements live in local vectors and the table links them in place. The tests check
 * bucket placement, newest-first chains, growth once the count exceeds the limit, removal, taking
 * whole buckets, clearing, iteration and reuse after release. chain and expectConsistent read the
 * table only through getBucketAt and bucketIndex, so they give an independent view of any layout.
 */
#include "base/intrusive_hash_table.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

namespace {
using Element = IntrusiveHashTable::Element;

// Elements start unlinked, with the given hashes. The vector is never resized afterwards, so the
// addresses the table links stay valid for the whole test.
std::vector<Element> elementsWithHashes(const std::vector<uint32_t>& hashes)
{
    std::vector<Element> elements(hashes.size());
    for (size_t i = 0; i < hashes.size(); ++i) {
        elements[i] = Element{nullptr, hashes[i]};
    }
    return elements;
}

std::vector<const Element*> chain(const IntrusiveHashTable& table, uint32_t index)
{
    std::vector<const Element*> result;
    // Follows next links from the bucket head, so the result is in chain order, newest first. An
    // empty bucket gives an empty vector.
    for (const Element* e = table.getBucketAt(index); e != nullptr; e = e->next) {
        result.push_back(e);
    }
    return result;
}

// Every element sits in the bucket of its top hash bits, and the count matches.
void expectConsistent(const IntrusiveHashTable& table)
{
    uint32_t total = 0;
    for (uint32_t b = 0; b < table.getBucketCount(); ++b) {
        for (const Element* e : chain(table, b)) {
            EXPECT_EQ(table.bucketIndex(e->hash), b);
            ++total;
        }
    }
    EXPECT_EQ(total, table.getCount());
}

TEST(IntrusiveHashTable, BucketIsTheTopTwelveBitsAfterInit)
{
    IntrusiveHashTable table;
    // A default table has 4096 buckets, a limit of twice that, and a shift of 32 - 12 = 20.
    EXPECT_EQ(table.getBucketCount(), 4096u);
    EXPECT_EQ(table.getLimit(), 8192u);
    EXPECT_EQ(table.getShift(), 20u);

    auto elements = elementsWithHashes({0xabc00000u, 0xabc00fffu, 0xabc12345u, 0xabcfffffu});
    for (auto& e : elements) {
        table.insert(&e);
    }
    // Each hash shifted right by 20 gives 0xabc (for example 0xabc12345 >> 20), whatever its low
    // 20 bits hold.
    EXPECT_EQ(chain(table, 0xabc).size(), 4u);
    // Newest first.
    EXPECT_EQ(chain(table, 0xabc).front(), &elements.back());
}

TEST(IntrusiveHashTable, DoublesWhenTheCountExceedsTheLimit)
{
    IntrusiveHashTable table;
    std::vector<Element> elements(8193);
    for (size_t i = 0; i < elements.size(); ++i) {
        // Multiplying distinct indices by an odd constant gives every element a different hash.
        elements[i].hash = static_cast<uint32_t>(i) * 0x9e3779b9u;
    }
    for (size_t i = 0; i < 8192; ++i) {
        table.insert(&elements[i]);
    }
    // 8192 elements reach the limit without exceeding it, so the table has not grown yet.
    EXPECT_EQ(table.getBucketCount(), 4096u);

    // The 8193rd insert exceeds the limit. The buckets double to 8192, the shift drops to 19, the
    // limit doubles, and every earlier element must be found in its new bucket.
    table.insert(&elements[8192]);
    EXPECT_EQ(table.getBucketCount(), 8192u);
    EXPECT_EQ(table.getLimit(), 16384u);
    EXPECT_EQ(table.getShift(), 19u);
    EXPECT_EQ(table.getCount(), 8193u);
    for (const Element& e : elements) {
        // With shift 19, the bucket is the top 13 bits of the hash.
        const auto members = chain(table, e.hash >> 19);
        EXPECT_NE(std::find(members.begin(), members.end(), &e), members.end());
    }
    expectConsistent(table);
}

TEST(IntrusiveHashTable, ZeroBitsUsesOneBucketAndGrowsCleanly)
{
    IntrusiveHashTable table;
    table.initWithBits(0);
    EXPECT_EQ(table.getBucketCount(), 1u);
    // With no bits the shift is the full 32, and every hash maps to bucket 0.
    EXPECT_EQ(table.getShift(), 32u);
    auto elements = elementsWithHashes({0xffffffffu, 0x80000000u, 0x1u, 0x7fffffffu});
    table.insert(&elements[0]);
    table.insert(&elements[1]);
    EXPECT_EQ(table.bucketIndex(0xffffffffu), 0u);
    EXPECT_EQ(chain(table, 0).size(), 2u);

    table.insert(&elements[2]);  // count 3 > limit 2
    // Two buckets and shift 31 mean the top bit chooses the bucket. 0xffffffff and 0x80000000 go
    // to bucket 1, while 0x1 and 0x7fffffff go to bucket 0.
    EXPECT_EQ(table.getBucketCount(), 2u);
    EXPECT_EQ(table.getShift(), 31u);
    table.insert(&elements[3]);
    EXPECT_EQ(chain(table, 0).size(), 2u);
    EXPECT_EQ(chain(table, 1).size(), 2u);
    expectConsistent(table);

    EXPECT_THROW(table.initWithBits(32), std::invalid_argument);
}

TEST(IntrusiveHashTable, RemoveHeadMiddleAndLast)
{
    IntrusiveHashTable table;
    // The first four hashes share bucket 0x10000001 >> 20 = 0x100, and the last goes to 0x200.
    auto elements = elementsWithHashes({0x10000001u, 0x10000002u, 0x10000003u, 0x10000004u, 0x20000000u});
    for (auto& e : elements) {
        table.insert(&e);
    }
    // Chain of bucket 0x100: elements 3, 2, 1, 0.
    table.remove(&elements[3]);  // head
    // Removing the head also clears the removed element's link.
    EXPECT_EQ(elements[3].next, nullptr);
    table.remove(&elements[1]);  // middle
    table.remove(&elements[0]);  // last
    EXPECT_EQ(table.getCount(), 2u);
    EXPECT_EQ(chain(table, 0x100), std::vector<const Element*>{&elements[2]});
    EXPECT_EQ(chain(table, 0x200), std::vector<const Element*>{&elements[4]});

    Element stranger{nullptr, 0x10000001u};
    // An element that is not in the table is rejected even though its hash matches a member's, and
    // the count does not change.
    EXPECT_THROW(table.remove(&stranger), std::invalid_argument);
    EXPECT_EQ(table.getCount(), 2u);
}

TEST(IntrusiveHashTable, TakeBucketAndClear)
{
    IntrusiveHashTable table;
    // 0x00100000 and 0x00100001 both shift to bucket 1, and 0x00200000 to bucket 2, so bucket 0
    // stays empty.
    auto elements = elementsWithHashes({0x00100000u, 0x00100001u, 0x00200000u});
    for (auto& e : elements) {
        table.insert(&e);
    }
    // Taking an empty bucket returns null and removes nothing.
    EXPECT_EQ(table.takeBucket(0), nullptr);
    EXPECT_EQ(table.getCount(), 3u);

    Element* head = table.takeBucket(1);
    ASSERT_EQ(head, &elements[1]);
    // The taken chain keeps its links, newest first, and the count drops by the chain's length of
    // two.
    EXPECT_EQ(head->next, &elements[0]);
    EXPECT_EQ(table.getCount(), 1u);
    EXPECT_EQ(table.getBucketAt(1), nullptr);
    // 4096 equals the bucket count, one past the last valid index.
    EXPECT_THROW(table.takeBucket(4096), std::out_of_range);

    table.clear();
    EXPECT_EQ(table.getCount(), 0u);
    EXPECT_EQ(table.getBucketAt(2), nullptr);
}

TEST(IntrusiveHashTable, IteratorVisitsEveryElementOnceInBucketOrder)
{
    IntrusiveHashTable empty;
    IntrusiveHashTable::Iterator none(&empty);
    Element* out = nullptr;
    EXPECT_FALSE(none.next(&out));

    IntrusiveHashTable table;
    // These land in buckets 0xfff, 0xfff, 0 and 0x800. The expected order is therefore bucket 0,
    // then 0x800, then bucket 0xfff newest first.
    auto elements = elementsWithHashes({0xfff00000u, 0xfff00001u, 0x00000005u, 0x80000000u});
    for (auto& e : elements) {
        table.insert(&e);
    }
    std::vector<Element*> visited;
    IntrusiveHashTable::Iterator it(&table);
    while (it.next(&out)) {
        visited.push_back(out);
    }
    const std::vector<Element*> expected{&elements[2], &elements[3], &elements[1], &elements[0]};
    EXPECT_EQ(visited, expected);
}

TEST(IntrusiveHashTable, ReleasedTableCanBeUsedAgain)
{
    IntrusiveHashTable table;
    table.releaseBuckets();
    // getBucket takes a hash, unlike getBucketAt, which takes an index. After the release it finds
    // nothing.
    EXPECT_EQ(table.getBucket(0), nullptr);
    Element e{nullptr, 42};
    // The insert after the release leaves the table with 4096 buckets again, and 42 >> 20 is
    // bucket 0.
    table.insert(&e);
    EXPECT_EQ(table.getBucket(42), &e);
    EXPECT_EQ(table.getBucketCount(), 4096u);
}
}
