// Tests of the store's key index: lookups by hash and key, growth and erasure in probe runs,
// held against a plain list of the elements that should be present.
#include "storage/key_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
using storage::KeyIndex;

/// An element with a key of its own, so that equal hashes can name different keys.
struct Keyed : IntrusiveHashTable::Element
{
    int key;
};

class KeyIndexOracle
{
public:
    Keyed* make(uint32_t hash, int key)
    {
        auto element = std::make_unique<Keyed>();
        element->next = nullptr;
        element->hash = hash;
        element->key = key;
        owned.push_back(std::move(element));
        return owned.back().get();
    }

    Keyed* lookup(uint32_t hash, int key) const
    {
        const uint32_t slot = index.find(hash, [&](const IntrusiveHashTable::Element* element) {
            return element->hash == hash && static_cast<const Keyed*>(element)->key == key;
        });
        return slot == KeyIndex::notFound ? nullptr : static_cast<Keyed*>(index.at(slot));
    }

    void add(Keyed* element)
    {
        index.reserveOne();
        index.add(element);
        present.push_back(element);
    }

    void erase(Keyed* element)
    {
        const uint32_t slot = index.find(element->hash, [&](const IntrusiveHashTable::Element* candidate) {
            return candidate == element;
        });
        ASSERT_NE(slot, KeyIndex::notFound);
        index.erase(slot);
        present.erase(std::find(present.begin(), present.end(), element));
    }

    /// Every present element is found under its own key, the erased ones are not, and the
    /// index holds nothing else.
    void expectConsistent(const std::string& when) const
    {
        ASSERT_EQ(index.size(), present.size()) << when;
        for (const auto& element : owned) {
            const bool isPresent = std::find(present.begin(), present.end(), element.get()) != present.end();
            ASSERT_EQ(lookup(element->hash, element->key), isPresent ? element.get() : nullptr)
                << when << ": hash " << element->hash << " key " << element->key;
        }
        uint32_t visited = 0;
        index.forEachSlot([&](uint32_t) { ++visited; });
        ASSERT_EQ(visited, present.size()) << when;
    }

    KeyIndex index;
    std::vector<std::unique_ptr<Keyed>> owned;
    std::vector<Keyed*> present;
};

TEST(KeyIndex, EqualHashesOfDifferentKeysAreKeptApart)
{
    KeyIndexOracle oracle;
    Keyed* a = oracle.make(0x12345678, 1);
    Keyed* b = oracle.make(0x12345678, 2);
    oracle.add(a);
    EXPECT_EQ(oracle.lookup(0x12345678, 2), nullptr);
    oracle.add(b);
    EXPECT_EQ(oracle.lookup(0x12345678, 1), a);
    EXPECT_EQ(oracle.lookup(0x12345678, 2), b);

    // Replacing the element of a slot keeps its key findable under the new element.
    Keyed* newer = oracle.make(0x12345678, 1);
    const uint32_t slot = oracle.index.find(0x12345678, [&](const IntrusiveHashTable::Element* element) {
        return element == a;
    });
    oracle.index.replace(slot, newer);
    EXPECT_EQ(oracle.lookup(0x12345678, 1), newer);
    EXPECT_EQ(oracle.lookup(0x12345678, 2), b);
}

// Rows: which hashes the elements get. Few distinct hashes make long probe runs of equal and
// of shared home slots; top-heavy hashes put the run at the end of the table, so it wraps.
struct HashShape
{
    const char* name;
    uint32_t (*hash)(std::mt19937& random);
};

const HashShape hashShapes[] = {
    {"Spread", [](std::mt19937& random) { return static_cast<uint32_t>(random()); }},
    {"FewHashes", [](std::mt19937& random) { return static_cast<uint32_t>(random() % 7) * 0x01000193u; }},
    {"SharedHomes", [](std::mt19937& random) { return static_cast<uint32_t>(((random() % 5) << 24) | (random() & 0xffff)); }},
    {"WrappingRun", [](std::mt19937& random) { return 0xfff00000u | static_cast<uint32_t>(random() & 0xfffff); }},
};

class KeyIndexShapes : public ::testing::TestWithParam<HashShape>
{};

TEST_P(KeyIndexShapes, RandomAddsAndErasesAcrossGrowthKeepEveryKeyFindable)
{
    std::mt19937 random(7);
    KeyIndexOracle oracle;
    int nextKey = 0;
    // 9,000 adds pass two doublings (at 3,073 and 6,145 elements); erasures come in bursts.
    for (int step = 0; step < 12000; ++step) {
        if (step % 3000 == 2999) oracle.expectConsistent("step " + std::to_string(step));
        const bool erase = !oracle.present.empty() && (step % 4 == 3 || (step > 9000 && step % 2 == 0));
        if (erase) {
            oracle.erase(oracle.present[random() % oracle.present.size()]);
        } else {
            oracle.add(oracle.make(GetParam().hash(random), nextKey++));
        }
    }
    oracle.expectConsistent("end");
    while (!oracle.present.empty()) oracle.erase(oracle.present.back());
    oracle.expectConsistent("emptied");
}

INSTANTIATE_TEST_SUITE_P(Hashes, KeyIndexShapes, ::testing::ValuesIn(hashShapes),
                         [](const ::testing::TestParamInfo<HashShape>& info) { return std::string(info.param.name); });

}  // namespace
