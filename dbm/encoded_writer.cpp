// Writing encoded zones: full copies and minimal-graph forms, 32-bit or 16-bit values.
#include "dbm/encoded.h"
#include "dbm/encoded_layout.h"

#include "dbm/dbm.h"

#include <cstring>

using namespace dbm::encoded_layout;

namespace {

// The block of reserved + size words from the caller's allocator, and where the zone goes.
struct Block
{
    uint32_t* start;
    uint32_t* zone;
};

Block allocateBlock(size_t size, uint32_t reserved, void* data, base::allocateWords_f alloc)
{
    uint32_t* start = alloc(static_cast<uint32_t>(reserved + size), data);
    return Block{start, start + reserved};
}

bool fits16Bit(const raw_t* dbm, cindex_t dim) { return dbm_magnitudeMask(dbm, dim) < magnitudeLimit16; }

// ---- Full copies --------------------------------------------------------------------------

size_t copySize(cindex_t dim, bool is16)
{
    const size_t entries = size_t(dim) * (dim - 1);
    return (is16 ? entries >> 1 : entries) + 1;
}

// The off-diagonal entries in row-major order as raw bounds: the dim words that follow each
// diagonal position k * (dim + 1), k = 0 .. dim-2.
void writeCopy32(uint32_t* out, const raw_t* dbm, cindex_t dim)
{
    out[0] = dim;
    uint32_t* values = out + 1;
    for (cindex_t k = 0; k + 1 < dim; ++k, values += dim)
        std::memcpy(values, dbm + size_t(k) * (dim + 1) + 1, size_t(dim) * sizeof(raw_t));
}

// The off-diagonal entries as 16-bit values, two per word, low half first.
void writeCopy16(uint32_t* out, const raw_t* dbm, cindex_t dim)
{
    out[0] = dim | values16Bit;
    OffDiagonalCursor<const raw_t> cursor(dbm, dim);
    for (size_t u = 1, words = copy16Words(dim); u <= words; ++u) {
        const uint32_t low = copyHalf(cursor.next());
        out[u] = low | (copyHalf(cursor.next()) << 16);
    }
}

uint32_t* writeCopy(const raw_t* dbm, cindex_t dim, bool is16, uint32_t reserved, void* data,
                    base::allocateWords_f alloc)
{
    Block block = allocateBlock(copySize(dim, is16), reserved, data, alloc);
    if (is16)
        writeCopy16(block.zone, dbm, dim);
    else
        writeCopy32(block.zone, dbm, dim);
    return block.start;
}

uint32_t* writeOneWord(uint32_t header, uint32_t reserved, void* data, base::allocateWords_f alloc)
{
    Block block = allocateBlock(1, reserved, data, alloc);
    block.zone[0] = header;
    return block.start;
}

// Dimensions 0, 1 and 2, whatever the caller asked for.
uint32_t* writeSmall(const raw_t* dbm, cindex_t dim, uint32_t reserved, void* data,
                     base::allocateWords_f alloc)
{
    if (dim <= 1) return writeOneWord(dim, reserved, data, alloc);
    const raw_t upper = dbm[2];  // (1, 0)
    const raw_t lower = dbm[1];  // (0, 1)
    if (lower == dbm::rawLessEqualZero && upper == dbm::rawInfinity)
        return writeOneWord(2 | initialZoneHeader, reserved, data, alloc);
    return writeCopy(dbm, 2, fits16Bit(dbm, 2), reserved, data, alloc);
}

// ---- Graph forms --------------------------------------------------------------------------

enum class GraphLayout
{
    copy,
    bitMatrix,
    couples
};

// The smallest layout for count >= 1 constraints of a dimension >= 3; ties go to the full
// copy first, then to the bit matrix.
GraphLayout chooseLayout(cindex_t dim, uint32_t count, bool is16, size_t& size)
{
    const size_t fixed = (count <= maxHeaderCount ? 1 : 2) + valueWords(count, is16);
    const size_t bitMatrixSize = fixed + matrixBitWords(dim);
    const size_t coupleSize = fixed + coupleWords(count, coupleCode(dim));
    const size_t fullSize = copySize(dim, is16);
    if (fullSize <= bitMatrixSize && fullSize <= coupleSize) {
        size = fullSize;
        return GraphLayout::copy;
    }
    if (bitMatrixSize <= coupleSize) {
        size = bitMatrixSize;
        return GraphLayout::bitMatrix;
    }
    size = coupleSize;
    return GraphLayout::couples;
}

// Writes the header (and count word); returns where the values start.
uint32_t* writeGraphHeader(uint32_t* out, uint32_t typeBits, uint32_t count)
{
    if (count <= maxHeaderCount) {
        out[0] = typeBits | (count << countShift);
        return out + 1;
    }
    out[0] = typeBits | countInNextWord;
    out[1] = count;
    return out + 2;
}

// Accumulates values into the value area, 32 or 16 bits each.
class ValueWriter
{
public:
    ValueWriter(uint32_t* out, bool is16) : out(out), is16(is16) {}

