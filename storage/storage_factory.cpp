// The storage factories, the storage names and the types of each compression level.
#include "storage/storage_factory.h"

#include "storage/compressed_storage.h"
#include "storage/copy_storage.h"
#include "storage/dbm_storage.h"

#include <stdexcept>

namespace storage {

namespace {

// The factory reads zone types by bit: bit 0 selects 16-bit values, and types 2 and 3 select the
// minimal-graph storage.
constexpr int compressedIntegers = 1;
constexpr int levels = 3;
// Level l gives discrete type discreteTypeOfLevel[l] and zone type zoneTypeOfLevel[l]. Level 2,
// for example, yields discrete type 1 (compressed integers) and zone type 3 (minimal graph on
// int16).
constexpr int discreteTypeOfLevel[levels] = {0, 0, 1};
constexpr int zoneTypeOfLevel[levels] = {0, 1, 3};

// Zone types outside 0 to 3 stand for type 1.
int knownZoneType(int type) { return type >= 0 && type <= 3 ? type : 1; }

// Checked before the level tables are indexed, so a level such as 3 or -1 throws rather than
// reading past them.
void requireLevel(int level)
{
    if (level < 0 || level >= levels) throw std::out_of_range("storage compression level outside 0 to 2");
}

}  // namespace

DiscreteStorage* newDiscreteStorage(base::DataAllocator* allocator, int shift, int type)
{
    if (type == compressedIntegers) return new CompressIntStorage(allocator, shift != 0);
    return new CopyIntStorage(allocator, shift != 0);
}

ZoneStorage* newZoneStorage(base::DataAllocator* allocator, int shift, int type)
{
    // Type 3 gives allow16 true and a MinDBMStorage. Type 7 is read as 1, which gives a DBMStorage
    // with allow16 true.
    const int known = knownZoneType(type);
    const bool allow16 = (known & 1) != 0;
    if (known >= 2) return new MinDBMStorage(allocator, shift != 0, allow16);
    return new DBMStorage(allocator, shift != 0, allow16);
}

const char* discreteStorageName(int type)
{
    return type == compressedIntegers ? "Compress integers" : "Copy integers";
}

const char* zoneStorageName(int type)
{
    static const char* const names[] = {"DBM copy without diagonal", "DBM copy on int16 without diagonal",
                                        "DBM minimal graph reduction",
                                        "DBM minimal graph reduction on int16"};
    // knownZoneType keeps the index within the four names, so type -5 yields the name of type 1.
    return names[knownZoneType(type)];
}

int discreteStorageTypeForLevel(int level)
{
    requireLevel(level);
    return discreteTypeOfLevel[level];
}

int zoneStorageTypeForLevel(int level)
{
    requireLevel(level);
    return zoneTypeOfLevel[level];
}

}  // namespace storage
