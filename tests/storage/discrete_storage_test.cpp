// Integer-vector storages, plain and compressed: round trips at every width, count and form
// threshold, hash-consing across table doublings, location vectors kept as indexes, the
// empty vector and the masked and indexed operations.
#include "storage/compressed_storage.h"
#include "storage/copy_storage.h"
#include "storage/storage_factory.h"
#include "storage_test_support.h"

#include "runtime/location_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using storage::DiscreteStorage;
using storage::Handle;
using storagetest::Held;

// Selects the storage kind passed to storage::newDiscreteStorage; the parameterised suites below
// run every test once per value.
enum Kind
{
    copyKind = 0,
    compressKind = 1
};

// Produces the prefix of the generated test names, so any kind other than compressKind is reported
// as "Copy".
const char* kindName(int kind) { return kind == compressKind ? "Compress" : "Copy"; }

// The shift is passed straight to the factory; HandlesSurviveTableDoubling expects shift 0 to
// double the bucket table at the 65536th record and shift 1 at the 32768th.
DiscreteStorage* makeStorage(int kind, int shift = 0)
{
    return storage::newDiscreteStorage(storagetest::newAllocator(), shift, kind);
}

// Narrows the size to the 32-bit count the storage API takes; the largest vector used here has
// 32768 values.
uint32_t sizeOf(const std::vector<int32_t>& v) { return static_cast<uint32_t>(v.size()); }

// ---- Round trips ----------------------------------------------------------------------------

struct VectorCase
{
    std::string name;
    std::vector<int32_t> values;
};

// Lets gtest print a case by its name rather than by the raw bytes of the struct.
void PrintTo(const VectorCase& c, std::ostream* out) { *out << c.name; }

// count values cycling through pattern.
std::vector<int32_t> cycle(size_t count, std::vector<int32_t> pattern)
{
    std::vector<int32_t> v(count);
    // The pattern must not be empty, since k % 0 is undefined; for example, cycle(5, {1, 2}) gives
    // {1, 2, 1, 2, 1}.
    for (size_t k = 0; k < count; ++k) v[k] = pattern[k % pattern.size()];
    return v;
}

std::vector<VectorCase> vectorCases()
{
    // Every case needs at least one value, because the round trip indexes values[n - 1] and
    // compares against a count of n - 1. The 25 cases, crossed with both kinds, give 50 test
    // instances.
    return {
        // Field widths on both sides of each limit, negative values sign-extended.
        {"TwoBitLimits", {1, -2, 0, 1}},
        {"FourBitJustAboveTwoBit", {2, -3, 0}},
        {"FourBitLimits", {7, -8, 0, 1, -1, 3}},
        {"EightBitJustAboveFourBit", {8, -9}},
        {"EightBitLimits", {127, -128, 5}},
        {"SixteenBitRecordJustAbove127", {128, -129, 1, 2, 3}},
        {"SixteenBitRecordLimits", {0x7fff, -0x8000, -1, 0, 1}},
        {"ThirtyTwoBitRecord", {0x8000, -0x8001, INT_MAX, INT_MIN, -1}},
        {"OneValueNegativeLimit", {-0x2000000}},
        {"OneValueJustTooLarge", {-0x2000001}},
        // Counts on both sides of each inline capacity.
        {"TwentyThreeMixedSigns", cycle(23, {0, -1, -1})},
        {"TwentyFourMixedSigns", cycle(24, {0, -1, -1})},
        {"TwelveTwoBitValues", cycle(12, {1, -2, 0})},
        {"ThirteenTwoBitValues", cycle(13, {1, -2, 0})},
        {"SixFourBitValues", cycle(6, {7, -8, 3})},
        {"SevenFourBitValues", cycle(7, {7, -8, 3})},
        {"ThreeEightBitValues", {-100, 100, 17}},
        {"FourEightBitValues", {-100, 100, 17, 0}},
        // Runs, and vectors that only nearly are runs.
        {"RunOfZeros", std::vector<int32_t>(1000, 0)},
        {"RunOfMinusOnes", std::vector<int32_t>(1000, -1)},
        {"NearlyARun", cycle(300, {0, 0, 0, 0, 0, -1})},
        // Record counts on both sides of the count word of the compressed records and of the
        // long form of the plain copies.
        {"CompressedShortFormLimit", cycle(2047, {3, -70, 1000})},
        {"CompressedCountWord", cycle(2048, {3, -70, 1000})},
        {"CopyShortFormLimit", cycle(0x7fff, {1, 2, 3, 40000})},
        {"CopyLongForm", cycle(0x8000, {1, 2, 3, 40000})},
    };
}

