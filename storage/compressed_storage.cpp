// The compressed storage: choice of the encoding form, packing, and decoding of every form.
#include "storage/compressed_storage.h"

#include "storage/location_index.h"
#include "storage/word_copy.h"

namespace storage {

using namespace packing;

namespace {

// Calls visit(k, value) for each value of the fields until it answers false; false when it did.
// Fields never straddle two words, so a field that would cross the word's end starts the next.
template <typename Visit>
bool visitFields(const Fields& f, bool asIndexes, Visit visit)
{
    // Fields are read in order from f.words, starting at f.firstBit. A field that would cross bit
    // 32 starts at bit 0 of the next word instead. For example, width 8 from bit 0 reads bits 0,
    // 8, 16 and 24, and the fifth field comes from the next word.
    const uint32_t width = f.width;
    const uint32_t mask = fieldMask(width);
    const uint32_t* word = f.words;
    uint32_t shift = f.firstBit;
    uint32_t sum = 0;
    for (uint32_t k = 0; k < f.count; ++k, shift += width) {
        if (shift + width > 32) {
            ++word;
            shift = 0;
        }
        const uint32_t field = (*word >> shift) & mask;
        uint32_t value;
        // In difference form each field is added to a running unsigned sum, so the visitor sees
        // absolute values: fields 3, 2, 5 give 3, 5, 10. Difference fields are never
        // sign-extended.
        if (f.differences)
            value = sum += field;
        else
            value = asIndexes ? field : static_cast<uint32_t>(signExtend(field, width));
        if (!visit(k, value)) return false;
    }
    return true;
}

}  // namespace

CompressIntStorage::CompressIntStorage(base::DataAllocator* allocator, bool shift)
    : CopyIntStorage(allocator, shift)
{}

// A record's header gives the width code, the difference flag and the count, either in its low
// bits or, when the count-word bit is set, in the next word. The data starts after the header and
// that optional count word.
Fields CompressIntStorage::fieldsOf(const Handle& h) const
{
    if ((h & tagMask) == tagRecord) {
        const uint32_t* record = table.word(h);
        const uint32_t header = record[0];
        const bool hasCountWord = (header & recordCountWordBit) != 0;
        const uint32_t n = hasCountWord ? record[1] : (header >> recordCountShift) & recordCountMask;
        return Fields{record + 1 + hasCountWord, 0, 1u << (header & recordCodeMask), n,
                      (header & recordDifferencesBit) != 0};
    }
    // A one-value handle holds its single 26-bit field in bits 6 to 31 of the handle word itself,
    // which is why the fields point at h.
    if (isOneValue(h)) return Fields{&h, 6, 26, 1, false};
    // Inline fields are 2^w bits wide and start at bit 9 - w of the handle: w = 2 gives 4-bit
    // fields from bit 7.
    const uint32_t w = inlineWidthCode(h);
    return Fields{&h, 9 - w, 1u << w, inlineCount(h), (h & tagMask) == tagInlineDifferences};
}

template <typename Visit>
bool CompressIntStorage::decode(Handle h, bool asIndexes, Visit visit) const
{
    // A run has no fields: its n values are all 0 or all -1, whether read as indexes or as
    // integers.
    if ((h & tagMask) == tagRun) {
        const uint32_t value = runOfMinusOnes(h) ? 0xffffffffu : 0u;
        const uint32_t n = runCount(h);
        for (uint32_t k = 0; k < n; ++k)
            if (!visit(k, value)) return false;
        return true;
    }
    return visitFields(fieldsOf(h), asIndexes, visit);
}

template <typename Value>
Handle CompressIntStorage::saveRecord(uint32_t hash, uint32_t n, uint32_t code, bool differences, Value value)
{
    // Long records keep their count in a separate word, and the header then carries the count-word
    // flag instead of the count.
    const bool hasCountWord = n > maxShortRecordCount;
    // find compares the whole header, so a stored record matches only when hash high half, count
    // form, difference flag and width code all agree. Equal vectors choose the same code, so they
    // still meet.
    const uint32_t header = (hash & 0xffff0000) |
                            (hasCountWord ? recordCountWordBit : n << recordCountShift) |
                            (differences ? recordDifferencesBit : 0) | code;
    const Handle found = find(hash, header, hasCountWord, n,
                              [&](const uint32_t* data) { return recordHolds(data, n, code, value); });
    if (found != 0) return found;
    const uint64_t dataWords = recordDataWords(n, code);
    return insert(hash, header, n, dataWords, hasCountWord, [&](uint32_t* data) {
        // Fields narrower than 32 bits share words, so the data words are zeroed before packRecord
        // writes them.
        if (code < 5) fillRun(reinterpret_cast<int32_t*>(data), static_cast<uint32_t>(dataWords), false);
        packRecord(data, n, code, value);
    });
}

// Each decoded index selects nodes[index], and every node on its next chain is written to its own
// position slot.
void CompressIntStorage::loadIndexed(const IndexedNode** out, const IndexedNode* nodes, Handle handle) const
{
    if (handle == 0) return;
    decode(handle, true, [&](uint32_t, uint32_t index) {
        for (const IndexedNode* node = nodes + index; node != nullptr; node = node->next)
            out[node->position] = node;
        return true;
    });
}

// Difference-coded handles decode to absolute indexes here, so out[k] gets base plus the real
// index.
uint32_t CompressIntStorage::loadPointers(const Location** out, Handle handle, const Location* base) const
{
    if (handle == 0) return 0;
    decode(handle, true, [&](uint32_t k, uint32_t index) {
        out[k] = base + index;
        return true;
    });
    return count(handle);
}

Handle CompressIntStorage::savePointers(const Location* const* locations, uint32_t n, uint32_t hash,
                                        const Location* base)
{
    // An empty list takes no record and is handle 0.
    if (n == 0) return 0;
    uint32_t bits = 0;
    uint32_t differenceBits = 0;
    uint32_t previous = 0;
    // bits ORs all indexes and so bounds the absolute width. differenceBits ORs the steps, the
    // first step being the index itself since previous starts at 0. For indexes below 2^31, a
    // decreasing step wraps to a large unsigned value that makes differenceBits exceed bits.
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t index = indexOf(locations[k], base);
        bits |= index;
        differenceBits |= index - previous;
        previous = index;
    }
    auto absolute = [&](uint32_t k) { return indexOf(locations[k], base); };
    auto difference = [&](uint32_t k) {
        return k == 0 ? indexOf(locations[0], base)
                      : indexOf(locations[k], base) - indexOf(locations[k - 1], base);
    };
    // Differences win only when their OR is smaller. For indexes 64, 65, bits = 65 and the steps
    // 64, 1 also OR to 65, so they are kept absolute.
    const bool differences = differenceBits < bits;
    if (n <= maxInlineCount) {
        if (!differences && n == 1 && bits <= maxOneValueIndex) return oneValueHandle(bits);
        const int w = inlineCodeForIndexes(n, differences ? differenceBits : bits);
        if (w != noInlineWidth) {
            return differences ? inlineHandle(tagInlineDifferences, w, n, difference)
                               : inlineHandle(tagInline, w, n, absolute);
        }
    }
    // A single-index record always uses code 5, 32-bit fields, whatever the index's size.
    const uint32_t code = n == 1 ? 5 : recordCodeForIndexes(differences ? differenceBits : bits);
    return differences ? saveRecord(hash, n, code, true, difference)
                       : saveRecord(hash, n, code, false, absolute);
}

