// Reading encoded zones: decoding, decoding with the minimal graph, the zero test and the
// convex union with a DBM.
#include "dbm/encoded.h"
#include "dbm/encoded_layout.h"

#include "dbm/closure_steps.h"
#include "dbm/dbm.h"

#include <cstring>

using namespace dbm::encoded_layout;

namespace {

// ---- Full copies --------------------------------------------------------------------------

void decodeCopy32(raw_t* dst, const uint32_t* encoded)
{
    const cindex_t dim = dimensionOf(encoded[0]);
    const uint32_t* values = encoded + 1;
    for (cindex_t k = 0; k < dim; ++k) dst[size_t(k) * (dim + 1)] = dbm::rawLessEqualZero;
    // The dim entries after each diagonal position k * (dim + 1), k = 0 .. dim-2.
    for (cindex_t k = 0; k + 1 < dim; ++k)
        std::memcpy(dst + size_t(k) * (dim + 1) + 1, values + size_t(k) * dim, size_t(dim) * sizeof(raw_t));
}

void decodeCopy16(raw_t* dst, const uint32_t* encoded)
{
    const cindex_t dim = dimensionOf(encoded[0]);
    const uint32_t* values = encoded + 1;
    for (cindex_t k = 0; k < dim; ++k) dst[size_t(k) * (dim + 1)] = dbm::rawLessEqualZero;
    // The dim entries after each diagonal position k * (dim + 1), k = 0 .. dim-2.
    for (cindex_t k = 0; k + 1 < dim; ++k)
        widenCopyHalves(dst + size_t(k) * (dim + 1) + 1, values, size_t(k) * dim, dim);
}

// ---- Graph forms --------------------------------------------------------------------------

// Decodes a graph form into dst and calls mark(position) for every stored constraint. The
// closure runs only through the clocks of constraints outside row 0: every path that can
// tighten an entry passes through such clocks alone.
template <bool Is16, bool Couples, typename Mark>
void decodeGraphAndMark(raw_t* dst, const GraphView& g, Mark mark)
{
    if (g.dim == 0) return;
    dbm_setInit(dst, g.dim);
    if (g.count == 0) return;
    dbm::detail::ClockBits scratch(g.dim);
    uint32_t* pivots = scratch.data();
    forEachConstraint<Is16, Couples>(g, [&](size_t pos, raw_t v) {
        dst[pos] = v;
        const auto i = static_cast<cindex_t>(pos / g.dim);
        if (i != 0) {
            dbm::detail::setBit(pivots, i);
            dbm::detail::setBit(pivots, pos % g.dim);
        }
        mark(pos);
        return true;
    });
    dbm_closePivots(dst, g.dim, pivots);
}

template <bool Is16, bool Couples>
void decodeGraph(raw_t* dst, const uint32_t* encoded)
{
    decodeGraphAndMark<Is16, Couples>(dst, GraphView(encoded), [](size_t) {});
}

void invalidRead(raw_t*, const uint32_t*) { invalidEncoded("read"); }

using DecodeFn = void (*)(raw_t*, const uint32_t*);
const DecodeFn decoders[8] = {decodeCopy32,
                              decodeCopy16,
                              invalidRead,
                              invalidRead,
                              decodeGraph<false, false>,
                              decodeGraph<true, false>,
                              decodeGraph<false, true>,
                              decodeGraph<true, true>};

// ---- Decoding with the minimal graph -------------------------------------------------------

uint32_t decodeCopyWithGraph(uint32_t* bits, const uint32_t* encoded, bool alreadyRead, raw_t* dst)
{
    if (!alreadyRead) decoders[typeOf(encoded[0])](dst, encoded);
    return dbm_minimalGraph(dst, dimensionOf(encoded[0]), bits);
}

template <bool Is16>
uint32_t decodeBitsWithGraph(uint32_t* bits, const uint32_t* encoded, bool alreadyRead, raw_t* dst)
{
    const GraphView g(encoded);
    std::memcpy(bits, g.placement, matrixBitWords(g.dim) * sizeof(uint32_t));
    if (!alreadyRead) decodeGraphAndMark<Is16, false>(dst, g, [](size_t) {});
    return dbm_restoreZeroLowerBounds(bits, dst, g.dim, g.count);
}

template <bool Is16>
uint32_t decodeCouplesWithGraph(uint32_t* bits, const uint32_t* encoded, bool alreadyRead, raw_t* dst)
{
    const GraphView g(encoded);
    std::memset(bits, 0, matrixBitWords(g.dim) * sizeof(uint32_t));
    if (g.dim == 0) return 0;
    const auto setBit = [bits](size_t pos) { dbm::detail::setBit(bits, pos); };
    if (g.count == 0) {
        // The initial zone: its graph is the lower bounds x_j >= 0.
        if (!alreadyRead) dbm_setInit(dst, g.dim);
        for (cindex_t j = 1; j < g.dim; ++j) setBit(j);
        return g.dim - 1;
    }
    if (alreadyRead) {
        forEachConstraint<Is16, true>(g, [&](size_t pos, raw_t) {
            setBit(pos);
            return true;
        });
    } else {
        decodeGraphAndMark<Is16, true>(dst, g, setBit);
    }
    return dbm_restoreZeroLowerBounds(bits, dst, g.dim, g.count);
}

uint32_t invalidReadWithGraph(uint32_t*, const uint32_t*, bool, raw_t*) { invalidEncoded("read"); }

using DecodeWithGraphFn = uint32_t (*)(uint32_t*, const uint32_t*, bool, raw_t*);
const DecodeWithGraphFn graphDecoders[8] = {decodeCopyWithGraph,           decodeCopyWithGraph,
                                            invalidReadWithGraph,          invalidReadWithGraph,
                                            decodeBitsWithGraph<false>,    decodeBitsWithGraph<true>,
                                            decodeCouplesWithGraph<false>, decodeCouplesWithGraph<true>};

// ---- Zero test ----------------------------------------------------------------------------
// A positive raw bound admits 0. For a full copy the first dim values (row 0 without its
// diagonal, then entry (1, 0)) decide; for a graph every stored value must admit 0.

// True when each of the first n values of a value area admits 0.
template <bool Is16>
bool valuesAdmitZero(const uint32_t* values, size_t n)
{
    for (size_t t = 0; t < n; ++t) {
        if (graphValue<Is16>(values, t) <= 0) return false;
    }
    return true;
}

template <bool Is16>
bool copyHasZero(const uint32_t* encoded)
{
    return valuesAdmitZero<Is16>(encoded + 1, dimensionOf(encoded[0]));
}

template <bool Is16>
bool graphHasZero(const uint32_t* encoded)
{
    const GraphView g(encoded);
    return valuesAdmitZero<Is16>(g.values, g.count);
}

bool invalidTest(const uint32_t*) { invalidEncoded("test"); }

using HasZeroFn = bool (*)(const uint32_t*);
const HasZeroFn zeroTests[8] = {copyHasZero<false>,  copyHasZero<true>,   invalidTest,
                                invalidTest,         graphHasZero<false>, graphHasZero<true>,
                                graphHasZero<false>, graphHasZero<true>};

// ---- Convex union with a full copy --------------------------------------------------------

template <bool Is16>
void unionWithCopy(raw_t* dbm, cindex_t dim, const uint32_t* encoded)
{
    forEachCopyPair<Is16>(dbm, dim, encoded + 1, [](raw_t& entry, raw_t v) {
        if (v > entry) entry = v;
        return true;
    });
}

}  // namespace