class DiscreteRoundTrip : public testing::TestWithParam<std::tuple<int, VectorCase>>
{};

TEST_P(DiscreteRoundTrip, LoadsBackAndHashConses)
{
    // The tuple holds the kind first and the case second, matching testing::Combine below.
    Held<DiscreteStorage> storage(makeStorage(std::get<0>(GetParam())));
    const std::vector<int32_t>& values = std::get<1>(GetParam()).values;
    const uint32_t n = sizeOf(values);

    const Handle h = storage->save(values.data(), n, storagetest::hashOf(values));
    ASSERT_NE(h, 0u);
    EXPECT_EQ(storage->count(h), n);
    // One extra slot holds the sentinel 424242, so a load that writes more than the count values
    // is caught at out[n].
    std::vector<int32_t> out(n + 1, 424242);
    EXPECT_EQ(storage->load(out.data(), h), n);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.end() - 1), values);
    EXPECT_EQ(out[n], 424242) << "load wrote past the count";
    EXPECT_TRUE(storage->equal(values.data(), n, h));
    // A count one short of the stored count must not match, even though the prefix agrees.
    EXPECT_FALSE(storage->equal(values.data(), n - 1, h));

    const std::vector<int32_t> copy(values);
    // Saving an equal vector from a different buffer with the same hash must return the existing
    // handle, not store a second copy.
    EXPECT_EQ(storage->save(copy.data(), n, storagetest::hashOf(copy)), h)
        << "an equal vector is a new record";

    std::vector<int32_t> changed(values);
    // Flipping the low bit changes the last value, for example 0 to 1 or -2 to -1, so the vector
    // differs in exactly one position.
    changed[n - 1] ^= 1;
    EXPECT_FALSE(storage->equal(changed.data(), n, h));
    const Handle other = storage->save(changed.data(), n, storagetest::hashOf(changed));
    EXPECT_NE(other, h);
    EXPECT_TRUE(storage->equal(changed.data(), n, other));
    // Re-checks the first handle after a second save, in case that save moved or overwrote its
    // record.
    EXPECT_TRUE(storage->equal(values.data(), n, h)) << "storing another vector changed the first";
}