    void put(raw_t v)
    {
        if (!is16) {
            *out++ = static_cast<uint32_t>(v);
        } else if (high) {
            *out++ = pending | ((static_cast<uint32_t>(v) & 0xffff) << 16);
            high = false;
        } else {
            pending = static_cast<uint32_t>(v) & 0xffff;
            high = true;
        }
    }

    // Stores a half-filled last word (its upper half zero); returns the end of the area.
    uint32_t* finish()
    {
        if (high) *out++ = pending;
        return out;
    }

private:
    uint32_t* out;
    bool is16;
    bool high = false;
    uint32_t pending = 0;
};

// Accumulates index couples of (8 << k) bits, packed from bit 0 upwards.
class CoupleWriter
{
public:
    CoupleWriter(uint32_t* out, unsigned code) : out(out), indexBits(4u << code) {}

    void put(uint32_t i, uint32_t j)
    {
        word |= (i | (j << indexBits)) << shift;
        shift += 2 * indexBits;
        if (shift == 32) {
            *out++ = word;
            word = 0;
            shift = 0;
        }
    }

    void finish()
    {
        if (shift != 0) *out = word;
    }

private:
    uint32_t* out;
    unsigned indexBits;
    unsigned shift = 0;
    uint32_t word = 0;
};

// Calls f(position) for every set bit of the bit matrix, in increasing position.
template <typename F>
void forEachSetBit(const uint32_t* bits, size_t words, F f)
{
    for (size_t w = 0; w < words; ++w) {
        for (uint32_t x = bits[w]; x != 0; x &= x - 1) f(w * 32 + static_cast<size_t>(__builtin_ctz(x)));
    }
}

// Writes the stripped graph (count >= 1, dimension >= 3) in its smallest layout.
uint32_t* writeGraph(const raw_t* dbm, cindex_t dim, const uint32_t* bits, uint32_t count, bool allow16,
                     uint32_t reserved, void* data, base::allocateWords_f alloc)
{
    const bool is16 = allow16 && fits16Bit(dbm, dim);
    size_t size = 0;
    const GraphLayout layout = chooseLayout(dim, count, is16, size);
    if (layout == GraphLayout::copy) return writeCopy(dbm, dim, is16, reserved, data, alloc);

    Block block = allocateBlock(size, reserved, data, alloc);
    const size_t graphWords = matrixBitWords(dim);
    uint32_t typeBits = dim | graphForm | (is16 ? values16Bit : 0);
    if (layout == GraphLayout::bitMatrix) {
        ValueWriter values(writeGraphHeader(block.zone, typeBits, count), is16);
        forEachSetBit(bits, graphWords, [&](size_t b) { values.put(dbm[b]); });
        std::memcpy(values.finish(), bits, graphWords * sizeof(uint32_t));
    } else {
        const unsigned code = coupleCode(dim);
        typeBits |= placedByCouples | (code << coupleCodeShift);
        uint32_t* valueArea = writeGraphHeader(block.zone, typeBits, count);
        ValueWriter values(valueArea, is16);
        CoupleWriter couples(valueArea + valueWords(count, is16), code);
        forEachSetBit(bits, graphWords, [&](size_t b) {
            values.put(dbm[b]);
            couples.put(static_cast<uint32_t>(b / dim), static_cast<uint32_t>(b % dim));
        });
        values.finish();
        couples.finish();
    }
    return block.start;
}

}  // namespace

uint32_t* dbm_writeEncoded(const raw_t* dbm, cindex_t dim, bool useGraph, bool allow16, void* data,
                           base::allocateWords_f alloc, base::releaseWords_f, uint32_t reserved)
{
    if (dim <= 2) return writeSmall(dbm, dim, reserved, data, alloc);
    if (!useGraph) return writeCopy(dbm, dim, allow16 && fits16Bit(dbm, dim), reserved, data, alloc);

    BitMatrixScratch scratch(matrixBitWords(dim));
    uint32_t* bits = scratch.data();
    uint32_t count = dbm_minimalGraph(dbm, dim, bits);
    count = dbm_stripZeroLowerBounds(dbm, dim, bits, count);
    if (count == 0) return writeOneWord(dim | initialZoneHeader, reserved, data, alloc);
    return writeGraph(dbm, dim, bits, count, allow16, reserved, data, alloc);
}

uint32_t* dbm_writeEncodedWithGraph(const raw_t* dbm, cindex_t dim, uint32_t* bits, uint32_t count,
                                    bool allow16, void* data, base::allocateWords_f alloc,
                                    base::releaseWords_f, uint32_t reserved)
{
    count = dbm_stripZeroLowerBounds(dbm, dim, bits, count);
    if (count == 0) return writeOneWord(dim | initialZoneHeader, reserved, data, alloc);
    if (dim <= 2) return writeSmall(dbm, dim, reserved, data, alloc);
    return writeGraph(dbm, dim, bits, count, allow16, reserved, data, alloc);
}
