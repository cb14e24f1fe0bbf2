// Word layout of encoded zones, shared by the writer and the reader.
//
// Every value and index couple is taken out of, and put into, whole 32-bit words with shifts
// and masks: no 16-bit or byte pointer ever reads the word array, so the code depends neither
// on the byte order nor on aliasing or alignment beyond that of a word.
#ifndef QUORVA_DBM_ENCODED_LAYOUT_H
#define QUORVA_DBM_ENCODED_LAYOUT_H

#include "dbm/bits.h"
#include "dbm/constraints.h"
#include "dbm/scratch.h"

#include <cstddef>
#include <cstdint>

namespace dbm::encoded_layout {

/// Header word fields.
constexpr uint32_t dimensionMask = 0xffff;
constexpr uint32_t values16Bit = 1u << 16;
constexpr uint32_t placedByCouples = 1u << 17;
constexpr uint32_t graphForm = 1u << 18;
constexpr unsigned coupleCodeShift = 19;
constexpr uint32_t countInNextWord = 1u << 21;
constexpr unsigned countShift = 22;
constexpr uint32_t maxHeaderCount = 1023;

/// Type 6 with count 0: the initial zone.
constexpr uint32_t initialZoneHeader = graphForm | placedByCouples;

/// Encoding types (header bits 16-18).
constexpr uint32_t typeCopy32 = 0;
constexpr uint32_t typeCopy16 = 1;
constexpr uint32_t typeBits32 = 4;
constexpr uint32_t typeBits16 = 5;
constexpr uint32_t typeCouples32 = 6;
constexpr uint32_t typeCouples16 = 7;

/// Infinity in the 16-bit full copy.
constexpr uint32_t infinity16 = 0x7ffe;

/// The 16-bit test passes when the magnitude mask of the matrix is below this.
constexpr uint32_t magnitudeLimit16 = 32766;

/// Encoding type of a header word.
inline uint32_t typeOf(uint32_t header) { return (header >> 16) & 7; }

/// Dimension stored in a header word.
inline cindex_t dimensionOf(uint32_t header) { return header & dimensionMask; }

/// True for the one-word headers 0 and 1, which every operation handles before dispatching.
inline bool isOneWordHeader(uint32_t header) { return header <= 1; }

/// Number of header words of a graph form (the count may take word 1).
inline size_t graphHeaderWords(uint32_t header) { return (header & countInNextWord) ? 2 : 1; }

/// Constraint count of a graph form.
inline uint32_t graphCount(const uint32_t* encoded)
{
    return (encoded[0] & countInNextWord) ? encoded[1] : encoded[0] >> countShift;
}

/// Couple size code k for a dimension: each index takes 4 << k bits.
inline unsigned coupleCode(cindex_t dim) { return dim <= 16 ? 0 : dim <= 256 ? 1 : 2; }

using dbm::BitMatrixScratch;
using detail::matrixBitWords;

/// Words of count index couples of code k.
inline size_t coupleWords(uint32_t count, unsigned k) { return ((size_t(count) << (k + 3)) + 31) >> 5; }

/// Words of count values, 16-bit when is16.
inline size_t valueWords(uint32_t count, bool is16) { return is16 ? (size_t(count) + 1) >> 1 : count; }

/// Value k of a 16-bit value area, sign-extended.
inline raw_t value16(const uint32_t* values, size_t k)
{
    uint32_t half = (values[k >> 1] >> ((k & 1) << 4)) & 0xffff;
    return static_cast<raw_t>(half ^ 0x8000) - 0x8000;
}

/// Value k of a 32-bit value area.
inline raw_t value32(const uint32_t* values, size_t k) { return static_cast<raw_t>(values[k]); }

/// The low 16 bits of a raw bound of a 16-bit full copy, infinity as 32766.
inline uint32_t copyHalf(raw_t v)
{
    return v == rawInfinity ? infinity16 : static_cast<uint32_t>(v) & 0xffff;
}

/// Walks the off-diagonal entries of a dim x dim matrix (dim >= 2) in row-major order: the dim
/// entries after each diagonal position, jumping over the next diagonal entry.
template <typename Entry>
class OffDiagonalCursor
{
public:
    OffDiagonalCursor(Entry* matrix, cindex_t dim) : entry(matrix + 1), dim(dim), left(dim) {}

