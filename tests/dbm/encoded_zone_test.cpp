// Encoded zones as the state storage sees them: written in every representation, read back
// bit-exactly, and compared with DBMs exactly as the raw operations compare the decoded zones.
#include "dbm/encoded.h"

#include "base/version.h"
#include "dbm/dbm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Matrix = std::vector<raw_t>;

// The four storage representations, and the graph form for a caller holding the graph.
enum class Mode
{
    copy32,
    copy16,
    graph32,
    graph16,
    withGraph32,
    withGraph16
};
// The tests loop over this array, so a mode missing from it is never exercised.
const Mode allModes[] = {Mode::copy32,  Mode::copy16,      Mode::graph32,
                         Mode::graph16, Mode::withGraph32, Mode::withGraph16};

const char* modeName(Mode mode)
{
    static const char* const names[] = {"copy32",  "copy16",      "graph32",
                                        "graph16", "withGraph32", "withGraph16"};
    // The table is indexed by the enumerator's integer value, so its order must match the
    // declaration order of Mode.
    return names[static_cast<int>(mode)];
}

// An allocator callback that records the request and hands out a block fenced by sentinels.
class RecordingAllocator
{
public:
    // Every word of the block starts as this value. Words the writer must leave alone are then
    // recognisable by still holding it.
    static constexpr uint32_t sentinel = 0xa5a5a5a5;
    // Extra words after the requested size. A write past the request lands in them and is caught
    // by fencesIntact.
    static constexpr uint32_t fence = 4;

    static uint32_t* allocate(uint32_t words, void* data)
    {
        auto* self = static_cast<RecordingAllocator*>(data);
        ++self->calls;
        self->requested = words;
        // The storage is requested plus fence words, all set to the sentinel. The returned pointer
        // is the start of the block, reserved words included.
        self->storage.assign(words + fence, sentinel);
        return self->storage.data();
    }

    // The writer is expected to allocate exactly once and keep the block, so any release counts as
    // a failure.
    static void release(uint32_t*, uint32_t, void*) { ADD_FAILURE() << "the writer released a block"; }

    // True when neither the reserved words nor the words after the block were written.
    bool fencesIntact(uint32_t reserved) const
    {
        // The first reserved words belong to the caller and must still hold the sentinel after
        // writing.
        for (uint32_t k = 0; k < reserved; ++k)
            if (storage[k] != sentinel) return false;
        // Only the fence after the request is checked. Words between the reserved ones and the
        // request may legitimately equal the sentinel.
        for (uint32_t k = requested; k < requested + fence; ++k)
            if (storage[k] != sentinel) return false;
        return true;
    }

    std::vector<uint32_t> storage;
    uint32_t requested = 0;
    int calls = 0;
};

// Encodes m in the mode into the allocator's block and returns the encoded zone.
const uint32_t* encode(const Matrix& m, cindex_t dim, Mode mode, RecordingAllocator& alloc,
                       uint32_t reserved = 0)
{
    // allow16 only permits 16-bit values; the writer still falls back to 32 bits when an entry
    // does not fit, as the layout tests show.
    const bool allow16 = mode == Mode::copy16 || mode == Mode::graph16 || mode == Mode::withGraph16;
    uint32_t* block = nullptr;
    if (mode == Mode::withGraph32 || mode == Mode::withGraph16) {
        // dbm_minimalGraph fills this bit matrix of dim * dim positions and returns the number of
        // set bits, which the writer takes as the graph size.
        std::vector<uint32_t> bits((size_t(dim) * dim + 31) / 32 + 1);
        const uint32_t count = dbm_minimalGraph(m.data(), dim, bits.data());
        block =
            dbm_writeEncodedWithGraph(m.data(), dim, bits.data(), count, allow16, &alloc,
                                      RecordingAllocator::allocate, RecordingAllocator::release, reserved);
    } else {
        const bool useGraph = mode == Mode::graph32 || mode == Mode::graph16;
        block = dbm_writeEncoded(m.data(), dim, useGraph, allow16, &alloc, RecordingAllocator::allocate,
                                 RecordingAllocator::release, reserved);
    }
    // The writer returns the start of the whole block. The encoded zone begins after the reserved
    // words, and every reader is given that later pointer.
    return block + reserved;
}

