// Location indexes: how the discrete storages keep a location, as its place in the location table.
#ifndef QUORVA_STORAGE_LOCATION_INDEX_H
#define QUORVA_STORAGE_LOCATION_INDEX_H

#include "runtime/location.h"

#include <cstdint>

namespace storage {

/// The index of location in the table of location records that starts at base (at most 65535).
// Stored instead of the pointer: n words of a 64-bit pointer array {A, B, C, D} are the halves of
// A and B only, so {A, B, C, D} and {A, B, C, E} would be stored and hashed as equal states.
inline uint32_t indexOf(const Location* location, const Location* base)
{
    return static_cast<uint32_t>(location - base);
}

}  // namespace storage

#endif
