// The storage factories: integer-vector and zone storages made by type number, and their names.
#ifndef QUORVA_STORAGE_STORAGE_FACTORY_H
#define QUORVA_STORAGE_STORAGE_FACTORY_H

#include "base/data_allocator.h"
#include "storage/discrete_storage.h"
#include "storage/zone_storage.h"

namespace storage {

/// A new integer-vector storage on allocator (reference count 0): type 1 a
/// CompressIntStorage, any other type a CopyIntStorage. A non-zero shift doubles the table at
/// half load.
DiscreteStorage* newDiscreteStorage(base::DataAllocator* allocator, int shift, int type);

/// A new zone storage on allocator (reference count 0): type 0 a DBMStorage of 32-bit values,
/// 1 a DBMStorage of 16-bit values where they fit, 2 and 3 the same as MinDBMStorage; any
/// other type as 1.
ZoneStorage* newZoneStorage(base::DataAllocator* allocator, int shift, int type);

/// "Compress integers" for type 1, "Copy integers" for every other type.
const char* discreteStorageName(int type);

/// The name of a zone storage type; any type outside 0 to 3 has the name of type 1.
const char* zoneStorageName(int type);

/// The discrete storage type of compression level 0, 1 or 2 (std::out_of_range otherwise).
int discreteStorageTypeForLevel(int level);

/// The zone storage type of compression level 0, 1 or 2 (std::out_of_range otherwise).
int zoneStorageTypeForLevel(int level);

}  // namespace storage

#endif