// Handle 0 equals only the empty list. On a count mismatch the values are not decoded, and decode
// stops at the first differing index.
bool CompressIntStorage::equalPointers(const Location* const* locations, uint32_t n, const Location* base,
                                       Handle handle) const
{
    if (handle == 0 || count(handle) != n) return handle == 0 && n == 0;
    return decode(handle, true,
                  [&](uint32_t k, uint32_t index) { return index == indexOf(locations[k], base); });
}

// A run is filled directly. Absolute 32-bit fields are copied word for word, and any other form is
// unpacked with sign extension.
uint32_t CompressIntStorage::load(int32_t* out, Handle handle) const
{
    if (handle == 0) return 0;
    if ((handle & tagMask) == tagRun) {
        fillRun(out, runCount(handle), runOfMinusOnes(handle));
        return runCount(handle);
    }
    const Fields fields = fieldsOf(handle);
    if (fields.width == 32 && !fields.differences) {
        copyValues(reinterpret_cast<uint32_t*>(out), fields.words, fields.count);
    } else {
        visitFields(fields, false, [&](uint32_t k, uint32_t value) {
            out[k] = static_cast<int32_t>(value);
            return true;
        });
    }
    return fields.count;
}

Handle CompressIntStorage::save(const int32_t* values, uint32_t n, uint32_t hash)
{
    if (n == 0) return 0;
    // magnitude ORs each value, or its complement when negative, so 0 and -1 add nothing. For {3,
    // -4}, 3 | ~(-4) = 3. orBits == andBits means every value is equal.
    uint32_t orBits = 0;
    uint32_t andBits = 0xffffffff;
    uint32_t magnitude = 0;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t v = static_cast<uint32_t>(values[k]);
        orBits |= v;
        andBits &= v;
        magnitude |= values[k] >= 0 ? v : ~v;
    }
    // All zeros or all -1s within maxRunCount become a run, with orBits != 0 selecting -1.
    if (magnitude == 0 && orBits == andBits && n <= maxRunCount) return runHandle(n, orBits != 0);
    auto value = [values](uint32_t k) { return static_cast<uint32_t>(values[k]); };
    if (n <= maxInlineCount) {
        if (n == 1 && magnitude <= maxOneValueMagnitude) return oneValueHandle(value(0));
        const int w = inlineCodeForIntegers(n, magnitude);
        if (w != noInlineWidth) return inlineHandle(tagInline, w, n, value);
    }
    // Integer vectors are never difference-coded.
    return saveRecord(hash, n, recordCodeForIntegers(magnitude), false, value);
}

// A run matches only vectors of its length whose every value is its 0 or -1, which is when
// base_differsFromValue answers 0.
bool CompressIntStorage::equal(const int32_t* values, uint32_t n, Handle handle) const
{
    if (handle == 0) return n == 0;
    if ((handle & tagMask) == tagRun) {
        return runCount(handle) == n &&
               base_differsFromValue(values, n, runOfMinusOnes(handle) ? -1 : 0) == 0;
    }
    const Fields fields = fieldsOf(handle);
    if (fields.count != n) return false;
    return visitFields(fields, false,
                       [&](uint32_t k, uint32_t value) { return static_cast<int32_t>(value) == values[k]; });
}

// The count comes from the run handle, the inline handle or the record's header and count word.
uint32_t CompressIntStorage::count(Handle handle) const
{
    if (handle == 0) return 0;
    if ((handle & tagMask) == tagRun) return runCount(handle);
    return fieldsOf(handle).count;
}

}  // namespace storage