// Random closed, non-empty zones whose clocks are >= 0: bounds, differences and equalities
// (so that clocks with fixed differences occur) with constants up to maxConstant.
class ZoneGenerator
{
public:
    explicit ZoneGenerator(uint32_t seed) : rng(seed) {}

    Matrix zone(cindex_t dim, int32_t maxConstant, size_t constraints)
    {
        Matrix m(size_t(dim) * dim);
        dbm_setInit(m.data(), dim);
        // The dim > 1 guard avoids drawing j from uniform(1, 0), which is not a valid range when
        // there is only clock 0.
        for (size_t k = 0; dim > 1 && k < constraints; ++k) {
            const cindex_t i = uniform(0, dim - 1);
            // Adding an offset in 1..dim-1 modulo dim never gives j == i. For example, dim 3, i =
            // 2 and offset 2 give j = 1.
            const cindex_t j = (i + uniform(1, dim - 1)) % dim;
            // The draw covers 0..2 * maxConstant, so after subtracting c lies in [-maxConstant,
            // maxConstant]. With maxConstant 60, c ranges over -60..60.
            const int32_t c = static_cast<int32_t>(uniform(0, 2 * maxConstant)) - maxConstant;
            // About one constraint in six is an equality x_i - x_j = c, written as the two weak
            // bounds c and -c. This is what makes clocks with fixed differences appear.
            if (uniform(0, 5) == 0) {
                constrain(m, dim, i, j, dbm::rawWeak(c));
                constrain(m, dim, j, i, dbm::rawWeak(-c));
            } else {
                constrain(m, dim, i, j, dbm::boundToRaw(c, uniform(0, 1) == 1));
            }
        }
        return m;
    }

    // A zone with a random size and density, small constants when small is set.
    Matrix anyZone(cindex_t dim, bool small) { return zone(dim, small ? 60 : 200000, uniform(0, 4 * dim)); }

    // A zone included in m: m with a few more constraints.
    Matrix tightened(Matrix m, cindex_t dim, int32_t maxConstant)
    {
        // One to three extra constraints are added. Since dbm_constrain only tightens, the result
        // is included in m, and because contradicting bounds are skipped it stays non-empty.
        for (cindex_t k = uniform(1, 3); dim > 1 && k > 0; --k) {
            const cindex_t i = uniform(0, dim - 1);
            const cindex_t j = (i + uniform(1, dim - 1)) % dim;
            constrain(m, dim, i, j,
                      dbm::boundToRaw(static_cast<int32_t>(uniform(0, 2 * maxConstant)) - maxConstant, true));
        }
        return m;
    }

    // Both ends are inclusive, so uniform(0, 1) is a coin flip.
    cindex_t uniform(cindex_t low, cindex_t high)
    {
        return std::uniform_int_distribution<cindex_t>(low, high)(rng);
    }

private:
    // Adds the constraint unless it would empty the zone or break x_j >= 0.
    static void constrain(Matrix& m, cindex_t dim, cindex_t i, cindex_t j, raw_t bound)
    {
        // Row 0 holds x_0 - x_j, which is a lower bound on x_j. Anything looser than "<= 0" there
        // would admit negative values of x_j.
        if (i == 0 && bound > dbm::rawLessEqualZero) return;
        // The opposite entry m[j][i] is the one a new bound on (i, j) must not contradict.
        // Skipping a contradicting bound is what keeps every generated zone non-empty.
        if (!dbm::rawContradicts(bound, m[size_t(j) * dim + i])) dbm_constrain(m.data(), dim, i, j, bound);
    }

    std::mt19937 rng;
};

// Bit 18 is the top bit of the type field in bits 16 to 18. Types 4 to 7 carry a stored graph, and
// the initial-zone word dim | 0x60000 has the bit set as well.
bool isGraphForm(const uint32_t* encoded) { return (encoded[0] & 0x40000) != 0; }

// ---- Round trip ---------------------------------------------------------------------------

