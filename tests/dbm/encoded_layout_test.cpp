// The word layout the writer chooses: header words, value widths, placement of constraints,
// and the boundaries where 16-bit values stop fitting and where the layout choice changes.
#include "dbm/encoded.h"

#include "dbm/dbm.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Matrix = std::vector<raw_t>;
using Words = std::vector<uint32_t>;

// Holds the block of the last write.
struct Block
{
    static uint32_t* allocate(uint32_t words, void* data)
    {
        auto* self = static_cast<Block*>(data);
        self->words.assign(words, 0xeeeeeeee);
        return self->words.data();
    }
    static void release(uint32_t*, uint32_t, void*) {}

    Words words;
};

// The encoded words of m (no reserved words).
Words encode(const Matrix& m, cindex_t dim, bool useGraph, bool allow16)
{
    Block block;
    dbm_writeEncoded(m.data(), dim, useGraph, allow16, &block, Block::allocate, Block::release, 0);
    return block.words;
}

// The initial zone of dimension dim with the constraints (i, j, raw bound) added.
Matrix zone(cindex_t dim, std::initializer_list<dbm::ClockConstraint> constraints)
{
    Matrix m(size_t(dim) * dim);
    dbm_setInit(m.data(), dim);
    for (const auto& c : constraints) EXPECT_TRUE(dbm_constrain(m.data(), dim, c.i, c.j, c.bound));
    return m;
}

Matrix decode(const Words& encoded, cindex_t dim)
{
    Matrix m(size_t(dim) * dim);
    EXPECT_EQ(dbm_readEncoded(m.data(), encoded.data()), dim);
    return m;
}

constexpr uint32_t header(cindex_t dim, uint32_t type, uint32_t count = 0, uint32_t coupleCode = 0)
{
    return dim | (type << 16) | (coupleCode << 19) | (count << 22);
}

TEST(EncodedLayout, SmallDimensions)
{
    Block block;
    const raw_t unit[] = {1};
    EXPECT_EQ(encode(Matrix{1}, 1, true, true), Words{1});
    uint32_t bits[1] = {0};
    dbm_writeEncodedWithGraph(unit, 1, bits, 0, true, &block, Block::allocate, Block::release, 0);
    EXPECT_EQ(block.words, Words{1 | 0x60000});
    EXPECT_EQ(decode(block.words, 1), Matrix{1});

    const raw_t inf = dbm::rawInfinity;
    EXPECT_EQ(encode(zone(2, {}), 2, false, false), Words{0x60002});
    // 16-bit whenever the entries fit, whatever the flags: (0, 1) in the low half.
    EXPECT_EQ(encode(zone(2, {{0, 1, -9}}), 2, false, false), (Words{0x10002, 0xfff7 | (0x7ffeu << 16)}));
    const Matrix wide = zone(2, {{1, 0, 70001}, {0, 1, -9}});
    EXPECT_EQ(encode(wide, 2, true, true), (Words{2, uint32_t(-9), 70001}));
    EXPECT_EQ(decode(encode(zone(2, {{0, 1, -9}}), 2, true, true), 2), (Matrix{1, -9, inf, 1}));
}

TEST(EncodedLayout, InitialZone)
{
    const Matrix init = zone(5, {});
    EXPECT_EQ(encode(init, 5, true, false), Words{5 | 0x60000});
    const Words copy = encode(init, 5, false, true);
    ASSERT_EQ(copy.size(), 11u);
    EXPECT_EQ(copy[0], header(5, 1));
    // Row 0 without its diagonal (four times <= 0), then row 1 (infinity as 32766).
    EXPECT_EQ(copy[1], 0x10001u);
    EXPECT_EQ(copy[2], 0x10001u);
    EXPECT_EQ(copy[3], 0x7ffe7ffeu);
    EXPECT_EQ(dbm_encodedKind(copy.data()), 4u);
}

TEST(EncodedLayout, BitMatrixWinsTheTieWithCouples)
{
    // x1 <= 3, x2 <= 4: the stripped graph is (1, 0) and (2, 0).
    const Matrix m = zone(3, {{1, 0, 7}, {2, 0, 9}});
    const Words words = encode(m, 3, true, true);
    EXPECT_EQ(words, (Words{header(3, 5, 2), 7 | (9u << 16), (1u << 3) | (1u << 6)}));
    EXPECT_EQ(decode(words, 3), m);
}

TEST(EncodedLayout, DenseGraphComesOutAsFullCopy)
{
    // 1 <= x1 <= 3 and 2 <= x2 <= 4: four constraints after stripping.
    const Matrix m = zone(3, {{1, 0, 7}, {0, 1, -1}, {2, 0, 9}, {0, 2, -3}});
    // 16-bit: full copy 4 words, bit matrix 4, couples 4: the full copy wins ties.
    EXPECT_EQ(dbm_encodedKind(encode(m, 3, true, true).data()), 4u);
    // 32-bit: full copy 7 words, bit matrix 6, couples 6.
    const Words words = encode(m, 3, true, false);
    EXPECT_EQ(words[0], header(3, 4, 4));
    EXPECT_EQ(words.size(), 6u);
    EXPECT_EQ(decode(words, 3), m);
}

