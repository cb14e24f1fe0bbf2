// Comparing a DBM with an encoded zone: equality and relation, on the stored form wherever it
// allows, decoding only when it cannot decide.
#include "dbm/encoded.h"
#include "dbm/encoded_layout.h"

#include "base/words.h"
#include "dbm/dbm.h"
#include "dbm/tighter_sides.h"

#include <algorithm>
#include <cstring>

using namespace dbm::encoded_layout;

namespace {

// ---- Full copies --------------------------------------------------------------------------

bool copyEquals32(const raw_t* dbm, cindex_t dim, const uint32_t* encoded)
{
    const uint32_t* values = encoded + 1;
    for (cindex_t k = 0; k + 1 < dim; ++k) {
        if (std::memcmp(dbm + size_t(k) * (dim + 1) + 1, values + size_t(k) * dim,
                        size_t(dim) * sizeof(raw_t)) != 0)
            return false;
    }
    return true;
}

bool copyEquals16(const raw_t* dbm, cindex_t dim, const uint32_t* encoded)
{
    return forEachCopyPair<true>(dbm, dim, encoded + 1, [](raw_t a, raw_t b) { return a == b; });
}

// The sides tighter somewhere (as detail::tighterSides) of dbm's off-diagonal entries and a
// 16-bit full copy's values, run by run, each run widened a block at a time; stops at the end
// of the block after which done(seen) holds.
template <typename Done>
uint32_t copy16TighterSides(const raw_t* dbm, cindex_t dim, const uint32_t* values, Done done)
{
    constexpr size_t block = 64;
    raw_t widened[block];
    uint32_t seen = 0;
    for (cindex_t k = 0; k + 1 < dim; ++k) {
        // The dim entries after diagonal position k * (dim + 1).
        const raw_t* run = dbm + size_t(k) * (dim + 1) + 1;
        for (size_t c = 0; c < dim; c += block) {
            const size_t n = std::min<size_t>(block, dim - c);
            widenCopyHalves(widened, values, size_t(k) * dim + c, n);
            seen = dbm::detail::tighterSides(run + c, widened, n, seen);
            if (done(seen)) return seen;
        }
    }
    return seen;
}

// Exact relation of dbm to a full copy in one scan (with a buffer), or inclusion only.
template <bool Is16>
dbm::Relation copyRelation(const raw_t* dbm, cindex_t dim, const uint32_t* values, bool exact)
{
    if constexpr (Is16) {
        using dbm::detail::bTighterSomewhere;
        if (!exact) {
            const uint32_t seen =
                copy16TighterSides(dbm, dim, values, [](uint32_t s) { return (s & bTighterSomewhere) != 0; });
            return (seen & bTighterSomewhere) != 0 ? dbm::Different : dbm::Subset;
        }
        const uint32_t seen =
            copy16TighterSides(dbm, dim, values, [](uint32_t s) { return s == dbm::Equal; });
        return static_cast<dbm::Relation>(dbm::Equal & ~seen);
    }
    if (!exact) {
        const bool included =
            forEachCopyPair<Is16>(dbm, dim, values, [](raw_t a, raw_t b) { return a <= b; });
        return included ? dbm::Subset : dbm::Different;
    }
    int relation = dbm::Equal;
    forEachCopyPair<Is16>(dbm, dim, values, [&relation](raw_t a, raw_t b) {
        if (a < b)
            relation &= dbm::Subset;
        else if (a > b)
            relation &= dbm::Superset;
        return relation != dbm::Different;
    });
    return static_cast<dbm::Relation>(relation);
}

// ---- Graph forms --------------------------------------------------------------------------

// Equality of dbm, whose stripped minimal graph is bits, with a bit-matrix graph form.
template <bool Is16>
bool bitsEqual(const raw_t* dbm, const uint32_t* bits, const GraphView& g)
{
    if (std::memcmp(bits, g.placement, matrixBitWords(g.dim) * sizeof(uint32_t)) != 0) return false;
    return forEachConstraint<Is16, false>(g, [dbm](size_t pos, raw_t v) { return dbm[pos] == v; });
}

// Equality of dbm, whose stripped minimal graph is bits, with a couple graph form. With no
// constraint left (the counts match), both zones are the initial one.
template <bool Is16>
bool couplesEqual(const raw_t* dbm, const uint32_t* bits, const GraphView& g)
{
    return forEachConstraint<Is16, true>(g, [dbm, bits](size_t pos, raw_t v) {
        return ((bits[pos >> 5] >> (pos & 31)) & 1) != 0 && dbm[pos] == v;
    });
}

// ---- Equality dispatch --------------------------------------------------------------------

using EqualFn = bool (*)(const raw_t* dbm, cindex_t dim, uint32_t* bits, uint32_t* countRef,
                         const uint32_t* encoded);

bool equalCopy32(const raw_t* dbm, cindex_t dim, uint32_t*, uint32_t*, const uint32_t* encoded)
{
    return copyEquals32(dbm, dim, encoded);
}

bool equalCopy16(const raw_t* dbm, cindex_t dim, uint32_t*, uint32_t*, const uint32_t* encoded)
{
    return copyEquals16(dbm, dim, encoded);
}

// Strips the caller's graph (storing the new count) and compares counts before the stored form.
template <bool Is16, bool Couples>
bool equalGraph(const raw_t* dbm, cindex_t dim, uint32_t* bits, uint32_t* countRef, const uint32_t* encoded)
{
    *countRef = dbm_stripZeroLowerBounds(dbm, dim, bits, *countRef);
    const GraphView g(encoded);
    if (g.count != *countRef) return false;
    return Couples ? couplesEqual<Is16>(dbm, bits, g) : bitsEqual<Is16>(dbm, bits, g);
}

bool invalidCompare(const raw_t*, cindex_t, uint32_t*, uint32_t*, const uint32_t*)
{
    invalidEncoded("compare with");
}

const EqualFn equalities[8] = {equalCopy32,
                               equalCopy16,
                               invalidCompare,
                               invalidCompare,
                               equalGraph<false, false>,
                               equalGraph<true, false>,
                               equalGraph<false, true>,
                               equalGraph<true, true>};

// The answer for one-word headers and other dimensions; true when it is decided.
bool equalityDecidedByHeader(const raw_t* dbm, cindex_t dim, uint32_t header, bool& equal)
{
    if (header == 1) {
        equal = dim == 1 && dbm[0] == dbm::rawLessEqualZero;
        return true;
    }
    if (dimensionOf(header) != dim) {
        equal = false;
        return true;
    }
    return false;
}

// ---- Relation dispatch --------------------------------------------------------------------

// Quick relation of dbm to the stored form. decided tells whether the result is final even
// with a buffer.
using QuickRelationFn = dbm::Relation (*)(const raw_t* dbm, cindex_t dim, const uint32_t* encoded, bool exact,
                                          bool& decided);

template <bool Is16>
dbm::Relation copyQuickRelation(const raw_t* dbm, cindex_t dim, const uint32_t* encoded, bool exact,
                                bool& decided)
{
    decided = exact;
    return copyRelation<Is16>(dbm, dim, encoded + 1, exact);
}

// Relation of dbm to the graph-form zone from its stored constraints, which are entries of the
// stored zone's closed DBM: dbm is included unless some constraint is tighter than dbm's entry,
// and a constraint looser than dbm's entry rules out Equal and Superset. decided is set when
// that settles the exact relation: Subset (included, looser somewhere) or Different (both).
template <bool Is16, bool Couples>
dbm::Relation graphQuickRelation(const raw_t* dbm, cindex_t, const uint32_t* encoded, bool exact,
                                 bool& decided)
{
    bool storedTighter = false;
    bool storedLooser = false;
    forEachConstraint<Is16, Couples>(GraphView(encoded), [&](size_t pos, raw_t v) {
        storedTighter = storedTighter || v < dbm[pos];
        storedLooser = storedLooser || dbm[pos] < v;
        return !storedTighter || (exact && !storedLooser);
    });
    decided = storedLooser;
    return storedTighter ? dbm::Different : dbm::Subset;
}

dbm::Relation invalidRelation(const raw_t*, cindex_t, const uint32_t*, bool, bool&)
{
    invalidEncoded("compute relation with");
}

const QuickRelationFn quickRelations[8] = {copyQuickRelation<false>,
                                           copyQuickRelation<true>,
                                           invalidRelation,
                                           invalidRelation,
                                           graphQuickRelation<false, false>,
                                           graphQuickRelation<true, false>,
                                           graphQuickRelation<false, true>,
                                           graphQuickRelation<true, true>};

// Relation with the encoded zone; fast keeps a quick Subset of a graph form undecoded.
dbm::Relation relationWithEncoded(const raw_t* dbm, cindex_t dim, const uint32_t* encoded, raw_t* buffer,
                                  bool fast)
{
    const uint32_t header = encoded[0];
    if (header == 1) {
        if (dim != 1 || dbm[0] != dbm::rawLessEqualZero) return dbm::Different;
        return buffer ? dbm::Equal : dbm::Subset;
    }
    if (dimensionOf(header) != dim) return dbm::Different;
    bool decided = false;
    const dbm::Relation quick = quickRelations[typeOf(header)](dbm, dim, encoded, buffer != nullptr, decided);
    if (buffer == nullptr || decided || (fast && quick == dbm::Subset)) return quick;
    dbm_readEncoded(buffer, encoded);
    return dbm_relation(dbm, buffer, dim);
}

}  // namespace

