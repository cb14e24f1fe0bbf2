// The storage factories: the class and value width of every type number, the names, the
// compression levels, and the allocator's life across the storages made on it.
#include "storage/compressed_storage.h"
#include "storage/copy_storage.h"
#include "storage/dbm_storage.h"
#include "storage/storage_factory.h"
#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using storagetest::Held;

TEST(StorageFactory, DiscreteTypes)
{
    base::DataAllocator* allocator = storagetest::newAllocator();
    allocator->takeReference();
    for (int type : {-1, 0, 1, 2, 7}) {
        // Only type 1 gives compressing integer storage. Types -1, 0, 2 and 7 give copy storage,
        // and the dynamic_cast below shows the compressing type is also a CopyIntStorage.
        Held<storage::DiscreteStorage> made(storage::newDiscreteStorage(allocator, 0, type));
        EXPECT_EQ(made->getReferenceCount(), 1) << "a new storage starts without holders";
        const bool compressed = dynamic_cast<storage::CompressIntStorage*>(made.get()) != nullptr;
        EXPECT_EQ(compressed, type == 1) << type;
        EXPECT_NE(dynamic_cast<storage::CopyIntStorage*>(made.get()), nullptr);
        EXPECT_STREQ(storage::discreteStorageName(type), type == 1 ? "Compress integers" : "Copy integers");
        // While a storage exists, it adds one reference to the test's.
        EXPECT_EQ(allocator->getReferenceCount(), 2);
    }
    EXPECT_EQ(allocator->getReferenceCount(), 1) << "a destroyed storage keeps its allocator reference";
    allocator->dropReference();
}

struct ZoneType
{
    int type;
    bool minimalGraph;
    const char* name;
};

TEST(StorageFactory, ZoneTypesAndNames)
{
    // Types 2 and 3 build minimal-graph storage. Types 7 and -2 fall back to the int16 copy
    // storage and its name.
    const ZoneType types[] = {
        {0, false, "DBM copy without diagonal"},          {1, false, "DBM copy on int16 without diagonal"},
        {2, true, "DBM minimal graph reduction"},         {3, true, "DBM minimal graph reduction on int16"},
        {7, false, "DBM copy on int16 without diagonal"}, {-2, false, "DBM copy on int16 without diagonal"},
    };
    for (const ZoneType& t : types) {
        SCOPED_TRACE(t.type);
        // The fresh allocator is held only by the storage made on it.
        Held<storage::ZoneStorage> made(storage::newZoneStorage(storagetest::newAllocator(), 0, t.type));
        EXPECT_EQ(dynamic_cast<storage::MinDBMStorage*>(made.get()) != nullptr, t.minimalGraph);
        EXPECT_NE(dynamic_cast<storage::DBMStorage*>(made.get()), nullptr);
        EXPECT_STREQ(storage::zoneStorageName(t.type), t.name);
    }
}

// A zone whose bounds all fit 16 bits takes fewer words in the types that allow them, and
// fewer again as a minimal graph.
TEST(StorageFactory, SixteenBitTypesStoreSmallerRecords)
{
    // Five clocks (dimension 6) each in [1,5], so every bound fits 16 bits.
    dbm::dbm_t zone = storagetest::box(6, 1, 5);
    uint32_t words[4] = {};
    for (int type = 0; type < 4; ++type) {
        Held<storage::ZoneStorage> made(storage::newZoneStorage(storagetest::newAllocator(), 0, type));
        const storage::Handle h = made->save(zone, storagetest::hashOf(zone));
        words[type] = static_cast<storage::DBMStorage&>(*made).recordWords(h);
    }
    // The int16 types (1 and 3) take fewer words than their full-width twins (0 and 2). The
    // minimal graph (2) takes fewer words than the plain copy (0).
    EXPECT_LT(words[1], words[0]);
    EXPECT_LT(words[3], words[2]);
    EXPECT_LT(words[2], words[0]);
}

TEST(StorageFactory, CompressionLevels)
{
    // Level 2 selects compressed integers (type 1) and the int16 minimal graph (type 3). Levels
    // outside 0..2 throw out_of_range.
    EXPECT_EQ(storage::discreteStorageTypeForLevel(0), 0);
    EXPECT_EQ(storage::discreteStorageTypeForLevel(1), 0);
    EXPECT_EQ(storage::discreteStorageTypeForLevel(2), 1);
    EXPECT_EQ(storage::zoneStorageTypeForLevel(0), 0);
    EXPECT_EQ(storage::zoneStorageTypeForLevel(1), 1);
    EXPECT_EQ(storage::zoneStorageTypeForLevel(2), 3);
    EXPECT_THROW(storage::discreteStorageTypeForLevel(3), std::out_of_range);
    EXPECT_THROW(storage::zoneStorageTypeForLevel(-1), std::out_of_range);
}

}  // namespace