TEST(EncodedLayout, SixteenBitBoundaries)
{
    struct Case
    {
        raw_t bound;  // on x1 - x0, or on x0 - x1 when negative
        bool fits;
    };
    const Case cases[] = {{32765, true}, {32766, false}, {-32766, true}, {-32767, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        const Matrix m = c.bound > 0 ? zone(3, {{1, 0, c.bound}}) : zone(3, {{0, 1, c.bound}});
        for (bool useGraph : {false, true}) {
            const Words words = encode(m, 3, useGraph, true);
            EXPECT_EQ((words[0] >> 16) & 1, c.fits ? 1u : 0u);
            EXPECT_EQ(decode(words, 3), m);
        }
    }
    // 0x4000 and 0x3ffe fit one by one but not together: the test looks at their bitwise OR.
    const Matrix both = zone(3, {{1, 0, 0x4000}, {2, 0, 0x3ffe}});
    EXPECT_EQ(dbm_encodedKind(encode(both, 3, false, true).data()), 1u);
    EXPECT_EQ(dbm_encodedKind(encode(zone(3, {{1, 0, 0x4000}}), 3, false, true).data()), 4u);
}

TEST(EncodedLayout, CoupleWidthFollowsTheDimension)
{
    struct Case
    {
        cindex_t dim;
        uint32_t code;
        uint32_t couple;  // (dim - 1, 1)
    };
    const Case cases[] = {{16, 0, 15 | (1u << 4)},
                          {17, 1, 16 | (1u << 8)},
                          {256, 1, 255 | (1u << 8)},
                          {257, 2, 256 | (1u << 16)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dim);
        // x_{dim-1} - x_1 <= 3 alone: one constraint, an odd count of 16-bit values.
        const Matrix m = zone(c.dim, {{c.dim - 1, 1, 7}});
        const Words words = encode(m, c.dim, true, true);
        EXPECT_EQ(words, (Words{header(c.dim, 7, 1, c.code), 7, c.couple}));
        EXPECT_EQ(decode(words, c.dim), m);
    }
}

TEST(EncodedLayout, CountMovesToWordOneFrom1024)
{
    // Every clock bounded, so every entry is finite; the graph is padded with further entries
    // of the zone (outside row 0), which changes neither the zone nor its closure.
    const cindex_t dim = 40;
    Matrix m(dim * dim);
    dbm_setInit(m.data(), dim);
    for (cindex_t k = 1; k < dim; ++k) dbm_constrain(m.data(), dim, k, 0, dbm::rawWeak(int32_t(100 + 3 * k)));
    for (uint32_t target : {1023u, 1024u}) {
        SCOPED_TRACE(target);
        Words bits((dim * dim + 31) / 32);
        uint32_t count = dbm_stripZeroLowerBounds(m.data(), dim, bits.data(),
                                                  dbm_minimalGraph(m.data(), dim, bits.data()));
        for (uint32_t p = dim; count < target; ++p) {
            const uint32_t bit = 1u << (p % 32);
            if (p % dim != p / dim && !(bits[p / 32] & bit)) {
                bits[p / 32] |= bit;
                ++count;
            }
        }
        Block block;
        dbm_writeEncodedWithGraph(m.data(), dim, bits.data(), count, false, &block, Block::allocate,
                                  Block::release, 0);
        const uint32_t type4 = dim | 0x40000;
        if (target == 1023) {
            EXPECT_EQ(block.words[0], type4 | (1023u << 22));
        } else {
            EXPECT_EQ(block.words[0], type4 | 0x200000);
            EXPECT_EQ(block.words[1], 1024u);
        }
        EXPECT_EQ(block.words.size(), dbm_encodedSize(block.words.data()));
        EXPECT_EQ(decode(block.words, dim), m);
    }
}

TEST(EncodedLayout, KindsAndSizesFromTheHeader)
{
    struct Case
    {
        Words encoded;
        uint32_t kind;
        size_t size;
    };
    const Case cases[] = {
        {{1}, 0, 1},
        {{0}, 1, 1},
        {{4}, 1, 13},
        {{header(4, 1)}, 4, 7},
        {{header(4, 4, 3)}, 2, 1 + 3 + 1},
        {{header(4, 5, 3)}, 5, 1 + 2 + 1},
        {{header(20, 4) | 0x200000, 1500}, 2, 2 + 1500 + 13},
        {{header(20, 6, 5, 1)}, 3, 1 + 5 + 3},
        {{header(20, 7, 5, 1)}, 6, 1 + 3 + 3},
        {{header(300, 7, 5, 2)}, 6, 1 + 3 + 5},
        {{header(4, 6)}, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.encoded[0]);
        EXPECT_EQ(dbm_encodedKind(c.encoded.data()), c.kind);
        EXPECT_EQ(dbm_encodedSize(c.encoded.data()), c.size);
    }
}

}  // namespace
