// Bit-packed integer vectors: the handle tags, inline forms and record headers of the compressed storage.
//
// A compressed handle is tagged by its low two bits: 00 a record (0 the empty vector), 01 a
// run of n zeros or n minus ones (count in bits 2-30, value in bit 31), 10 an inline vector of
// values, 11 an inline vector of differences (location indexes only). Inline vectors keep the
// width code w in bits 2-3 (fields of 2^w bits), the count in bits 4 to 8 - w and the fields
// from bit 9 - w up, the first value lowest; w = 3 with count 0 is the one-value form, one
// 26-bit field at bit 6. A record header keeps the hash high half in bits 16-31, the count in
// bits 5-15 (or bit 3 and a count word for counts above 2047), bit 4 for differences and the
// field width code c (2^c bits) in bits 0-2; its fields start at bit 0 of the data words.
// Integer fields are two's complement of their width, index fields unsigned; a difference
// vector is decoded by summing its fields.
#ifndef QUORVA_STORAGE_INT_PACKING_H
#define QUORVA_STORAGE_INT_PACKING_H

#include "storage/handle.h"

#include <cstdint>

namespace storage::packing {

constexpr uint32_t tagMask = 3;
constexpr uint32_t tagRecord = 0;
constexpr uint32_t tagRun = 1;
constexpr uint32_t tagInline = 2;
constexpr uint32_t tagInlineDifferences = 3;

/// Longest run a handle holds.
constexpr uint32_t maxRunCount = 0x1fffffff;
/// Most values an inline form holds (1-bit fields).
constexpr uint32_t maxInlineCount = 23;
/// Largest magnitude of the one-value form of integers (a signed 26-bit field).
constexpr uint32_t maxOneValueMagnitude = 0x1ffffff;
/// Largest index of the one-value form of location indexes.
constexpr uint32_t maxOneValueIndex = 0x3fffff;

/// Record header bits.
constexpr uint32_t recordCountShift = 5;
constexpr uint32_t recordCountMask = 0x7ff;
constexpr uint32_t recordDifferencesBit = 0x10;
constexpr uint32_t recordCountWordBit = 0x8;
constexpr uint32_t recordCodeMask = 7;
/// Largest count kept in the header.
constexpr uint32_t maxShortRecordCount = recordCountMask;

/// Field width code of a vector that fits no inline form.
constexpr int noInlineWidth = -1;

/// The run of n zeros, or of n minus ones.
constexpr Handle runHandle(uint32_t n, bool minusOnes)
{
    return (minusOnes ? 0x80000000u : 0u) | (n << 2) | tagRun;
}
constexpr uint32_t runCount(Handle h) { return (h >> 2) & maxRunCount; }
constexpr bool runOfMinusOnes(Handle h) { return (h & 0x80000000u) != 0; }

/// The one-value form of value (its low 26 bits).
constexpr Handle oneValueHandle(uint32_t value) { return (value << 6) | 0x0e; }
constexpr bool isOneValue(Handle h) { return (h & 0x3f) == 0x0e; }

/// Width code of inline fields of a handle with tag 10 or 11.
constexpr uint32_t inlineWidthCode(Handle h) { return (h >> 2) & 3; }
/// Count field of an inline handle (0 for the one-value form).
constexpr uint32_t inlineCount(Handle h) { return (h >> 4) & ((1u << (5 - inlineWidthCode(h))) - 1); }

/// Inline width code for n integers of magnitude m (the OR of v, or of ~v for v < 0).
constexpr int inlineCodeForIntegers(uint32_t n, uint32_t m)
{
    if (m > 127) return noInlineWidth;
    if (m == 0) return 0;
    if (n <= 12 && m <= 1) return 1;
    if (n <= 6 && m <= 7) return 2;
    if (n <= 3) return 3;
    return noInlineWidth;
}

/// Inline width code for n unsigned fields whose OR is bits.
constexpr int inlineCodeForIndexes(uint32_t n, uint32_t bits)
{
    if (bits >= 256) return noInlineWidth;
    if (bits < 2) return 0;
    if (n <= 12 && bits < 4) return 1;
    if (n <= 6 && bits < 16) return 2;
    if (n <= 3) return 3;
    return noInlineWidth;
}

/// Record width code for integers of magnitude m; 1-bit fields are never used for integers.
constexpr uint32_t recordCodeForIntegers(uint32_t m)
{
    return m <= 1 ? 1 : m <= 7 ? 2 : m <= 127 ? 3 : m <= 0x7fff ? 4 : 5;
}

/// Record width code for unsigned fields whose OR is bits.
constexpr uint32_t recordCodeForIndexes(uint32_t bits)
{
    return bits < 2 ? 0 : bits < 4 ? 1 : bits < 16 ? 2 : bits < 256 ? 3 : bits < 0x10000 ? 4 : 5;
}

/// Mask of a field of width bits (1 to 32).
constexpr uint32_t fieldMask(uint32_t width) { return width >= 32 ? 0xffffffffu : (1u << width) - 1; }

/// A field of width bits read as a two's complement value.
constexpr int32_t signExtend(uint32_t field, uint32_t width)
{
    if (width >= 32) return static_cast<int32_t>(field);
    const uint32_t sign = 1u << (width - 1);
    return static_cast<int32_t>(field & (sign - 1)) - static_cast<int32_t>(field & sign);
}

/// The inline handle with tag, width code w and the n fields value(0) ... value(n - 1).
template <typename Value>
Handle inlineHandle(uint32_t tag, uint32_t w, uint32_t n, Value value)
{
    const uint32_t width = 1u << w;
    const uint32_t mask = fieldMask(width);
    Handle h = tag | (w << 2) | (n << 4);
    uint32_t bit = 9 - w;
    for (uint32_t k = 0; k < n; ++k, bit += width) h |= (value(k) & mask) << bit;
    return h;
}

/// Data words of a record of n fields of width code c.
constexpr uint64_t recordDataWords(uint32_t n, uint32_t c) { return ((uint64_t{n} << c) + 31) >> 5; }

/// Where the fields of a packed vector lie: in the handle itself or in a record's data words.
/// Fields never straddle two words.
struct Fields
{
    const uint32_t* words;
    uint32_t firstBit;
    uint32_t width;  // bits per field, 1 to 32
    uint32_t count;
    bool differences;
};

/// Writes the n fields value(0) ... value(n - 1) of width code c into zeroed data words.
template <typename Value>
void packRecord(uint32_t* data, uint32_t n, uint32_t c, Value value)
{
    if (c == 5) {
        for (uint32_t k = 0; k < n; ++k) data[k] = value(k);
        return;
    }
    const uint32_t width = 1u << c;
    const uint32_t mask = fieldMask(width);
    const uint32_t perWord = 32 >> c;
    for (uint32_t k = 0; k < n; ++k) data[k / perWord] |= (value(k) & mask) << ((k % perWord) << c);
}

/// True when the n fields of width code c in data are value(0) ... value(n - 1), each taken
/// to its field width.
template <typename Value>
bool recordHolds(const uint32_t* data, uint32_t n, uint32_t c, Value value)
{
    const uint32_t width = 1u << c;
    const uint32_t mask = fieldMask(width);
    const uint32_t perWord = 32 >> c;
    for (uint32_t k = 0; k < n; ++k)
        if (((data[k / perWord] >> ((k % perWord) << c)) & mask) != (value(k) & mask)) return false;
    return true;
}

}  // namespace storage::packing

#endif