    Entry& next()
    {
        Entry& current = *entry;
        if (--left == 0) {
            entry += 2;
            left = dim;
        } else {
            ++entry;
        }
        return current;
    }

private:
    Entry* entry;
    cindex_t dim;
    cindex_t left;
};

/// Sign-extends a 16-bit value of a full copy, reading 32766 as infinity.
inline raw_t copyHalfValue(uint32_t half)
{
    const raw_t v = static_cast<raw_t>((half & 0xffff) ^ 0x8000) - 0x8000;
    return v == static_cast<raw_t>(infinity16) ? rawInfinity : v;
}

/// Writes values first .. first + count - 1 of a 16-bit full copy (value n is half n & 1 of
/// word n / 2, the low half first) to out as raw bounds. The loop over whole words vectorises,
/// which the pairwise walk of forEachCopyPair cannot.
inline void widenCopyHalves(raw_t* out, const uint32_t* values, size_t first, size_t count)
{
    if (count == 0) return;
    size_t done = 0;
    if ((first & 1) != 0) {
        out[0] = copyHalfValue(values[first >> 1] >> 16);
        done = 1;
    }
    const uint32_t* words = values + ((first + done) >> 1);
    const size_t pairs = (count - done) / 2;
    for (size_t m = 0; m < pairs; ++m) {
        const uint32_t word = words[m];
        out[done + 2 * m] = copyHalfValue(word);
        out[done + 2 * m + 1] = copyHalfValue(word >> 16);
    }
    if (done + 2 * pairs < count) out[count - 1] = copyHalfValue(words[pairs]);
}

/// Number of value words of a 16-bit full copy: n*(n-1) is even, two values per word.
inline size_t copy16Words(cindex_t dim) { return size_t(dim) * (dim - 1) / 2; }

/// Calls f(entry, stored value) for the off-diagonal entries of matrix, in row-major order,
/// paired with the values of a full copy (16-bit when Is16, else 32-bit); stops as soon as f
/// returns false. Returns false when stopped.
template <bool Is16, typename Entry, typename F>
inline bool forEachCopyPair(Entry* matrix, cindex_t dim, const uint32_t* values, F f)
{
    if (dim < 2) return true;
    if (Is16) {
        OffDiagonalCursor<Entry> cursor(matrix, dim);
        for (size_t u = 0, words = copy16Words(dim); u < words; ++u) {
            const uint32_t word = values[u];
            if (!f(cursor.next(), copyHalfValue(word)) || !f(cursor.next(), copyHalfValue(word >> 16)))
                return false;
        }
        return true;
    }
    for (cindex_t k = 0; k + 1 < dim; ++k) {
        /// The dim entries after diagonal position k * (dim + 1).
        Entry* entries = matrix + size_t(k) * (dim + 1) + 1;
        const uint32_t* stored = values + size_t(k) * dim;
        for (cindex_t r = 0; r < dim; ++r) {
            if (!f(entries[r], value32(stored, r))) return false;
        }
    }
    return true;
}

/// A graph-form encoded zone: where its values and its constraint placement lie.
struct GraphView
{
    explicit GraphView(const uint32_t* encoded)
        : dim(dimensionOf(encoded[0])), count(graphCount(encoded)), code((encoded[0] >> coupleCodeShift) & 3),
          values(encoded + graphHeaderWords(encoded[0])),
          placement(values + valueWords(count, (encoded[0] & values16Bit) != 0))
    {}

    cindex_t dim;
    uint32_t count;
    unsigned code;              // couple size code
    const uint32_t* values;     // the value area
    const uint32_t* placement;  // the bit matrix or the couples
};

/// Value k of a value area of 16-bit (Is16) or 32-bit values.
template <bool Is16>
inline raw_t graphValue(const uint32_t* values, size_t k)
{
    return Is16 ? value16(values, k) : value32(values, k);
}

/// Calls f(position, value) for every stored constraint of a graph form, in stored order, with
/// position = i * dim + j; stops as soon as f returns false. Returns false when stopped.
/// Couples selects index couples over a bit matrix.
template <bool Is16, bool Couples, typename F>
inline bool forEachConstraint(const GraphView& g, F f)
{
    if (Couples) {
        const unsigned indexBits = 4u << g.code;
        const uint32_t indexMask = (1u << indexBits) - 1;
        const uint32_t* word = g.placement;
        unsigned shift = 0;
        for (uint32_t t = 0; t < g.count; ++t) {
            const uint32_t couple = *word >> shift;
            const size_t i = couple & indexMask;
            const size_t j = (couple >> indexBits) & indexMask;
            if (!f(i * g.dim + j, graphValue<Is16>(g.values, t))) return false;
            shift += 2 * indexBits;
            if (shift == 32) {
                shift = 0;
                ++word;
            }
        }
        return true;
    }
    const size_t words = matrixBitWords(g.dim);
    uint32_t t = 0;
    for (size_t w = 0; w < words && t < g.count; ++w) {
        for (uint32_t x = g.placement[w]; x != 0; x &= x - 1) {
            if (!f(w * 32 + static_cast<size_t>(__builtin_ctz(x)), graphValue<Is16>(g.values, t++)))
                return false;
        }
    }
    return true;
}

/// Writes the fatal error of an invalid encoded zone for the operation ("read", "test",
/// "compare with", "compute relation with") to standard error and exits with status 2.
[[noreturn]] void invalidEncoded(const char* operation);

}  // namespace dbm::encoded_layout

#endif
