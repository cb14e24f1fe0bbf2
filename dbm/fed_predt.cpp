// Timed predecessors: the valuations from which some delay reaches a good zone without passing
// through a bad one, and the simpler subtract-then-go-back operations.
//
// For one good zone G and one bad zone B the predecessors are
//   (down(G) - down(B)) ∪ down((down(B) ∩ G) - B),
// and against a bad federation the intersection of these over its zones.
#include "dbm/fed_internal.h"

namespace dbm {

namespace {

// down(z), intersected with the restriction when there is one.
void downRestricted(dbm_t& z, const raw_t* restriction)
{
    z.down();
    if (restriction) z.intersectRaw(restriction);
}

// down of every zone, intersected with the restriction when there is one.
void downRestricted(fed_t& f, const raw_t* restriction)
{
    f.down();
    if (restriction) f.intersectWithRaw(restriction);
}

}  // namespace

fed_t& fed_t::predtDBM(const dbm_t& bad, const raw_t* restriction)
{
    QUORVA_DBM_REQUIRE(fits(bad));
    if (bad.isEmpty()) {
        downRestricted(*this, restriction);
        return *this;
    }
    if (isEmpty()) return *this;
    cindex_t n = getDimension();
    dbm_t lowered = bad;
    bool isLowered = false;
    fed_t result(n);
    for (const dbm_t& good : *this) {
        dbm_t gd = good;
        downRestricted(gd, restriction);
        fed_t part(gd);
        if (gd.intersects(bad)) {
            if (!isLowered) {
                downRestricted(lowered, restriction);
                isLowered = true;
            }
            part.subtractDBM(lowered);
            fed_t through(lowered);
            through.intersectWithDBM(good).subtractDBM(bad);
            downRestricted(through, restriction);
            if (!through.isEmpty()) part.ifed->appendReduced(through.ifed);
        }
        result.ifed->appendReduced(part.ifed);
    }
    std::swap(ifed, result.ifed);
    return *this;
}

void fed_t::predt(const fed_t& bad, const raw_t* restriction)
{
    QUORVA_DBM_REQUIRE(fits(bad));
    if (ifed == bad.ifed) {
        setEmpty();
        return;
    }
    if (bad.size() == 1) {
        predtDBM(*bad.begin(), restriction);
        return;
    }
    if (bad.isEmpty()) {
        downRestricted(*this, restriction);
        return;
    }
    if (isEmpty()) return;
    cindex_t n = getDimension();
    // The predecessors of good avoiding one bad zone b, given d = down(good) restricted.
    auto avoiding = [restriction](const dbm_t& d, const dbm_t& good, const dbm_t& b) {
        fed_t t(d);
        dbm_t e = b;
        downRestricted(e, restriction);
        t.subtractDBM(e);
        e.intersect(good);
        fed_t through = e.minus(b);
        downRestricted(through, restriction);
        if (!through.isEmpty()) t.ifed->appendReduced(through.ifed);
        return t;
    };
    fed_t result(n);
    for (const dbm_t& good : *this) {
        dbm_t d = good;
        downRestricted(d, restriction);
        fed_t t(d);
        bool first = true;
        for (const dbm_t& b : bad) {
            if (!first && t.isEmpty()) break;
            if (d.intersects(b)) {
                if (first)
                    t = avoiding(d, good, b);
                else
                    t.intersectWith(avoiding(d, good, b));
            }
            first = false;
        }
        result.ifed->appendReduced(t.ifed);
    }
    std::swap(ifed, result.ifed);
}

void fed_t::predtRaw(const raw_t* bad, cindex_t dim, const raw_t* restriction)
{
    QUORVA_DBM_REQUIRE(fitsDimension(dim));
    if (!isEmpty()) predtDBM(dbm_t(bad, dim), restriction);
}

bool fed_t::isInPredt(const fed_t& good, const fed_t& bad) const
{
    QUORVA_DBM_REQUIRE(fits(good) && fits(bad));
    if (isEmpty()) return true;
    if (good.isEmpty() || good.sameAs(bad)) return false;
    fed_t goodDown(good);
    goodDown.down();
    Relation quick = relation(goodDown);
    if (bad.isEmpty() || !(quick & Subset)) return (quick & Subset) != 0;
    // The predecessors of good avoiding the one bad zone b, on whole federations.
    auto avoiding = [&good, &goodDown](const dbm_t& b) {
        dbm_t e = b;
        e.down();
        fed_t through(good);
        through.intersectWithDBM(e);
        fed_t p(goodDown);
        p.subtractDBM(e);
        if (!through.isEmpty()) {
            through.subtractDBM(b);
            through.down();
            p.absorb(through);
        }
        return p;
    };
    fed_t::const_iterator b = bad.begin();
    fed_t pred = avoiding(*b);
    if (bad.size() > 1) {
        if (!(relation(pred) & Subset)) return false;
        for (++b; b != bad.end(); ++b) {
            if (pred.isEmpty()) return false;
            fed_t next = avoiding(*b);
            if (!(relation(next) & Subset)) return false;
            pred.intersectWith(next);
        }
    }
    return isSubsetEq(pred);
}

// ---- Subtract, then go back in time ---------------------------------------------------------

namespace {

// The subtraction of v before an inverse delay may be skipped only with a single clock, when
// some zone reaches above v's upper bound: the past of that zone's part above v already covers
// the past of everything v removes. With more clocks a removed part can have a past that no
// remaining zone has, and with no clock at all v removes everything.
void subtractBeforeDown(fed_t& f, const raw_t* v)
{
    cindex_t n = f.getDimension();
    if (n == 2 && f.hasLargerUpperBounds(v, n)) return;
    f.subtractRaw(v);
}

}  // namespace

fed_t& fed_t::subtractDownRaw(const raw_t* v)
{
    if (isEmpty()) return *this;
    subtractBeforeDown(*this, v);
    down();
    return *this;
}

fed_t& fed_t::subtractDownDBM(const dbm_t& v)
{
    QUORVA_DBM_REQUIRE(fits(v));
    if (isEmpty()) return *this;
    if (!v.isEmpty()) {
        dbm_t keep(v);
        subtractBeforeDown(*this, keep.getMatrix());
    }
    down();
    return *this;
}

fed_t& fed_t::subtractDown(const fed_t& other)
{
    QUORVA_DBM_REQUIRE(fits(other));
    if (isEmpty()) return *this;
    if (ifed == other.ifed) {
        setEmpty();
        return *this;
    }
    for (const dbm_t& v : other) {
        subtractBeforeDown(*this, v.getMatrix());
        if (isEmpty()) return *this;
    }
    down();
    return *this;
}

}  // namespace dbm