cindex_t dbm_readEncoded(raw_t* dst, const uint32_t* encoded)
{
    const uint32_t header = encoded[0];
    if (isOneWordHeader(header)) {
        dst[0] = dbm::rawLessEqualZero;
        return header;
    }
    decoders[typeOf(header)](dst, encoded);
    return dimensionOf(header);
}

uint32_t dbm_readEncodedWithGraph(uint32_t* bits, const uint32_t* encoded, bool alreadyRead, raw_t* dst)
{
    const uint32_t header = encoded[0];
    if (isOneWordHeader(header)) {
        bits[0] = 0;
        if (!alreadyRead) dst[0] = dbm::rawLessEqualZero;
        return 0;
    }
    return graphDecoders[typeOf(header)](bits, encoded, alreadyRead, dst);
}

bool dbm_encodedHasZero(const uint32_t* encoded)
{
    return isOneWordHeader(encoded[0]) || zeroTests[typeOf(encoded[0])](encoded);
}

void dbm_convexUnionWithEncoded(raw_t* dbm, cindex_t dim, const uint32_t* encoded, raw_t* buffer)
{
    if (dim <= 1) return;
    const uint32_t header = encoded[0];
    switch (typeOf(header)) {
    case typeCopy32:
        unionWithCopy<false>(dbm, dim, encoded);
        return;
    case typeCopy16:
        unionWithCopy<true>(dbm, dim, encoded);
        return;
    default:
        if ((header & graphForm) && graphCount(encoded) == 0) {
            dbm_setInit(dbm, dim);
            return;
        }
        dbm_readEncoded(buffer, encoded);
        dbm_convexUnion(dbm, buffer, dim);
    }
}
