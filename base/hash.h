#ifndef QUORVA_BASE_HASH_H
#define QUORVA_BASE_HASH_H

#include <cstddef>
#include <cstdint>

// Jenkins' lookup2 hashes and the doubling of chained hash tables.

/// Hash of n 32-bit words; n = 0 gives seed. Chain parts by passing one result as the next seed.
uint32_t base_hashWords(const uint32_t* p, size_t n, uint32_t seed);

/// Hash of n signed 32-bit words, identical to the unsigned form.
inline uint32_t base_hashWords(const int32_t* p, size_t n, uint32_t seed)
{
    return base_hashWords(reinterpret_cast<const uint32_t*>(p), n, seed);
}

/// Hash of n 16-bit units, read as little-endian data.
uint32_t base_hashHalfWords(const uint16_t* p, size_t n, uint32_t seed);

/// Hash of n bytes, read as little-endian data.
uint32_t base_hashBytes(const void* p, size_t n, uint32_t seed);

/// Head of a record of a singly linked chain: {next, hash}, the caller's data after it.
struct base_SinglyLinked
{
    base_SinglyLinked* next;
    uint32_t hash;
};

/// Head of a record of a doubly linked chain. back is the address of the link that points at
/// the record: the bucket slot or the next field of the record in front of it.
struct base_DoublyLinked
{
    base_DoublyLinked* next;
    base_DoublyLinked** back;
    uint32_t hash;
};

/// Doubles a table of singly linked chains whose bucket is hash & mask. The bucket array must
/// come from new[] (mask + 1 entries); it is replaced by a new[] array of twice the size and
/// mask becomes 2 * mask + 1. Chains reverse their order.
void base_rehashSingly(base_SinglyLinked*** buckets, uint32_t* mask);

/// The same doubling for doubly linked chains; back links are rewritten.
void base_rehashDoubly(base_DoublyLinked*** buckets, uint32_t* mask);

#endif
