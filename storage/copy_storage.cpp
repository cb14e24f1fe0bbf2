// The copy storage: plain copies of integer vectors and location indexes, hash-consed.
#include "storage/copy_storage.h"

#include "storage/location_index.h"
#include "storage/word_copy.h"

namespace storage {

CopyIntStorage::CopyIntStorage(base::DataAllocator* allocator, bool shift) : table(allocator, shift) {}

// Header bit 15 marks the long form: the count is then in record[1] and the values start at record
// + 2. Otherwise the low 15 bits are the count, so header 0xABCD0005 means 5 values from record +
// 1.
const uint32_t* CopyIntStorage::data(Handle h, uint32_t& n) const
{
    const uint32_t* record = table.word(h);
    if (record[0] & longFormBit) {
        n = record[1];
        return record + 2;
    }
    n = record[0] & (longFormBit - 1);
    return record + 1;
}

// Each stored index selects nodes[index], and every node on its next chain goes to its own
// position slot.
void CopyIntStorage::loadIndexed(const IndexedNode** out, const IndexedNode* nodes, Handle handle) const
{
    if (handle == 0) return;
    uint32_t n = 0;
    const uint32_t* values = data(handle, n);
    for (uint32_t i = 0; i < n; ++i)
        for (const IndexedNode* node = nodes + values[i]; node != nullptr; node = node->next)
            out[node->position] = node;
}

uint32_t CopyIntStorage::loadPointers(const Location** out, Handle handle, const Location* base) const
{
    if (handle == 0) return 0;
    uint32_t n = 0;
    const uint32_t* indexes = data(handle, n);
    for (uint32_t i = 0; i < n; ++i) out[i] = base + indexes[i];
    return n;
}

Handle CopyIntStorage::savePointers(const Location* const* locations, uint32_t n, uint32_t hash,
                                    const Location* base)
{
    // An empty list is handle 0 and takes no record.
    if (n == 0) return 0;
    const uint32_t header = headerFor(hash, n);
    // The header carries the hash high half and the count, so only same-length lists in the same
    // chain with matching high half are compared index by index. An existing record's handle is
    // returned, so equal lists share one handle.
    const Handle found = find(hash, header, n >= longFormCount, n, [&](const uint32_t* indexes) {
        for (uint32_t i = 0; i < n; ++i)
            if (indexes[i] != indexOf(locations[i], base)) return false;
        return true;
    });
    if (found != 0) return found;
    // The record has n data words. insert throws std::bad_alloc when the record would exceed
    // maxRecordWords.
    return insert(hash, header, n, n, n >= longFormCount, [&](uint32_t* indexes) {
        for (uint32_t i = 0; i < n; ++i) indexes[i] = indexOf(locations[i], base);
    });
}

bool CopyIntStorage::equalPointers(const Location* const* locations, uint32_t n, const Location* base,
                                   Handle handle) const
{
    // Handle 0 equals only the empty list.
    if (handle == 0) return n == 0;
    uint32_t stored = 0;
    const uint32_t* indexes = data(handle, stored);
    if (stored != n) return false;
    for (uint32_t i = 0; i < n; ++i)
        if (indexes[i] != indexOf(locations[i], base)) return false;
    return true;
}

uint32_t CopyIntStorage::load(int32_t* out, Handle handle) const
{
    if (handle == 0) return 0;
    uint32_t n = 0;
    const uint32_t* values = data(handle, n);
    copyValues(reinterpret_cast<uint32_t*>(out), values, n);
    return n;
}

Handle CopyIntStorage::save(const int32_t* values, uint32_t n, uint32_t hash)
{
    if (n == 0) return 0;
    // Values are stored and compared as raw 32-bit words, so a stored vector reloads bit for bit.
    const uint32_t* words = reinterpret_cast<const uint32_t*>(values);
    const uint32_t header = headerFor(hash, n);
    const Handle found = find(hash, header, n >= longFormCount, n,
                              [&](const uint32_t* stored) { return base_equalWords(stored, words, n); });
    if (found != 0) return found;
    return insert(hash, header, n, n, n >= longFormCount,
                  [&](uint32_t* stored) { copyValues(stored, words, n); });
}

bool CopyIntStorage::equal(const int32_t* values, uint32_t n, Handle handle) const
{
    if (handle == 0) return n == 0;
    uint32_t stored = 0;
    const uint32_t* words = data(handle, stored);
    return stored == n && base_equalWords(words, reinterpret_cast<const uint32_t*>(values), n);
}

// Every record is unlinked and the pool's memory is given back, so handles given out earlier must
// not be used afterwards.
void CopyIntStorage::clear() { table.clear(); }

// The count is read from the record's header, or from the word after it in the long form.
uint32_t CopyIntStorage::count(Handle handle) const
{
    if (handle == 0) return 0;
    uint32_t n = 0;
    data(handle, n);
    return n;
}

}  // namespace storage
