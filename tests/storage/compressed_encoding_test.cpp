// Layout of the compressed storage's handles: the exact handle words of runs, inline fields and
// the one-value form, for integers and for location indexes, and where records take over.
#include "storage/compressed_storage.h"
#include "storage/int_packing.h"
#include "storage_test_support.h"

#include "runtime/location_table.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using storage::Handle;
using storagetest::Held;

// Real record handles carry tag 00 but are nonzero. The test checks this, so 0 is free to stand
// for "expect a record".
constexpr Handle record = 0;  // expected: a record handle (tag 00, not 0)

struct EncodingCase
{
    const char* name;
    std::vector<int32_t> values;
    Handle expected;  // the handle word, or `record`
};

// These give each instance the case's name, both in the test list and in failure output.
std::string caseName(const testing::TestParamInfo<EncodingCase>& info) { return info.param.name; }

void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.name; }

// ---- Integer vectors ------------------------------------------------------------------------

const EncodingCase integerCases[] = {
    {"RunOfThreeZeros", {0, 0, 0}, 13},
    {"RunOfTwoMinusOnes", {-1, -1}, 0x80000009},
    {"RunOfOneZero", {0}, 0x5},
    {"OneValueFive", {5}, 0x14e},
    {"OneValueMinusThree", {-3}, 0xffffff4e},
    {"OneValueLargest", {0x1ffffff}, 0x7fffffce},
    {"OneValueMostNegative", {-0x2000000}, 0x8000000e},
    {"OneValueTooLargeIsRecord", {0x2000000}, record},
    {"OneBitFields", {0, -1, 0}, 0x432},
    {"TwoBitFields", {1, 0, 1}, 0x1136},
    {"FourBitFields", {7, -8}, 0x43aa},
    {"EightBitFields", {100, -100}, 0x27192e},
    {"TwentyThreeOneBitFields",
     {0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1},
     0x80000572},
    {"TwentyFourSmallValuesIsRecord",
     {0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1},
     record},
    {"ThirteenTwoBitValuesIsRecord", {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, record},
    {"FourEightBitValuesIsRecord", {100, 1, 2, 3}, record},
    {"MagnitudeAbove127IsRecord", {128, 0}, record},
};

class CompressedIntegerEncoding : public testing::TestWithParam<EncodingCase>
{};

TEST_P(CompressedIntegerEncoding, GivesTheHandleWordAndReadsBack)
{
    Held<storage::CompressIntStorage> storage(
        new storage::CompressIntStorage(storagetest::newAllocator(), false));
    const EncodingCase& c = GetParam();
    const uint32_t n = static_cast<uint32_t>(c.values.size());
    // The hash is worked out by the test's own helper from the values.
    const Handle h = storage->save(c.values.data(), n, storagetest::hashOf(c.values));
    // For a record only the tag and the record count are fixed, not the word. An inline form must
    // match exactly and use no record.
    if (c.expected == record) {
        EXPECT_NE(h, 0u);
        EXPECT_EQ(h & storage::packing::tagMask, storage::packing::tagRecord);
        EXPECT_EQ(storage->recordCount(), 1u);
    } else {
        // The one-value words follow the form that the last-index case spells out, value << 6 |
        // 0x0e. For example, 5 gives 0x140 | 0x0e = 0x14e and -3 gives 0xffffff40 | 0x0e =
        // 0xffffff4e. The limits are 0x1ffffff and -0x2000000, which give 0x7fffffce and
        // 0x80000000 | 0x0e, so 0x2000000 no longer fits and becomes a record.
        EXPECT_EQ(h, c.expected) << std::hex << h;
        EXPECT_EQ(storage->recordCount(), 0u) << "inline forms take no record";
    }
    // The buffer has one extra slot, preset to 12345. If load wrote more than n values, that
    // sentinel would change.
    std::vector<int32_t> out(n + 1, 12345);
    EXPECT_EQ(storage->load(out.data(), h), n);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + n), c.values);
    EXPECT_EQ(out[n], 12345) << "load wrote past the count";
    EXPECT_TRUE(storage->equal(c.values.data(), n, h));
}

INSTANTIATE_TEST_SUITE_P(Table, CompressedIntegerEncoding, testing::ValuesIn(integerCases), caseName);

// ---- Location indexes -----------------------------------------------------------------------

struct IndexCase
{
    const char* name;
    std::vector<uint32_t> indexes;
    Handle expected;  // the handle word, or `record`
};

std::string indexCaseName(const testing::TestParamInfo<IndexCase>& info) { return info.param.name; }

void PrintTo(const IndexCase& c, std::ostream* out) { *out << c.name; }

// Each case names whether its fields hold the indexes themselves or their successive differences.
// For example, {0, 1, 2, 3} steps by 1 and {10, 12, 14} by 2.
const IndexCase indexCases[] = {
    {"OneValue", {5}, 0x14e},
    {"OneValueOfTheLastIndex", {65534}, (65534u << 6) | 0x0e},
    {"AbsoluteOneBitFields", {1, 0, 1, 0}, 0xa42},
    {"AbsoluteTwoBitFields", {2, 1}, 0x626},
    {"DifferencesOneBitFields", {0, 1, 2, 3}, 0x1c43},
    {"DifferencesFourBitFields", {10, 12, 14}, 0x1153b},
    {"TwentyFourZerosIsRecord", std::vector<uint32_t>(24, 0), record},
    {"WideIndexesAreRecord", {300, 301}, record},
};

class CompressedIndexEncoding : public testing::TestWithParam<IndexCase>
{
protected:
    // One full location table is built per suite and shared by every case, then deleted once at
    // the end.
    static void SetUpTestSuite() { table = storagetest::makeFullLocationTable(); }
    static void TearDownTestSuite()
    {
        delete table;
        table = nullptr;
    }
    static LocationTable* table;
};

// A static member needs this out-of-class definition.
LocationTable* CompressedIndexEncoding::table = nullptr;

TEST_P(CompressedIndexEncoding, GivesTheHandleWordAndReadsBack)
{
    Held<storage::CompressIntStorage> storage(
        new storage::CompressIntStorage(storagetest::newAllocator(), false));
    const IndexCase& c = GetParam();
    // Locations are saved relative to location 0, and the same base must be given back to load and
    // compare.
    const Location* base = &table->at(0);
    std::vector<const Location*> locations;
    for (uint32_t index : c.indexes) locations.push_back(&table->at(index));
    const uint32_t n = static_cast<uint32_t>(locations.size());
    const Handle h = storage->savePointers(locations.data(), n, 7, base);
    if (c.expected == record) {
        EXPECT_NE(h, 0u);
        EXPECT_EQ(h & storage::packing::tagMask, storage::packing::tagRecord);
    } else {
        EXPECT_EQ(h, c.expected) << std::hex << h;
    }
    // Here out has exactly n slots, and the pointers loaded must be the very table entries that
    // were saved.
    std::vector<const Location*> out(n);
    EXPECT_EQ(storage->loadPointers(out.data(), h, base), n);
    EXPECT_EQ(out, locations);
    EXPECT_TRUE(storage->equalPointers(locations.data(), n, base, h));
}

INSTANTIATE_TEST_SUITE_P(Table, CompressedIndexEncoding, testing::ValuesIn(indexCases), indexCaseName);

}  // namespace