TEST(EncodedZone, RoundTripIsBitExactAndSizedAsAllocated)
{
    ZoneGenerator gen(7);
    std::set<uint32_t> kinds;
    for (cindex_t dim : {1u, 2u, 3u, 17u, 40u, 257u}) {
        // Dimension 257 is the first at which couples need 16-bit clock indices. Its zones are
        // large, so only three are drawn per mode.
        const int zones = dim < 257 ? 80 : 3;
        for (Mode mode : allModes) {
            for (int z = 0; z < zones; ++z) {
                // Zone 0 has no constraints, which is the initial zone. The remaining zones
                // alternate between small and large constants.
                const Matrix m = z == 0 ? gen.zone(dim, 1, 0) : gen.anyZone(dim, z % 2 == 0);
                // Zero to three reserved words, cycling with z, check that the writer offsets its
                // output correctly.
                const uint32_t reserved = z % 4;
                SCOPED_TRACE(testing::Message() << "dim " << dim << ", " << modeName(mode) << ", zone " << z);
                RecordingAllocator alloc;
                const uint32_t* encoded = encode(m, dim, mode, alloc, reserved);
                kinds.insert(dbm_encodedKind(encoded));

                ASSERT_EQ(alloc.calls, 1);
                // dbm_encodedSize counts only the encoded words, while the request also covers the
                // reserved ones.
                EXPECT_EQ(dbm_encodedSize(encoded) + reserved, alloc.requested);
                EXPECT_TRUE(alloc.fencesIntact(reserved));
                EXPECT_EQ(dbm_encodedDimension(encoded), dim);

                // The prefilled 0x12345678 makes any entry the reader skips show up as a mismatch.
                Matrix decoded(m.size(), 0x12345678);
                ASSERT_EQ(dbm_readEncoded(decoded.data(), encoded), dim);
                ASSERT_EQ(decoded, m);
            }
        }
    }
    // Header word 1, the three graph placements and both full copies, in 32 and 16 bits.
    EXPECT_EQ(kinds, (std::set<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(EncodedZone, DecodingWithGraphGivesTheMinimalGraph)
{
    ZoneGenerator gen(11);
    for (cindex_t dim : {1u, 2u, 3u, 6u, 17u}) {
        const size_t words = (size_t(dim) * dim + 31) / 32;
        for (Mode mode : allModes) {
            for (int z = 0; z < 40; ++z) {
                SCOPED_TRACE(testing::Message() << "dim " << dim << ", " << modeName(mode) << ", zone " << z);
                const Matrix m = z == 0 ? gen.zone(dim, 1, 0) : gen.anyZone(dim, z % 2 == 0);
                std::vector<uint32_t> expected(words);
                // The expected graph comes from the original matrix, independent of how the zone
                // was stored.
                const uint32_t count = dbm_minimalGraph(m.data(), dim, expected.data());
                RecordingAllocator alloc;
                const uint32_t* encoded = encode(m, dim, mode, alloc);

                // With alreadyRead set, decoded already equals m and only the graph has to be
                // produced. Otherwise the reader must fill every entry of a garbage-filled matrix.
                for (bool alreadyRead : {false, true}) {
                    Matrix decoded = alreadyRead ? m : Matrix(m.size(), 0x12345678);
                    // The bits start as all ones, so the reader must write whole words, clearing
                    // the unused bits beyond dim * dim as well.
                    std::vector<uint32_t> bits(words, 0xffffffff);
                    EXPECT_EQ(dbm_readEncodedWithGraph(bits.data(), encoded, alreadyRead, decoded.data()),
                              count);
                    EXPECT_EQ(decoded, m);
                    // For dim 1 and 2 the whole matrix fits in one word.
                    if (dim >= 3)
                        EXPECT_EQ(bits, expected);
                    else
                        EXPECT_EQ(bits[0], expected[0]);
                }
            }
        }
    }
}

// ---- Comparisons --------------------------------------------------------------------------

// Pairs (a, b) of one dimension: equal, included either way, or unrelated.
std::vector<std::pair<Matrix, Matrix>> zonePairs(ZoneGenerator& gen, cindex_t dim, int n)
{
    std::vector<std::pair<Matrix, Matrix>> pairs;
    for (int k = 0; k < n; ++k) {
        const bool small = k % 2 == 0;
        const Matrix a = gen.anyZone(dim, small);
        // The four kinds cycle with k, and smallness alternates with k % 2. Equal pairs and pairs
        // whose first zone is tighter therefore always use constants up to 60, while the other two
        // kinds use 200000.
        switch (k % 4) {
        case 0:
            pairs.emplace_back(a, a);
            break;
        case 1:
            pairs.emplace_back(a, gen.tightened(a, dim, small ? 60 : 200000));
            break;
        case 2:
            pairs.emplace_back(gen.tightened(a, dim, small ? 60 : 200000), a);
            break;
        default:
            pairs.emplace_back(a, gen.anyZone(dim, small));
        }
    }
    return pairs;
}

TEST(EncodedZone, ComparisonsAgreeWithTheDecodedZone)
{
    ZoneGenerator gen(3);
    for (cindex_t dim : {1u, 2u, 3u, 5u, 17u, 40u, 257u}) {
        const size_t words = (size_t(dim) * dim + 31) / 32;
        const auto pairs = zonePairs(gen, dim, dim < 257 ? 120 : 8);
        for (Mode mode : allModes) {
            for (size_t p = 0; p < pairs.size(); ++p) {
                SCOPED_TRACE(testing::Message() << "dim " << dim << ", " << modeName(mode) << ", pair " << p);
                const Matrix& a = pairs[p].first;
                const Matrix& b = pairs[p].second;
                RecordingAllocator alloc;
                const uint32_t* encoded = encode(b, dim, mode, alloc);
                // The relation of the raw matrices is the reference that every encoded comparison
                // must reproduce.
                const dbm::Relation exact = dbm_relation(a.data(), b.data(), dim);
                const bool equal = exact == dbm::Equal;

                Matrix buffer(a.size(), 0);
                EXPECT_EQ(dbm_relationWithEncoded(a.data(), dim, encoded, buffer.data()), exact);
                // Without a buffer only the Subset bit is reported, so Equal and Subset both come
                // back as Subset, and everything else as Different.
                EXPECT_EQ(dbm_relationWithEncoded(a.data(), dim, encoded, nullptr),
                          (exact & dbm::Subset) ? dbm::Subset : dbm::Different);
                // On graph forms the fast variant reports an equal pair as Subset only.
                const bool quickSubset = isGraphForm(encoded) && equal;
                EXPECT_EQ(dbm_fastRelationWithEncoded(a.data(), dim, encoded, buffer.data()),
                          quickSubset ? dbm::Subset : exact);

                EXPECT_EQ(dbm_isEqualToEncoded(a.data(), dim, encoded), equal);
                std::vector<uint32_t> bits(words);
                uint32_t count = dbm_minimalGraph(a.data(), dim, bits.data());
                EXPECT_EQ(dbm_isEqualToEncodedWithGraph(a.data(), dim, bits.data(), &count, encoded), equal);
                // The decoding comparison is skipped for dimension 1 and for header kind 0, the
                // single-word unit encoding.
                if (dim >= 2 && dbm_encodedKind(encoded) != 0) {
                    Matrix scratch(a.size());
                    EXPECT_EQ(dbm_isEqualToEncodedByDecoding(a.data(), dim, encoded, scratch.data()), equal);
                }

                EXPECT_EQ(dbm_encodedHasZero(encoded), dbm_hasZero(b.data(), dim));

                // Both unions start from a. One takes b as a matrix, the other reads b from its
                // encoding, and the results must match exactly.
                Matrix united = a;
                Matrix expected = a;
                dbm_convexUnion(expected.data(), b.data(), dim);
                dbm_convexUnionWithEncoded(united.data(), dim, encoded, buffer.data());
                EXPECT_EQ(united, expected);
            }
        }
    }
}

// Whether comparing a with the stored graph of b settles the relation without decoding: a is
// strictly tighter at some stored constraint (Subset when it violates none, Different when it
// violates one). Also tells whether a violates one (else a is included in b).
std::pair<bool, bool> settledByStoredGraph(const Matrix& a, const Matrix& b, cindex_t dim)
{
    std::vector<uint32_t> bits((size_t(dim) * dim + 31) / 32);
    // The graph is stripped of zero lower bounds, the same stripping the writer applies before
    // storing a graph, as the layout tests show.
    dbm_stripZeroLowerBounds(b.data(), dim, bits.data(), dbm_minimalGraph(b.data(), dim, bits.data()));
    bool tighter = false;
    bool violated = false;
    for (size_t pos = 0; pos < size_t(dim) * dim; ++pos) {
        if (!((bits[pos / 32] >> (pos % 32)) & 1)) continue;
        // A smaller raw value is a tighter bound. Where b is tighter than a, part of a lies
        // outside that constraint of b.
        violated = violated || b[pos] < a[pos];
        tighter = tighter || a[pos] < b[pos];
    }
    return {tighter, violated};
}

// The storage clears the buffer's first word and keeps the buffer as a decoded copy when that
// word is "<= 0" afterwards. Full copies are compared in place; graph forms are decoded only
// when their stored constraints cannot settle the answer.
TEST(EncodedZone, RelationDecodesIntoTheBufferOnlyWhenUnsettled)
{
    ZoneGenerator gen(5);
    int decodedCount = 0;
    int settledCount = 0;
    for (cindex_t dim : {3u, 9u}) {
        for (Mode mode : allModes) {
            for (const auto& [a, b] : zonePairs(gen, dim, 60)) {
                RecordingAllocator alloc;
                const uint32_t* encoded = encode(b, dim, mode, alloc);
                const auto [settled, violated] = settledByStoredGraph(a, b, dim);
                for (bool fast : {false, true}) {
                    // A zeroed buffer has first word 0, which is strictly below "<= 0" (raw 1). An
                    // untouched buffer is therefore never mistaken for a decoded copy.
                    Matrix buffer(a.size(), 0);
                    if (fast)
                        dbm_fastRelationWithEncoded(a.data(), dim, encoded, buffer.data());
                    else
                        dbm_relationWithEncoded(a.data(), dim, encoded, buffer.data());
                    // Full copies never decode. Graph forms decode only when unsettled, and the
                    // fast variant also skips decoding when a violates no stored constraint,
                    // answering Subset instead.
                    const bool decodes = isGraphForm(encoded) && !settled && !(fast && !violated);
                    decodedCount += decodes;
                    settledCount += isGraphForm(encoded) && settled;
                    // The buffer is either exactly b or still all zeros; a partial decode fails
                    // both.
                    EXPECT_EQ(buffer, decodes ? b : Matrix(a.size(), 0));
                }
            }
        }
    }
    // Both counters must be non-zero, so each branch of the expectation is actually exercised.
    EXPECT_GT(decodedCount, 0);
    EXPECT_GT(settledCount, 0);
}

// Equal counts and equal values at the stored positions are not enough: the graphs must match.
TEST(EncodedZone, EqualityNeedsTheSameGraph)
{
    for (cindex_t dim : {3u, 6u}) {
        // x1 <= 5 and x2 <= 7, against x1 <= 5 and x2 - x1 <= 2 (which implies x2 <= 7).
        Matrix stored(dim * dim), tighter(dim * dim);
        dbm_setInit(stored.data(), dim);
        dbm_setInit(tighter.data(), dim);
        dbm_constrain(stored.data(), dim, 1, 0, dbm::rawWeak(5));
        dbm_constrain(stored.data(), dim, 2, 0, dbm::rawWeak(7));
        dbm_constrain(tighter.data(), dim, 1, 0, dbm::rawWeak(5));
        dbm_constrain(tighter.data(), dim, 2, 1, dbm::rawWeak(2));
        // Only graph forms are tested, because full copies compare every entry anyway.
        for (Mode mode : {Mode::graph32, Mode::graph16}) {
            SCOPED_TRACE(testing::Message() << "dim " << dim << ", " << modeName(mode));
            RecordingAllocator alloc;
            const uint32_t* encoded = encode(stored, dim, mode, alloc);
            ASSERT_TRUE(isGraphForm(encoded));
            EXPECT_FALSE(dbm_isEqualToEncoded(tighter.data(), dim, encoded));
            EXPECT_TRUE(dbm_isEqualToEncoded(stored.data(), dim, encoded));
        }
    }
}

TEST(EncodedZone, EqualityWithGraphLeavesTheCallersGraphStripped)
{
    ZoneGenerator gen(9);
    const cindex_t dim = 6;
    const Matrix a = gen.zone(dim, 20, 8);
    const Matrix other = gen.tightened(a, dim, 20);
    std::vector<uint32_t> bits(2), stripped(2);
    uint32_t count = dbm_minimalGraph(a.data(), dim, bits.data());
    // A second copy of the same graph is computed and stripped here to serve as the expected
    // outcome for bits and count.
    dbm_minimalGraph(a.data(), dim, stripped.data());
    const uint32_t strippedCount = dbm_stripZeroLowerBounds(a.data(), dim, stripped.data(), count);

    RecordingAllocator alloc;
    const uint32_t* encoded = encode(other, dim, Mode::graph32, alloc);
    ASSERT_TRUE(isGraphForm(encoded));
    // The result is ignored. Only the side effect on the caller's graph and count is checked.
    dbm_isEqualToEncodedWithGraph(a.data(), dim, bits.data(), &count, encoded);
    EXPECT_EQ(count, strippedCount);
    EXPECT_EQ(bits, stripped);
}

TEST(EncodedZone, InitialZoneShortcut)
{
    const cindex_t dim = 5;
    // One header word, with type 6 and a count of 0, stands for the whole initial zone.
    const uint32_t encoded[] = {dim | 0x60000};
    Matrix init(dim * dim), decoded(dim * dim);
    dbm_setInit(init.data(), dim);
    EXPECT_EQ(dbm_encodedSize(encoded), 1u);
    EXPECT_EQ(dbm_readEncoded(decoded.data(), encoded), dim);
    EXPECT_EQ(decoded, init);
    EXPECT_TRUE(dbm_encodedHasZero(encoded));
    EXPECT_TRUE(dbm_isEqualToEncoded(init.data(), dim, encoded));

    Matrix bounded = init;
    dbm_constrain(bounded.data(), dim, 2, 0, dbm::rawWeak(4));
    EXPECT_FALSE(dbm_isEqualToEncoded(bounded.data(), dim, encoded));
    Matrix buffer(dim * dim);
    // Any zone of the same dimension is included in the initial zone.
    EXPECT_EQ(dbm_relationWithEncoded(bounded.data(), dim, encoded, buffer.data()), dbm::Subset);
    // The union with the initial zone is the initial zone itself.
    dbm_convexUnionWithEncoded(bounded.data(), dim, encoded, buffer.data());
    EXPECT_EQ(bounded, init);
}

TEST(EncodedZone, ZeroTestOnAFixedAndABoundedClock)
{
    for (Mode mode : allModes) {
        SCOPED_TRACE(modeName(mode));
        // A lower bound of 5 with upper bound 5 fixes x1 = 5, so the zone misses zero. A lower
        // bound of 0 leaves x1 in [0, 5], which contains it.
        for (auto [lower, expected] : {std::pair{5, false}, std::pair{0, true}}) {
            Matrix m(9);
            dbm_setInit(m.data(), 3);
            dbm_constrain(m.data(), 3, 1, 0, dbm::rawWeak(5));
            // x0 - x1 <= -lower is the lower bound x1 >= lower.
            dbm_constrain(m.data(), 3, 0, 1, dbm::rawWeak(-lower));
            RecordingAllocator alloc;
            EXPECT_EQ(dbm_encodedHasZero(encode(m, 3, mode, alloc)), expected);
        }
    }
}

TEST(EncodedZone, OtherDimensionsAreNeitherEqualNorRelated)
{
    ZoneGenerator gen(1);
    const Matrix small = gen.zone(3, 10, 4);
    const Matrix large = gen.zone(4, 10, 4);
    Matrix buffer(16);
    for (Mode mode : allModes) {
        RecordingAllocator alloc;
        const uint32_t* encoded = encode(large, 4, mode, alloc);
        EXPECT_FALSE(dbm_isEqualToEncoded(small.data(), 3, encoded));
        // A dimension mismatch gives Different, never an inclusion.
        EXPECT_EQ(dbm_relationWithEncoded(small.data(), 3, encoded, buffer.data()), dbm::Different);
    }
    // The single word 1 is the dimension-1 encoding, which does not match a zone of dimension 3.
    const uint32_t unit[] = {1};
    EXPECT_FALSE(dbm_isEqualToEncoded(small.data(), 3, unit));
    EXPECT_EQ(dbm_relationWithEncoded(small.data(), 3, unit, buffer.data()), dbm::Different);
}

TEST(EncodedZone, WorksWithThePoolAllocatorHooks)
{
    ZoneGenerator gen(2);
    const Matrix m = gen.zone(10, 100, 15);
    base::DataAllocator pool;
    // Three reserved words are requested through the pool's hooks.
    uint32_t* block = dbm_writeEncoded(m.data(), 10, true, true, &pool, base::DataAllocator::allocateHook,
                                       base::DataAllocator::deallocateHook, 3);
    const uint32_t words = static_cast<uint32_t>(dbm_encodedSize(block + 3) + 3);
    EXPECT_TRUE(pool.isAllocated(block, words));
    Matrix decoded(100);
    dbm_readEncoded(decoded.data(), block + 3);
    EXPECT_EQ(decoded, m);
    pool.deallocate(block, words);
}

// ---- Invalid encodings --------------------------------------------------------------------

std::string fatalText(const std::string& operation)
{
    // The expected standard error output is exact: the message wrapped in ANSI bold red and reset
    // codes, followed by a newline.
    return std::string("\033[1;31m") + QUORVA_VERSION_BANNER + " fatal error: invalid encoded DBM to " +
           operation + "\033[0;0m\n";
}

TEST(EncodedZoneDeathTest, UnsupportedTypeEndsTheProcessWithStatus2)
{
    // Types 2 and 3: couples without a graph.
    static const uint32_t type2[] = {3 | 0x20000, 0, 0, 0, 0, 0, 0};
    static const uint32_t type3[] = {3 | 0x30000, 0, 0, 0, 0, 0, 0};
    static raw_t zone[9];
    static raw_t buffer[9];
    static uint32_t bits[1];
    dbm_setInit(zone, 3);
    // count is the minimal graph size of the initial zone, as the with-graph equality expects.
    uint32_t count = dbm_minimalGraph(zone, 3, bits);
    using testing::Eq;
    using testing::ExitedWithCode;

    EXPECT_EXIT(dbm_readEncoded(buffer, type2), ExitedWithCode(2), Eq(fatalText("read")));
    EXPECT_EXIT(dbm_readEncodedWithGraph(bits, type3, false, buffer), ExitedWithCode(2),
                Eq(fatalText("read")));
    EXPECT_EXIT(dbm_convexUnionWithEncoded(zone, 3, type2, buffer), ExitedWithCode(2), Eq(fatalText("read")));
    EXPECT_EXIT(dbm_encodedHasZero(type3), ExitedWithCode(2), Eq(fatalText("test")));
    EXPECT_EXIT(dbm_isEqualToEncoded(zone, 3, type2), ExitedWithCode(2), Eq(fatalText("compare with")));
    EXPECT_EXIT(dbm_isEqualToEncodedWithGraph(zone, 3, bits, &count, type3), ExitedWithCode(2),
                Eq(fatalText("compare with")));
    EXPECT_EXIT(dbm_isEqualToEncodedByDecoding(zone, 3, type2, buffer), ExitedWithCode(2),
                Eq(fatalText("compare with")));
    EXPECT_EXIT(dbm_relationWithEncoded(zone, 3, type3, buffer), ExitedWithCode(2),
                Eq(fatalText("compute relation with")));
    EXPECT_EXIT(dbm_fastRelationWithEncoded(zone, 3, type2, nullptr), ExitedWithCode(2),
                Eq(fatalText("compute relation with")));
    // Types 2 and 3 map to kind 7, outside the kinds 0 to 6 that the round trip produces.
    EXPECT_EQ(dbm_encodedKind(type2), 7u);
    EXPECT_EQ(dbm_encodedKind(type3), 7u);
}

}  // namespace