std::string roundTripName(const testing::TestParamInfo<std::tuple<int, VectorCase>>& info)
{
    // Builds names such as "Compress_TwoBitLimits"; case names use only letters and digits, as
    // gtest parameter names require.
    return std::string(kindName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Vectors, DiscreteRoundTrip,
                         testing::Combine(testing::Values(copyKind, compressKind),
                                          testing::ValuesIn(vectorCases())),
                         roundTripName);

// ---- Behaviour common to both kinds ---------------------------------------------------------

class DiscreteStorageKinds : public testing::TestWithParam<int>
{};

// Gives the kind-only suites the same "Copy" and "Compress" names.
std::string kindParamName(const testing::TestParamInfo<int>& info) { return kindName(info.param); }

INSTANTIATE_TEST_SUITE_P(Kinds, DiscreteStorageKinds, testing::Values(copyKind, compressKind), kindParamName);

TEST_P(DiscreteStorageKinds, EmptyVectorIsHandleZeroWithoutARecord)
{
    Held<DiscreteStorage> storage(makeStorage(GetParam()));
    const int32_t value = 9;
    // A zero count yields handle 0 even with a non-null pointer and a nonzero hash.
    EXPECT_EQ(storage->save(&value, 0, 0x12345678), 0u);
    int32_t out = 77;
    EXPECT_EQ(storage->load(&out, 0), 0u);
    // Loading handle 0 writes nothing, so out keeps its value of 77.
    EXPECT_EQ(out, 77);
    EXPECT_EQ(storage->count(0), 0u);
    EXPECT_TRUE(storage->equal(&value, 0, 0));
    EXPECT_FALSE(storage->equal(&value, 1, 0));
    // The static_cast relies on both kinds deriving from CopyIntStorage, as the other
    // table-inspecting tests also do.
    EXPECT_EQ(static_cast<storage::CopyIntStorage&>(*storage).recordCount(), 0u);
}

// Every vector keeps its handle while the table doubles; with shift 0 the 65536th record
// doubles it, with shift 1 the 32768th.
TEST_P(DiscreteStorageKinds, HandlesSurviveTableDoubling)
{
    // Both shifts are run because they place the doubling at different record counts.
    for (int shift : {0, 1}) {
        SCOPED_TRACE(shift);
        Held<DiscreteStorage> storage(makeStorage(GetParam(), shift));
        auto& table = static_cast<storage::CopyIntStorage&>(*storage);
        const uint32_t doublingRecord = shift == 0 ? 65536 : 32768;
        std::vector<Handle> handles;
        // 70000 records pass both doubling points, 32768 and 65536.
        for (int32_t k = 0; k < 70000; ++k) {
            const std::vector<int32_t> v{k, 100000 - k};  // wide values: always a record
            handles.push_back(storage->save(v.data(), 2, storagetest::hashOf(v)));
            // The bucket count is checked one record before the doubling and again at the doubling
            // record, so a doubling that comes early or late fails.
            if (table.recordCount() == doublingRecord - 1) {
                EXPECT_EQ(table.bucketCount(), 65536u);
            }
            if (table.recordCount() == doublingRecord) {
                EXPECT_EQ(table.bucketCount(), 131072u);
            }
        }
        EXPECT_EQ(table.recordCount(), 70000u);
        // Re-saving after all the doublings must find every old record through the enlarged table
        // and return the original handle.
        for (int32_t k = 0; k < 70000; ++k) {
            const std::vector<int32_t> v{k, 100000 - k};
            ASSERT_EQ(storage->save(v.data(), 2, storagetest::hashOf(v)), handles[k]) << "vector " << k;
            ASSERT_TRUE(storage->equal(v.data(), 2, handles[k]));
        }
        // An unchanged record count shows that none of the re-saves created a duplicate.
        EXPECT_EQ(table.recordCount(), 70000u);
    }
}

// Equal vectors whose callers hash them differently still hash-cons within one chain only; a
// collision of the hash high half never merges different vectors.
TEST_P(DiscreteStorageKinds, CollidingHashesKeepVectorsApart)
{
    Held<DiscreteStorage> storage(makeStorage(GetParam()));
    std::vector<Handle> handles;
    for (int32_t k = 0; k < 200; ++k) {
        const std::vector<int32_t> v{k, -k, 1000 + k};
        // All 200 vectors share one hash, so they are only kept apart by comparing their contents.
        handles.push_back(storage->save(v.data(), 3, 0xabcd0000));
    }
    for (int32_t k = 0; k < 200; ++k) {
        const std::vector<int32_t> v{k, -k, 1000 + k};
        // Each re-save must find its own record among the 199 others that share its hash.
        EXPECT_EQ(storage->save(v.data(), 3, 0xabcd0000), handles[k]);
        std::vector<int32_t> out(3);
        storage->load(out.data(), handles[k]);
        EXPECT_EQ(out, v);
    }
}

TEST_P(DiscreteStorageKinds, ClearForgetsRecordsAndStoresAgain)
{
    Held<DiscreteStorage> storage(makeStorage(GetParam()));
    const std::vector<int32_t> v{1000, 2000, 3000};
    storage->save(v.data(), 3, storagetest::hashOf(v));
    // Clear must drop the record so that the next save stores it anew.
    storage->clear();
    EXPECT_EQ(static_cast<storage::CopyIntStorage&>(*storage).recordCount(), 0u);
    // This handle comes from a freshly cleared table, so it must still load back the full vector.
    const Handle h = storage->save(v.data(), 3, storagetest::hashOf(v));
    std::vector<int32_t> out(3);
    EXPECT_EQ(storage->load(out.data(), h), 3u);
    EXPECT_EQ(out, v);
}

TEST_P(DiscreteStorageKinds, MaskedOperationsKeepTheSelectedPositions)
{
    Held<DiscreteStorage> storage(makeStorage(GetParam()));
    const std::vector<int32_t> values{5, 9, -3, 7, 0, 400};
    // 0b101010 is 42, whose set bits 1, 3 and 5 select the values 9, 7 and 400.
    const uint32_t mask = 0b101010;  // positions 1, 3, 5
    const Handle h = storage->saveMasked(values.data(), 6, &mask, 1, 99);
    EXPECT_EQ(storage->count(h), 3u);
    std::vector<int32_t> out(6, -1);
    // Unselected positions are written as 0, which overwrites the -1 fill.
    EXPECT_EQ(storage->loadMasked(out.data(), 6, h, &mask), 3u);
    EXPECT_EQ(out, (std::vector<int32_t>{0, 9, 0, 7, 0, 400}));
    EXPECT_TRUE(storage->equalMasked(values.data(), 6, h, &mask, 1));
    const std::vector<int32_t> otherUnselected{1, 9, 1, 7, 1, 400};
    // Values outside the mask do not take part in the comparison.
    EXPECT_TRUE(storage->equalMasked(otherUnselected.data(), 6, h, &mask, 1));
    const std::vector<int32_t> otherSelected{5, 9, -3, 8, 0, 400};
    // Only position 3 differs, and it is selected, so the comparison must fail.
    EXPECT_FALSE(storage->equalMasked(otherSelected.data(), 6, h, &mask, 1));
    const uint32_t none = 0;
    // An empty mask selects no values and, like an empty vector, gives handle 0.
    EXPECT_EQ(storage->saveMasked(values.data(), 6, &none, 1, 99), 0u);
}

TEST_P(DiscreteStorageKinds, LoadIndexedWalksTheNodeChainOfEachValue)
{
    Held<DiscreteStorage> storage(makeStorage(GetParam()));
    // Only nodes 1, 3 and 5 are reached. Each node's first member gives the output slot it is
    // expected in, and node 3 links on to node 5.
    storage::IndexedNode nodes[6] = {};
    nodes[1] = {1, nullptr};
    nodes[5] = {2, nullptr};
    nodes[3] = {0, &nodes[5]};
    const std::vector<int32_t> values{3, 1};
    const Handle h = storage->save(values.data(), 2, storagetest::hashOf(values));
    const storage::IndexedNode* out[3] = {};
    // The value 3 yields node 3 in slot 0 and its successor node 5 in slot 2; the value 1 yields
    // node 1 in slot 1.
    storage->loadIndexed(out, nodes, h);
    EXPECT_EQ(out[0], &nodes[3]);
    EXPECT_EQ(out[1], &nodes[1]);
    EXPECT_EQ(out[2], &nodes[5]);
}

// ---- Location vectors -----------------------------------------------------------------------

class LocationVectors : public testing::TestWithParam<int>
{
protected:
    // One full location table is built per suite and shared by both kinds. Its entries are
    // addressed by index, up to 65534 in these cases.
    static void SetUpTestSuite() { table = storagetest::makeFullLocationTable(); }
    static void TearDownTestSuite()
    {
        delete table;
        table = nullptr;
    }

    // Turns indexes into pointers into the shared table, as the pointer operations take them.
    static std::vector<const Location*> locations(const std::vector<uint32_t>& indexes)
    {
        std::vector<const Location*> result;
        for (uint32_t index : indexes) result.push_back(&table->at(index));
        return result;
    }
    // Entry 0 is the base passed to every pointer save, load and compare.
    static const Location* base() { return &table->at(0); }
    static uint32_t hashOf(const std::vector<uint32_t>& indexes)
    {
        // The hash is taken over the index words, so it does not depend on the pointer width.
        return base_hashWords(indexes.data(), indexes.size(), 0);
    }

    static LocationTable* table;
};

LocationTable* LocationVectors::table = nullptr;

INSTANTIATE_TEST_SUITE_P(Kinds, LocationVectors, testing::Values(copyKind, compressKind), kindParamName);

std::vector<uint32_t> ascending(uint32_t first, uint32_t count, uint32_t step)
{
    std::vector<uint32_t> v(count);
    // For example, ascending(100, 12, 3) gives 100, 103 and so on up to 133.
    for (uint32_t k = 0; k < count; ++k) v[k] = first + k * step;
    return v;
}

TEST_P(LocationVectors, RoundTripInEveryForm)
{
    Held<DiscreteStorage> storage(makeStorage(GetParam()));
    // The cases cover single values, repeats, descending order, both sides of the inline counts, a
    // long stride ending at 59990, 2048 values and the top index 65534.
    const std::vector<std::vector<uint32_t>> cases = {
        {0},
        {65534},
        {0, 0, 0},
        {3, 2, 1, 0},
        ascending(0, 23, 1),
        ascending(7, 24, 1),
        ascending(100, 12, 3),
        {65534, 0, 65534},
        ascending(10, 3000, 20),
        ascending(0, 2048, 1),
        {255, 256, 65535 - 1, 1},
    };
    for (const std::vector<uint32_t>& indexes : cases) {
        // Only the first six indexes are traced, so the 2048- and 3000-value cases stay readable.
        SCOPED_TRACE(testing::PrintToString(
            std::vector<uint32_t>(indexes.begin(), indexes.begin() + std::min<size_t>(indexes.size(), 6))));
        const std::vector<const Location*> locs = locations(indexes);
        const uint32_t n = static_cast<uint32_t>(locs.size());
        const Handle h = storage->savePointers(locs.data(), n, hashOf(indexes), base());
        EXPECT_EQ(storage->count(h), n);
        std::vector<const Location*> out(n);
        EXPECT_EQ(storage->loadPointers(out.data(), h, base()), n);
        EXPECT_EQ(out, locs);
        EXPECT_TRUE(storage->equalPointers(locs.data(), n, base(), h));
        EXPECT_EQ(storage->savePointers(locs.data(), n, hashOf(indexes), base()), h);
        std::vector<const Location*> moved(locs);
        // The last pointer moves to a neighbouring entry, index - 1, or 1 when the index is 0; for
        // example, {0, 0, 0} becomes {0, 0, 1}.
        moved[n - 1] = &table->at(indexes[n - 1] == 0 ? 1 : indexes[n - 1] - 1);
        EXPECT_FALSE(storage->equalPointers(moved.data(), n, base(), h));
    }
    const Location* none = nullptr;
    // An empty pointer vector also gives handle 0 and compares equal to it.
    EXPECT_EQ(storage->savePointers(&none, 0, 0, base()), 0u);
    EXPECT_TRUE(storage->equalPointers(&none, 0, base(), 0));
}

// Read as 32-bit words, the first n words of two n-process arrays of 64-bit pointers that
// differ only in their second half are the same. Stored as indexes they stay apart, inline
// (4 processes) and as records (30 processes), also when the caller's hashes collide.
TEST_P(LocationVectors, VectorsDifferingOnlyInTheirUpperHalfStayApart)
{
    for (uint32_t n : {4u, 30u}) {
        SCOPED_TRACE(n);
        // first holds indexes 40 to 40 + n - 1. second differs only in its last index, which lies
        // in the second half of the array.
        std::vector<uint32_t> first = ascending(40, n, 1);
        std::vector<uint32_t> second = first;
        second[n - 1] = 1000;
        const std::vector<const Location*> a = locations(first);
        const std::vector<const Location*> b = locations(second);
        // With 8-byte pointers, n * 4 bytes cover only the first n / 2 pointers, which are equal;
        // where pointers are 4 bytes, this assertion stops the test.
        ASSERT_EQ(std::memcmp(a.data(), b.data(), n * sizeof(uint32_t)), 0)
            << "the fixture needs a shared lower half";

        // With collide set, both saves pass hash 5, so only a full comparison of the stored
        // indexes can keep them apart.
        for (bool collide : {false, true}) {
            // A fresh storage for each round stops the colliding round from finding records left
            // by the first round.
            Held<DiscreteStorage> storage(makeStorage(GetParam()));
            const Handle ha = storage->savePointers(a.data(), n, collide ? 5 : hashOf(first), base());
            const Handle hb = storage->savePointers(b.data(), n, collide ? 5 : hashOf(second), base());
            EXPECT_NE(ha, hb);
            EXPECT_FALSE(storage->equalPointers(b.data(), n, base(), ha));
            EXPECT_FALSE(storage->equalPointers(a.data(), n, base(), hb));
            std::vector<const Location*> out(n);
            storage->loadPointers(out.data(), hb, base());
            EXPECT_EQ(out, b);
        }
    }
}

}  // namespace
