// The zone storage interface's defaults, the exact-relation key and the shared record table.
#include "storage/zone_storage.h"

#include "dbm/encoded.h"

namespace base {
const char* const exactRelationKey = "base:EXACT_RELATION";
}

namespace storage {

void ZoneStorage::setProperty(const char*, const void*) {}

AbstractZoneStorage::AbstractZoneStorage(base::DataAllocator* allocator, bool shift) : table(allocator, shift)
{}

uint32_t AbstractZoneStorage::recordWords(Handle handle) const
{
    return handle == 0 ? 0 : static_cast<uint32_t>(dbm_encodedSize(encoded(handle))) + headerWords;
}

}  // namespace storage
