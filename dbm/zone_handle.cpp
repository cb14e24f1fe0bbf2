// Zone handle: lifetime, copy-on-write, whole-zone assignment, comparisons and text form.
#include <cstdio>
#include <vector>

#include "dbm/bits.h"
#include "dbm/fed.h"
#include "dbm/intern_table.h"
#include "dbm/scratch.h"
#include "dbm/zone_handle.h"

namespace dbm {

dbm_t::dbm_t(const raw_t* m, cindex_t dim) : idbm(emptyWord(dim)) { setBody(DBMBody::createCopy(m, dim)); }

// Retaining the other body before releasing this one keeps self-assignment and two handles of one
// body working: the body never drops to zero references in between.
dbm_t& dbm_t::operator=(const dbm_t& other)
{
    other.retainBody();
    releaseBody();
    idbm = other.idbm;
    return *this;
}

// The other handle is left empty with its own dimension; the self test matters because releasing
// this body first would free the body about to be taken over.
dbm_t& dbm_t::operator=(dbm_t&& other) noexcept
{
    if (this != &other) {
        uintptr_t word = other.idbm;
        other.idbm = emptyWord(other.getDimension());
        releaseBody();
        idbm = word;
    }
    return *this;
}

void dbm_t::setEmptyKeepDim()
{
    cindex_t dim = getDimension();
    releaseBody();
    idbm = emptyWord(dim);
}

// Returns a matrix only this handle holds: a body with at most one reference is reused, after
// leaving the intern table if it is interned, so the table never sees it change; a shared body is
// copied.
raw_t* dbm_t::makeUnique()
{
    DBMBody* b = body();
    if (b->refCount <= 1) {
        if (b->isInterned()) InternTable::unlink(b);
        return b->matrix();
    }
    DBMBody* copy = DBMBody::createCopy(b->matrix(), b->dim());
    --b->refCount;  // shared, so it stays alive
    setBody(copy);
    return copy->matrix();
}

// Like makeUnique but for a caller that writes every entry: an empty or shared handle gets a newly
// created body rather than a copy, since the old contents would be overwritten anyway.
raw_t* dbm_t::prepareOverwrite()
{
    cindex_t dim = getDimension();
    if (!isEmpty() && !isShared()) {
        if (body()->isInterned()) InternTable::unlink(body());
        return body()->matrix();
    }
    DBMBody* fresh = DBMBody::create(dim);
    releaseBody();
    setBody(fresh);
    return fresh->matrix();
}

void dbm_t::adoptCopy(const raw_t* m, cindex_t n)
{
    DBMBody* fresh = DBMBody::createCopy(m, n);
    releaseBody();
    setBody(fresh);
}

void dbm_t::shareUnit() { *this = unitZone(); }

// Equal contents keep the body and any sharing; the same dimension and an unshared body write in
// place through makeUnique, which also leaves the intern table; anything else takes a new copy.
void dbm_t::copyFrom(const raw_t* m, cindex_t n)
{
    if (!isEmpty() && body()->dim() == n) {
        if (base_equalWords(body()->matrix(), m, matrixWords(n))) return;
        if (!isShared()) {
            copyMatrix(makeUnique(), m, n);
            return;
        }
    }
    adoptCopy(m, n);
}

void dbm_t::copyTo(raw_t* buf, cindex_t n) const
{
    QUORVA_DBM_REQUIRE(isEmpty() || n == getDimension());
    // An empty zone writes only buf[0], as -1; the other entries of buf are left as they were.
    if (isEmpty())
        buf[0] = -1;
    else
        copyMatrix(buf, body()->matrix(), n);
}

void dbm_t::setInit()
{
    cindex_t dim = getDimension();
    // An empty handle of dimension 1 shares the unit zone instead of creating a body.
    if (isEmpty() && dim == 1) {
        shareUnit();
        return;
    }
    // A shared body that already holds the initial zone is kept, so the call neither copies nor
    // breaks the sharing.
    if (!isEmpty() && isShared() && dbm_isInit(body()->matrix(), dim)) return;
    dbm_setInit(prepareOverwrite(), dim);
}

void dbm_t::setZero()
{
    cindex_t dim = getDimension();
    if (isEmpty() && dim == 1) {
        shareUnit();
        return;
    }
    // Same shortcut as in setInit, taken when base_differsFromValue returns 0 for the shared
    // matrix.
    if (!isEmpty() && isShared() &&
        base_differsFromValue(body()->matrix(), matrixWords(dim), rawLessEqualZero) == 0)
        return;
    base_fillWords(prepareOverwrite(), matrixWords(dim), rawLessEqualZero);
}

void dbm_t::remapClocks(const int32_t* table, cindex_t newDim)
{
    QUORVA_DBM_REQUIRE(isEmpty() || detail::validRemapTable(table, newDim, getDimension()));
    // An empty zone stays empty and only takes the new dimension; below two clocks the result is
    // the shared unit zone.
    if (isEmpty()) {
        idbm = emptyWord(newDim);
        return;
    }
    if (newDim < 2) {
        shareUnit();
        return;
    }
    DBMBody* fresh = DBMBody::create(newDim);
    // The old body is released only after the remap has read it.
    dbm_copyRemapped(fresh->matrix(), body()->matrix(), newDim, body()->dim(), table);
    releaseBody();
    setBody(fresh);
}

void dbm_t::resizeClocks(const uint32_t* oldBits, const uint32_t* newBits, size_t nWords, cindex_t* table)
{
    QUORVA_DBM_REQUIRE(isEmpty() || nWords == 0 || detail::clockSetOf(oldBits, nWords, getDimension()));
    QUORVA_DBM_REQUIRE(nWords == 0 || (newBits[0] & 1) != 0);
    // With no words or equal bit sets, the zone and table are left untouched.
    if (nWords == 0 || base_equalWords(oldBits, newBits, nWords)) return;
    cindex_t newDim = detail::countBits(newBits, nWords);
    if (isEmpty()) {
        base_bitsToIndexTable(newBits, nWords, table);
        idbm = emptyWord(newDim);
        return;
    }
    // Below two clocks only table[0] is written, mapping clock 0 to itself.
    if (newDim < 2) {
        shareUnit();
        table[0] = 0;
        return;
    }
    DBMBody* fresh = DBMBody::create(newDim);
    dbm_remapClocks(body()->matrix(), fresh->matrix(), body()->dim(), oldBits, newBits, nWords, table);
    releaseBody();
    setBody(fresh);
}

void dbm_t::intern()
{
    QUORVA_DBM_REQUIRE(!isEmpty());
    // The test repeats the requirement, so an empty handle is never passed on to the intern table.
    if (!isEmpty()) setBody(InternTable::intern(body()));
}

raw_t* dbm_t::getMutableMatrix()
{
    // An empty handle gets a fresh body of its dimension, with entries as DBMBody::create leaves
    // them, for the caller to fill.
    if (isEmpty()) {
        setBody(DBMBody::create(getDimension()));
        return body()->matrix();
    }
    return makeUnique();
}

bool dbm_t::equals(const dbm_t& other) const
{
    // Equal words settle the case of one shared body without comparing entries; past that, an
    // empty handle equals nothing.
    if (idbm == other.idbm) return true;
    if (isEmpty() || other.isEmpty() || getDimension() != other.getDimension()) return false;
    return base_equalWords(getMatrix(), other.getMatrix(), matrixWords(getDimension()));
}

bool dbm_t::equalsRaw(const raw_t* m) const
{
    return !isEmpty() && base_equalWords(getMatrix(), m, matrixWords(getDimension()));
}

Relation dbm_t::relation(const dbm_t& other) const
{
    // The order matters: a dimension mismatch gives Different even when a side is empty, and only
    // then does an empty side count as Subset or Superset.
    if (idbm == other.idbm) return Equal;
    if (getDimension() != other.getDimension()) return Different;
    if (isEmpty()) return Subset;
    if (other.isEmpty()) return Superset;
    return dbm_relation(getMatrix(), other.getMatrix(), getDimension());
}

Relation dbm_t::relationRaw(const raw_t* m, cindex_t d) const
{
    if (d != getDimension()) return Different;
    if (isEmpty()) return Subset;
    return dbm_relation(getMatrix(), m, d);
}

bool dbm_t::isStrictSupersetRaw(const raw_t* m) const
{
    return !isEmpty() && dbm_relation(getMatrix(), m, getDimension()) == Superset;
}

bool dbm_t::isStrictSubsetRaw(const raw_t* m) const
{
    // An empty zone counts as a strict subset of any m, without reading m.
    return isEmpty() || dbm_relation(getMatrix(), m, getDimension()) == Subset;
}

bool dbm_t::isSubsetEq(const dbm_t& other) const
{
    if (idbm == other.idbm) return true;
    if (getDimension() != other.getDimension()) return false;
    if (isEmpty()) return true;
    if (other.isEmpty()) return false;
    return dbm_isSubsetEq(getMatrix(), other.getMatrix(), getDimension());
}

bool dbm_t::intersects(const dbm_t& other) const
{
    QUORVA_DBM_REQUIRE(fits(other));
    return !isEmpty() && !other.isEmpty() && dbm_intersects(getMatrix(), other.getMatrix(), getDimension());
}

bool dbm_t::intersectsRaw(const raw_t* m, cindex_t d) const
{
    QUORVA_DBM_REQUIRE(isEmpty() || d == getDimension());
    return !isEmpty() && dbm_intersects(getMatrix(), m, d);
}

bool dbm_t::intersectsFed(const fed_t& fed) const
{
    QUORVA_DBM_REQUIRE(isEmpty() || fed.isEmpty() || fed.getDimension() == getDimension());
    return !isEmpty() && fed.intersectsDBM(*this);
}

bool dbm_t::containsInt(const int32_t* point, cindex_t d) const
{
    QUORVA_DBM_REQUIRE(isEmpty() || d == getDimension());
    return !isEmpty() && dbm_containsIntPoint(point, getMatrix(), d);
}

bool dbm_t::containsInt(const std::vector<int32_t>& point) const
{
    // The vector forms check the size at run time and return false on a mismatch, where the
    // pointer forms only require it.
    return !isEmpty() && point.size() == getDimension() &&
           dbm_containsIntPoint(point.data(), getMatrix(), getDimension());
}

bool dbm_t::containsReal(const double* point, cindex_t d) const
{
    QUORVA_DBM_REQUIRE(isEmpty() || d == getDimension());
    return !isEmpty() && dbm_containsRealPoint(point, getMatrix(), d);
}

bool dbm_t::containsReal(const std::vector<double>& point) const
{
    return !isEmpty() && point.size() == getDimension() &&
           dbm_containsRealPoint(point.data(), getMatrix(), getDimension());
}

bool dbm_t::hasZero() const { return !isEmpty() && dbm_hasZero(getMatrix(), getDimension()); }

// For each clock i with a finite entry (i,0), takes the bound of entry (i,0) minus that of entry
// (i,k) and keeps the largest; e.g. x1<=5 and x1-x2<=2 with k=2 give 3. An empty zone gives
// emptyUpperValue, no finite entry noUpperValue.
int32_t dbm_t::getMaxUpperValue(cindex_t k) const
{
    QUORVA_DBM_REQUIRE(isEmpty() || k < getDimension());
    if (isEmpty()) return emptyUpperValue;
    cindex_t n = getDimension();
    const raw_t* d = getMatrix();
    bool found = false;
    int32_t best = 0;
    for (cindex_t i = 1; i < n; ++i) {
        if (!rawIsFinite(d[i * n])) continue;
        int32_t value = rawToBound(d[i * n]) - rawToBound(d[i * n + k]);
        if (!found || value > best) best = value;
        found = true;
    }
    return found ? best : noUpperValue;
}

namespace {
std::string number(const char* format, int32_t value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

const char* op(raw_t r) { return rawIsWeak(r) ? "<=" : "<"; }

// The text of one constraint (i, j) with entry l and opposite entry k.
std::string constraintText(const ClockNamer& namer, cindex_t i, cindex_t j, raw_t l, bool equality)
{
    // Row 0 bounds the negated clock, so it prints negated: entry (0,j) for x1>=3 prints as 3<=x1,
    // and as an equality x1==3.
    if (i == 0)
        return equality ? namer.clockName(j) + number("==%d", -rawToBound(l))
                        : number("%d", -rawToBound(l)) + op(l) + namer.clockName(j);
    if (j == 0)
        return equality ? namer.clockName(i) + number("==%d", rawToBound(l))
                        : namer.clockName(i) + op(l) + number("%d", rawToBound(l));
    if (equality)
        return l == rawLessEqualZero
                   ? namer.clockName(i) + "==" + namer.clockName(j)
                   : namer.clockName(i) + "-" + namer.clockName(j) + number("==%d", rawToBound(l));
    // A difference bounded by 0 prints without the number, as x1<x2 or x1<=x2.
    if (l == rawLessZero || l == rawLessEqualZero) return namer.clockName(i) + op(l) + namer.clockName(j);
    return namer.clockName(i) + "-" + namer.clockName(j) + op(l) + number("%d", rawToBound(l));
}
}  // namespace

std::string dbm_t::toString(const ClockNamer& namer) const
{
    if (isEmpty()) return "false";
    cindex_t n = getDimension();
    const raw_t* d = getMatrix();
    // One bit per matrix entry marks the constraints of the minimal graph; count tracks how many
    // are set, so the loops stop after the last one.
    BitMatrixScratch graph(detail::matrixBitWords(n));
    uint32_t* bits = graph.data();
    uint32_t count = dbm_minimalGraph(d, n, bits);
    count = dbm_stripZeroLowerBounds(d, n, bits, count);
    if (count == 0) return "true";
    std::string text = "(";
    bool first = true;
    for (cindex_t i = 0; i < n && count > 0; ++i) {
        for (cindex_t j = 0; j < n && count > 0; ++j) {
            if (!detail::testBit(bits, size_t(i) * n + j)) continue;
            raw_t l = d[i * n + j];
            raw_t k = d[j * n + i];
            // Two weak opposite bounds that cancel, such as x1-x2<=3 and x2-x1<=-3, make one
            // equality; the mirrored bit is cleared and counted off so the pair prints once, as
            // x1-x2==3.
            bool equality = rawIsFinite(k) && rawWideSum(k, l) == rawLessEqualZero;
            if (equality && detail::testBit(bits, size_t(j) * n + i)) {
                detail::clearBit(bits, size_t(j) * n + i);
                --count;
            }
            if (!first) text += " && ";
            first = false;
            text += constraintText(namer, i, j, l, equality);
            --count;
        }
    }
    return text + ")";
}

}  // namespace dbm
