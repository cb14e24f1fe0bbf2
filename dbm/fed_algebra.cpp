// Federation set algebra: subtraction, union with inclusion checks, removal of covered zones,
// exact inclusion and exact relations.
#include "dbm/fed_internal.h"

namespace dbm {

namespace {

// Drops from body's list every zone that z includes (Subset or Equal); false when some zone
// includes z strictly, so that z adds nothing.
bool removeIncludedZones(FedBody* body, const raw_t* z, cindex_t dim)
{
    bool add = true;
    FedNode** link = &body->head;
    while (FedNode* node = *link) {
        Relation r = dbm_relation(node->dbm.getMatrix(), z, dim);
        if (r == Superset) {
            add = false;
            link = &node->next;
        } else if (r != Different) {
            *link = node->next;
            FedNode::release(node, body);
        } else {
            link = &node->next;
        }
    }
    return add;
}

// Puts a new node sharing z at the front of body's list.
void prependZone(FedBody* body, const dbm_t& z)
{
    FedNode* node = FedNode::create(body->head);
    node->dbm = z;
    body->head = node;
    ++body->count;
}

// A share of the zone of f whose matrix is m, or the empty zone: callers may pass the matrix
// of one of f's own zones, which an operation could release while it still reads m.
dbm_t holderOf(const fed_t& f, const raw_t* m)
{
    for (const dbm_t& z : f)
        if (z.getMatrix() == m) return z;
    return dbm_t(f.getDimension());
}

}  // namespace

// ---- Subtraction ------------------------------------------------------------------------

fed_t& fed_t::subtract(const fed_t& other)
{
    QUORVA_DBM_REQUIRE(fits(other));
    if (ifed == other.ifed) {
        setEmpty();
        return *this;
    }
    if (other.size() == 1) return subtractDBM(*other.begin());
    if (isEmpty() || other.isEmpty()) return *this;
    setMutable();
    for (const dbm_t& zone : other) {
        ifed->subtractRaw(zone.getMatrix(), ifed->dim);
        if (isEmpty()) break;
    }
    return *this;
}

fed_t& fed_t::subtractDBM(const dbm_t& d)
{
    QUORVA_DBM_REQUIRE(fits(d));
    if (isEmpty() || d.isEmpty()) return *this;
    if (getDimension() <= 1) {
        setEmpty();
        return *this;
    }
    // d may be a zone of this very list, which the subtraction releases.
    dbm_t keep(d);
    setMutable();
    ifed->subtractRaw(keep.getMatrix(), ifed->dim);
    return *this;
}

fed_t& fed_t::subtractRaw(const raw_t* m)
{
    if (isEmpty()) return *this;
    if (getDimension() <= 1) {
        setEmpty();
        return *this;
    }
    dbm_t keep = holderOf(*this, m);
    setMutable();
    ifed->subtractRaw(m, ifed->dim);
    return *this;
}

// ---- Union and removal --------------------------------------------------------------------

fed_t& fed_t::unionWith(const fed_t& other)
{
    QUORVA_DBM_REQUIRE(fits(other));
    if (ifed == other.ifed) return *this;
    if (isEmpty()) {
        *this = other;
        return *this;
    }
    if (other.isEmpty()) return *this;
    setMutable();
    for (const dbm_t& zone : other)
        if (removeIncludedZones(ifed, zone.getMatrix(), ifed->dim)) prependZone(ifed, zone);
    return *this;
}

fed_t& fed_t::unionWithDBM(const dbm_t& d)
{
    QUORVA_DBM_REQUIRE(fits(d));
    if (isEmpty()) return assignDBM(d);
    if (d.isEmpty()) return *this;
    // d may be a zone of this very list, which the scan may release.
    dbm_t keep(d);
    setMutable();
    if (removeIncludedZones(ifed, keep.getMatrix(), ifed->dim)) prependZone(ifed, keep);
    return *this;
}

fed_t& fed_t::unionWithRaw(const raw_t* m)
{
    if (isEmpty()) return assignRaw(m);
    dbm_t keep = holderOf(*this, m);
    setMutable();
    if (removeIncludedZones(ifed, m, ifed->dim)) prependZone(ifed, dbm_t(m, ifed->dim));
    return *this;
}

bool fed_t::removeIncludedInRaw(const raw_t* m, cindex_t d)
{
    QUORVA_DBM_REQUIRE(fitsDimension(d));
    dbm_t keep = holderOf(*this, m);
    setMutable();
    return removeIncludedZones(ifed, m, d);
}

void fed_t::removeIncludedIn(const fed_t& other)
{
    if (ifed == other.ifed) {
        setEmpty();
        return;
    }
    if (other.isEmpty()) return;
    setMutable();
    FedNode** link = &ifed->head;
    while (FedNode* node = *link) {
        bool covered = false;
        for (const dbm_t& y : other) {
            if (y.relation(node->dbm) & Superset) {
                covered = true;
                break;
            }
        }
        if (covered) {
            *link = node->next;
            FedNode::release(node, ifed);
        } else {
            link = &node->next;
        }
    }
}

// ---- Inclusion and relation ---------------------------------------------------------------

bool fed_t::isSubsetEq(const fed_t& other) const
{
    QUORVA_DBM_REQUIRE(fits(other));
    if (isEmpty() || ifed == other.ifed) return true;
    if (other.isEmpty()) return false;
    if (size() == 1) return begin()->isSubsetEqFed(other);
    const raw_t* first = other.begin()->getMatrix();
    cindex_t dim = getDimension();
    if (isSubsetEqRaw(first, dim)) return true;
    if (other.size() == 1) return false;
    fed_t rest(*this);
    rest.subtract(other);
    return rest.isEmpty();
}

bool fed_t::includesRaw(const raw_t* a, cindex_t d) const
{
    QUORVA_DBM_REQUIRE(fitsDimension(d));
    if (isEmpty()) return false;
    if (d < 2) return true;
    if (isSupersetEqRaw(a, d)) return true;
    if (size() == 1) return false;
    fed_t rest(a, d);
    rest.subtract(*this);
    return rest.isEmpty();
}

Relation fed_t::exactRelation(const fed_t& other) const
{
    if (ifed == other.ifed) return Equal;
    if (getDimension() != other.getDimension()) return Different;
    bool subset = isSubsetEq(other);
    bool superset = other.isSubsetEq(*this);
    return Relation((subset ? Subset : 0) | (superset ? Superset : 0));
}

Relation fed_t::exactRelationRaw(const raw_t* m, cindex_t d) const
{
    if (d != getDimension()) return Different;
    bool superset = includesRaw(m, d);
    bool subset = isSubsetEqRaw(m, d);
    return Relation((subset ? Subset : 0) | (superset ? Superset : 0));
}

Relation fed_t::exactRelationDBM(const dbm_t& z) const
{
    if (z.getDimension() != getDimension()) return Different;
    bool subset = isSubsetEqDBM(z);
    bool superset = z.isSubsetEqFed(*this);
    return Relation((subset ? Subset : 0) | (superset ? Superset : 0));
}

bool dbm_t::isSubsetEqFed(const fed_t& fed) const
{
    QUORVA_DBM_REQUIRE(isEmpty() || fed.isEmpty() || fed.getDimension() == getDimension());
    if (isEmpty()) return true;
    if (fed.isEmpty()) return false;
    if (fed.isSupersetEqDBM(*this)) return true;
    if (fed.size() == 1) return false;
    fed_t rest(*this);
    rest.subtract(fed);
    return rest.isEmpty();
}

}  // namespace dbm
