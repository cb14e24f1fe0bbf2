// Storage handles: the 32-bit words by which the storages name stored vectors and zones.
#ifndef QUORVA_STORAGE_HANDLE_H
#define QUORVA_STORAGE_HANDLE_H

#include <cstdint>

namespace storage {

/// A stored vector or zone, as its storage names it: one 32-bit word, compared by value.
///
/// 0 has one meaning in every storage: the empty vector, or the zone of dimension 1. Other
/// handles are private to the storage that made them. A handle of a record is a 32-bit
/// reference into the storage's own record pool (storage/record_pool.h), never a truncated
/// address: (chunk number << 16 | word offset in the chunk) << 2, naming the record's header
/// word. Its low two bits are therefore 0, which leaves the other three tags to the vectors
/// that the compressed integer storage keeps inside the handle itself. A storage addresses up
/// to 2^30 record words (4 GiB) this way.
// An address cut to 32 bits would be ambiguous: records at 0x1_0000_1000 and 0x2_0000_1000 get one handle.
using Handle = uint32_t;

}  // namespace storage

#endif
