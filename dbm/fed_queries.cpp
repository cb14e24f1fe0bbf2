// Read-only federation tests: relations, inclusion, intersection, points and text.
#include <algorithm>

#include "dbm/fed_internal.h"
#include "dbm/scratch.h"

namespace dbm {

namespace {
// Relation of the zones in [first, last) to the matrix b: Subset when each zone lies in b,
// Superset when one zone includes b; an empty range gives Subset.
Relation aggregate(fed_t::const_iterator first, fed_t::const_iterator last, const raw_t* b, cindex_t dim)
{
    if (first == last) return Subset;
    fed_t::const_iterator second = first;
    // With a single zone the relation of that zone to b comes back as it is, so it may carry
    // either bit or neither.
    if (++second == last) return dbm_relation(first->getMatrix(), b, dim);
    bool subset = true;
    bool superset = false;
    // The loop stops once subset is false and superset is true, because no later zone can change
    // that outcome.
    for (; first != last && (subset || !superset); ++first) {
        Relation r = dbm_relation(first->getMatrix(), b, dim);
        subset = subset && (r & Subset);
        superset = superset || (r & Superset);
    }
    // Both bits set means every zone lies in b and one zone includes b.
    return Relation((subset ? Subset : 0) | (superset ? Superset : 0));
}
}  // namespace

Relation fed_t::relation(const fed_t& other) const
{
    // Two handles of one body hold the same zones, whatever the dimension.
    if (ifed == other.ifed) return Equal;
    if (getDimension() != other.getDimension()) return Different;
    // An empty federation lies in any other of its dimension, and equals it only when that one is
    // empty too.
    if (isEmpty()) return other.isEmpty() ? Equal : Subset;
    if (other.isEmpty()) return Superset;
    cindex_t n = getDimension();
    // With one zone in other, aggregate gives Subset when each zone of this lies in it and
    // Superset when one zone of this includes it.
    if (other.size() == 1) return aggregate(begin(), end(), other.begin()->getMatrix(), n);
    // Bit 1: this zone lies in some zone of other; bit 0: that zone of other lies in some
    // zone of this.
    size_t count = std::max(size(), other.size());
    // One array serves both sides: index ia reads this's zones through bit 1 and index ib reads
    // other's through bit 0, so it needs the larger of the two sizes.
    ZoneScratch<uint32_t> marks(count);
    std::fill_n(marks.data(), count, 0u);
    size_t ia = 0;
    for (const dbm_t& a : *this) {
        size_t ib = 0;
        for (const dbm_t& b : other) {
            // The pair is skipped when a is already inside some zone of other and b is already
            // inside some zone of this, since neither bit could change.
            if (!((marks[ia] & 2) && (marks[ib] & 1))) {
                Relation r = dbm_relation(a.getMatrix(), b.getMatrix(), n);
                if (r & Subset) marks[ia] |= 2;
                if (r & Superset) marks[ib] |= 1;
            }
            ++ib;
        }
        ++ia;
    }
    // Subset here means each zone of this lies in one single zone of other; a zone covered only by
    // the union of several zones of other leaves its bit clear.
    bool subset = true;
    for (size_t k = 0; k < size() && subset; ++k) subset = (marks[k] & 2) != 0;
    bool superset = true;
    for (size_t k = 0; k < other.size() && superset; ++k) superset = (marks[k] & 1) != 0;
    return Relation((subset ? Subset : 0) | (superset ? Superset : 0));
}

Relation fed_t::relationRaw(const raw_t* m, cindex_t d) const
{
    // A matrix of another dimension gives Different and no zone is compared.
    return d == getDimension() ? aggregate(begin(), end(), m, d) : Different;
}

Relation fed_t::relationRawUnchecked(const raw_t* m, cindex_t d) const
{
    // Skips the dimension check, so m must already have this federation's dimension.
    return aggregate(begin(), end(), m, d);
}

Relation fed_t::relationDBM(const dbm_t& z) const
{
    if (z.getDimension() != getDimension()) return Different;
    // Empty cases are settled here because aggregate gives Subset for an empty range and would
    // compare against an empty z.
    if (isEmpty()) return z.isEmpty() ? Equal : Subset;
    if (z.isEmpty()) return Superset;
    return aggregate(begin(), end(), z.getMatrix(), getDimension());
}

bool fed_t::isSubsetEqRaw(const raw_t* m, cindex_t d) const
{
    QUORVA_DBM_REQUIRE(fitsDimension(d));
    // all_of is true on an empty list, so an empty federation lies in any m.
    return std::all_of(begin(), end(),
                       [m, d](const dbm_t& z) { return dbm_isSubsetEq(z.getMatrix(), m, d); });
}

bool fed_t::isSupersetEqRaw(const raw_t* m, cindex_t d) const
{
    QUORVA_DBM_REQUIRE(fitsDimension(d));
    // True when one zone includes m; an empty federation gives false.
    return std::any_of(begin(), end(),
                       [m, d](const dbm_t& z) { return dbm_isSubsetEq(m, z.getMatrix(), d); });
}

bool fed_t::noneSubsetEqRaw(const raw_t* m, cindex_t d) const
{
    QUORVA_DBM_REQUIRE(fitsDimension(d));
    // True when no zone lies in m; this also holds for an empty federation.
    return std::none_of(begin(), end(),
                        [m, d](const dbm_t& z) { return dbm_isSubsetEq(z.getMatrix(), m, d); });
}

bool fed_t::isSubsetEqDBM(const dbm_t& z) const
{
    QUORVA_DBM_REQUIRE(fits(z));
    // Only the empty federation lies in an empty zone.
    return isEmpty() || (!z.isEmpty() && isSubsetEqRaw(z.getMatrix(), getDimension()));
}

bool fed_t::isSupersetEqDBM(const dbm_t& z) const
{
    QUORVA_DBM_REQUIRE(fits(z));
    // An empty zone lies in any federation, even an empty one.
    return z.isEmpty() || isSupersetEqRaw(z.getMatrix(), getDimension());
}

bool fed_t::intersectsRaw(const raw_t* m, cindex_t d) const
{
    QUORVA_DBM_REQUIRE(fitsDimension(d));
    return std::any_of(begin(), end(),
                       [m, d](const dbm_t& z) { return dbm_intersects(z.getMatrix(), m, d); });
}

bool fed_t::intersectsDBM(const dbm_t& z) const
{
    // An empty zone meets nothing, so its matrix is never read.
    return !z.isEmpty() && intersectsRaw(z.getMatrix(), getDimension());
}

// Two handles of one body meet exactly when that body holds a zone.
bool fed_t::intersects(const fed_t& other) const
{
    QUORVA_DBM_REQUIRE(fits(other));
    if (ifed == other.ifed) return !isEmpty();
    for (const dbm_t& a : *this)
        if (other.intersectsDBM(a)) return true;
    return false;
}

bool fed_t::hasEqualRaw(const raw_t* m, cindex_t d) const
{
    // A matrix of another dimension is never found, even with equal entries.
    return d == getDimension() && std::any_of(begin(), end(), [m](const dbm_t& z) { return z.equalsRaw(m); });
}

bool fed_t::hasEqualDBM(const dbm_t& z) const
{
    // An empty z counts as present whenever the dimensions match, even in an empty federation.
    return z.getDimension() == getDimension() &&
           (z.isEmpty() || std::any_of(begin(), end(), [&z](const dbm_t& y) { return y.equals(z); }));
}

bool fed_t::hasSameDBM(const dbm_t& z) const
{
    return std::any_of(begin(), end(), [&z](const dbm_t& y) { return y.sameAs(z); });
}

bool fed_t::containsInt(const int32_t* point, cindex_t d) const
{
    QUORVA_DBM_REQUIRE(fitsDimension(d));
    return std::any_of(begin(), end(),
                       [point, d](const dbm_t& z) { return dbm_containsIntPoint(point, z.getMatrix(), d); });
}

bool fed_t::hasZero() const
{
    return std::any_of(begin(), end(), [](const dbm_t& z) { return z.hasZero(); });
}

bool fed_t::isUnbounded() const
{
    cindex_t n = getDimension();
    return std::any_of(begin(), end(), [n](const dbm_t& z) { return dbm_isUnbounded(z.getMatrix(), n); });
}

bool fed_t::satisfies(cindex_t i, cindex_t j, raw_t b) const
{
    QUORVA_DBM_REQUIRE(hasClocks(i, j));
    cindex_t n = getDimension();
    for (const dbm_t& z : *this) {
        // Empty zones are passed over, so only a non-empty zone can satisfy the constraint.
        if (z.isEmpty()) continue;
        const raw_t* d = z.getMatrix();
        // d[i*n+j] bounds x_i - x_j, so the zone meets the bound b when b is at least that bound
        // (the constraint holds everywhere) or when b does not contradict the opposite bound
        // d[j*n+i].
        if (b >= d[i * n + j] || !rawContradicts(b, d[j * n + i])) return true;
    }
    return false;
}

bool fed_t::hasLargerUpperBounds(const raw_t* m, cindex_t d) const
{
    QUORVA_DBM_REQUIRE(fitsDimension(d));
    return std::any_of(begin(), end(), [m, d](const dbm_t& z) {
        const raw_t* zone = z.getMatrix();
        // m[i*d] and zone[i*d] are the bounds of clock i against the reference clock 0; the zone
        // qualifies only when each of its bounds is strictly larger as a raw value.
        for (cindex_t i = 1; i < d; ++i)
            if (m[i * d] >= zone[i * d]) return false;
        return true;
    });
}

int32_t fed_t::getMaxUpperValue(cindex_t k) const
{
    QUORVA_DBM_REQUIRE(k < getDimension());
    // An empty federation gives emptyUpperValue, not noUpperValue.
    if (isEmpty()) return emptyUpperValue;
    bool found = false;
    int32_t best = 0;
    for (const dbm_t& z : *this) {
        int32_t value = z.getMaxUpperValue(k);
        // Zones reporting noUpperValue or more are skipped. For example, values 3, noUpperValue
        // and 7 give 7, and only unbounded values give noUpperValue.
        if (value >= noUpperValue) continue;
        if (!found || value > best) best = value;
        found = true;
    }
    return found ? best : noUpperValue;
}

std::string fed_t::toString(const ClockNamer& namer) const
{
    if (isEmpty()) return "false";
    std::string text;
    for (const dbm_t& z : *this) {
        // Zones are joined with " || ", and the first zone is written with no separator.
        if (!text.empty()) text += " || ";
        text += z.toString(namer);
    }
    return text;
}

}  // namespace dbm