bool dbm_isEqualToEncodedWithGraph(const raw_t* dbm, cindex_t dim, uint32_t* bits, uint32_t* countRef,
                                   const uint32_t* encoded)
{
    bool equal = false;
    if (equalityDecidedByHeader(dbm, dim, encoded[0], equal)) return equal;
    return equalities[typeOf(encoded[0])](dbm, dim, bits, countRef, encoded);
}

bool dbm_isEqualToEncoded(const raw_t* dbm, cindex_t dim, const uint32_t* encoded)
{
    bool equal = false;
    if (equalityDecidedByHeader(dbm, dim, encoded[0], equal)) return equal;
    if (!(encoded[0] & graphForm)) return equalities[typeOf(encoded[0])](dbm, dim, nullptr, nullptr, encoded);
    BitMatrixScratch scratch(matrixBitWords(dim));
    uint32_t* bits = scratch.data();
    uint32_t count = dbm_minimalGraph(dbm, dim, bits);
    return equalities[typeOf(encoded[0])](dbm, dim, bits, &count, encoded);
}

bool dbm_isEqualToEncodedByDecoding(const raw_t* dbm, cindex_t dim, const uint32_t* encoded, raw_t* buffer)
{
    switch (typeOf(encoded[0])) {
    case typeCopy32:
        return copyEquals32(dbm, dim, encoded);
    case typeCopy16:
        return copyEquals16(dbm, dim, encoded);
    case typeBits32:
    case typeBits16:
    case typeCouples32:
    case typeCouples16:
        dbm_readEncoded(buffer, encoded);
        return base_equalWords(dbm, buffer, size_t(dim) * dim);
    default:
        invalidEncoded("compare with");
    }
}

dbm::Relation dbm_relationWithEncoded(const raw_t* dbm, cindex_t dim, const uint32_t* encoded, raw_t* buffer)
{
    return relationWithEncoded(dbm, dim, encoded, buffer, false);
}

dbm::Relation dbm_fastRelationWithEncoded(const raw_t* dbm, cindex_t dim, const uint32_t* encoded,
                                          raw_t* buffer)
{
    return relationWithEncoded(dbm, dim, encoded, buffer, true);
}
