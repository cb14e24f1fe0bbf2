/*
 * Keeps caller-owned elements in buckets chosen by the top bits of their hash: bucketIndex shifts
 * right by shift, which initWithBits sets to 32 minus the bit count and grow lowers by one at each
 * doubling. insert counts the elements and calls grow once the count passes limit, and the limit
 * doubles with the table. The Iterator reads the bucket array and the chains directly, so it
 * depends on them staying unchanged.
 */
#include "base/intrusive_hash_table.h"

#include <stdexcept>

namespace {
constexpr uint32_t defaultBits = 12;
}

IntrusiveHashTable::IntrusiveHashTable() { init(); }

IntrusiveHashTable::~IntrusiveHashTable() { releaseBuckets(); }

void IntrusiveHashTable::init() { initWithBits(defaultBits); }

void IntrusiveHashTable::initWithBits(uint32_t bits)
{
    if (bits > maxBits) {
        throw std::invalid_argument("IntrusiveHashTable: at most 31 bucket bits");
    }
    // The new array is allocated before the old one is released, so a failing new leaves the table
    // as it was.
    Element** fresh = new Element*[size_t{1} << bits]();
    releaseBuckets();
    buckets = fresh;
    bucketCount = uint32_t{1} << bits;
    limit = bucketCount * 2;  // may wrap to 0 for 31 bits; the limit is then never exceeded
    if (limit == 0) {
        limit = UINT32_MAX;
    }
    // bits = 0 gives shift 32 and a single bucket.
    shift = 32 - bits;
    count = 0;
}

uint32_t IntrusiveHashTable::bucketIndex(uint32_t hash) const
{
    // A 64-bit shift, because a table of one bucket has shift 32.
    return static_cast<uint32_t>(uint64_t{hash} >> shift);
}

IntrusiveHashTable::Element* IntrusiveHashTable::getBucket(uint32_t hash) const
{
    return buckets != nullptr ? buckets[bucketIndex(hash)] : nullptr;
}

void IntrusiveHashTable::insert(Element* element)
{
    if (buckets == nullptr) {
        init();
    }
    // Pushed at the head of its chain, so insertion does not walk the chain.
    Element** slot = &buckets[bucketIndex(element->hash)];
    element->next = *slot;
    *slot = element;
    // The count is raised first: with limit 8192, the 8193rd insertion doubles the table from 4096
    // buckets.
    if (++count > limit) {
        grow();
    }
}

void IntrusiveHashTable::remove(Element* element)
{
    if (buckets == nullptr) {
        throw std::invalid_argument("IntrusiveHashTable::remove: the element is not in the table");
    }
    // link points at the pointer that refers to the current element, so unlinking the head and
    // unlinking a later element use the same store.
    Element** link = &buckets[bucketIndex(element->hash)];
    while (*link != element) {
        if (*link == nullptr) {
            throw std::invalid_argument("IntrusiveHashTable::remove: the element is not in the table");
        }
        link = &(*link)->next;
    }
    *link = element->next;
    --count;
    element->next = nullptr;
}

IntrusiveHashTable::Element* IntrusiveHashTable::takeBucket(uint32_t index)
{
    // After releaseBuckets, bucketCount is 0, so every index throws here.
    if (index >= bucketCount) {
        throw std::out_of_range("IntrusiveHashTable::takeBucket: no such bucket");
    }
    Element* head = buckets[index];
    // The count falls once per chain element; the elements keep their next links, so the caller
    // receives the whole chain.
    for (Element* e = head; e != nullptr; e = e->next) {
        --count;
    }
    buckets[index] = nullptr;
    return head;
}

void IntrusiveHashTable::clear()
{
    for (uint32_t i = 0; i < bucketCount; ++i) {
        buckets[i] = nullptr;
    }
    count = 0;
}

void IntrusiveHashTable::grow()
{
    // shift 1 means 31 bucket bits, which is maxBits.
    if (shift <= 32 - maxBits) {
        return;
    }
    const uint32_t newShift = shift - 1;
    Element** fresh = new Element*[2 * size_t{bucketCount}];
    for (uint32_t k = 0; k < bucketCount; ++k) {
        Element** low = &fresh[2 * k];
        Element** high = &fresh[2 * k + 1];
        *low = nullptr;
        *high = nullptr;
        for (Element* e = buckets[k]; e != nullptr;) {
            Element* following = e->next;
            // The bit just below the old top bits picks 2k or 2k + 1: going from shift 20 to 19,
            // an element of bucket k lands in hash >> 19, which is 2k plus that bit; each chain
            // comes out reversed.
            Element** slot = ((uint64_t{e->hash} >> newShift) & 1) != 0 ? high : low;
            e->next = *slot;
            *slot = e;
            e = following;
        }
    }
    delete[] buckets;
    buckets = fresh;
    shift = newShift;
    bucketCount *= 2;
    // Saturates at UINT32_MAX instead of wrapping.
    limit = limit > UINT32_MAX / 2 ? UINT32_MAX : limit * 2;
}

void IntrusiveHashTable::releaseBuckets()
{
    delete[] buckets;
    buckets = nullptr;
    bucketCount = 0;
    count = 0;
}

IntrusiveHashTable::Iterator::Iterator(const IntrusiveHashTable* table)
    : table(table), nextBucket(0), bucketCount(table->bucketCount), current(nullptr), lastHead(nullptr)
{
    loadNonEmptyBucket();
}

void IntrusiveHashTable::Iterator::loadNonEmptyBucket()
{
    // Skips empty buckets, using the bucketCount copied at construction.
    while (current == nullptr && nextBucket < bucketCount) {
        current = lastHead = table->buckets[nextBucket++];
    }
}

bool IntrusiveHashTable::Iterator::next(Element** out)
{
    if (current == nullptr) {
        return false;
    }
    *out = current;
    current = current->next;
    loadNonEmptyBucket();
    return true;
}
