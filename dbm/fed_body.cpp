// Federation data model: nodes and bodies from their pools, copy-on-write, list upkeep and
// whole-federation assignment.
#include <new>

#include "dbm/fed_internal.h"
#include "dbm/pool_fed.h"
#include "dbm/scratch.h"

namespace dbm {

// ---- Nodes ------------------------------------------------------------------------------

FedNode* FedNode::create(FedNode* next) { return new (FedPool::nodes().take()) FedNode{{next, dbm_t(1)}}; }

// The caller must have unlinked the node already. Passing the owning body keeps its count in step;
// a null owner is for lists whose count is reset or dropped elsewhere.
void FedNode::release(FedNode* node, FedBody* owner)
{
    node->~FedNode();
    FedPool::nodes().give(node);
    if (owner) --owner->count;
}

void FedNode::releaseList(FedNode* head)
{
    while (head) {
        // The successor is read first because release hands the node's memory back to the pool.
        FedNode* next = head->next;
        release(head, nullptr);
        head = next;
    }
}

// Each copy is created in front of the previous head, so the copy comes out reversed and sits
// before rest: src A,B,C with rest R gives C,B,A,R. If a create or copy throws, only the nodes
// made here are released, and the exception is passed on.
FedNode* FedNode::copyList(const FedNode* src, FedNode* rest)
{
    FedNode* head = rest;
    try {
        for (; src; src = src->next) {
            head = create(head);
            head->dbm = src->dbm;
        }
    } catch (...) {
        // Stopping at rest frees only this call's nodes and leaves the caller's list untouched.
        while (head != rest) {
            FedNode* next = head->next;
            release(head, nullptr);
            head = next;
        }
        throw;
    }
    return head;
}

// Links b after the last node of a and returns the joined head. It walks the whole of a, so the
// cost grows with a's length, not b's.
FedNode* FedNode::concat(FedNode* a, FedNode* b)
{
    if (!a) return b;
    if (b) {
        FedNode* last = a;
        while (last->next) last = last->next;
        last->next = b;
    }
    return a;
}

ClockConstraint FedNode::chooseConstraint(const ClockConstraint& c) const
{
    // For an empty zone the swapped constraint is always returned.
    if (!dbm.isEmpty()) {
        cindex_t n = dbm.getDimension();
        const raw_t* d = dbm.getMatrix();
        // c is kept when its bound is no tighter than the zone's current i-j bound, or when it
        // does not contradict the opposite j-i bound. Otherwise the reverse constraint, with i and
        // j swapped and the bound negated, is returned.
        if (c.bound >= d[c.i * n + c.j] || !rawContradicts(c.bound, d[c.j * n + c.i])) return c;
    }
    return ClockConstraint{c.j, c.i, rawNegate(c.bound)};
}

void FedNode::constrain(const ClockConstraint& c)
{
    // Empty zones are left alone.
    if (!dbm.isEmpty()) dbm.constrain(c.i, c.j, c.bound);
}

// ---- Bodies -----------------------------------------------------------------------------

FedBody* FedBody::create(cindex_t dim, uint32_t count, FedNode* head)
{
    return new (FedPool::bodies().take()) FedBody{{count, head, 1, dim}};
}

void FedBody::destroy(FedBody* body)
{
    // Every node goes back to the node pool before the body goes back to the body pool.
    FedNode::releaseList(body->head);
    body->~FedBody();
    FedPool::bodies().give(body);
}

uint32_t FedBody::hash(uint32_t seed) const
{
    // The scratch is sized by count, so count must equal the list's length or the writes below
    // overrun it.
    ZoneScratch<uint32_t> hashes(count);
    size_t words = matrixWords(dim);
    size_t k = 0;
    for (const FedNode* node = head; node; node = node->next)
        hashes[k++] = base_hashWords(node->dbm.getMatrix(), words, uint32_t(words));
    // Sorting the per-zone hashes makes the result independent of list order: lists A,B and B,A
    // hash the same.
    base_sortWords(hashes.data(), k);
    return base_hashWords(hashes.data(), k, seed);
}

namespace {
// Intersects every zone of a private body with m; keep(zone) makes a zone equal to m when the
// intersection is exactly m. Only the first such zone keeps it; later ones are dropped.
template <typename Keep>
void intersectList(FedBody* body, const raw_t* m, cindex_t n, Keep keep)
{
    // kept records whether some zone has already become equal to m.
    bool kept = false;
    FedNode** link = &body->head;
    while (FedNode* node = *link) {
        if (node->dbm.intersectCore(m, n)) {
            if (kept) {
                // A second zone equal to m would only repeat the first, so it is emptied here and
                // unlinked just below.
                node->dbm = dbm_t(n);
            } else {
                keep(node->dbm);
                kept = true;
            }
        }
        // Zones emptied by the intersection or by the line above are unlinked, and release lowers
        // the body's count.
        if (node->dbm.isEmpty()) {
            *link = node->next;
            FedNode::release(node, body);
        } else {
            link = &node->next;
        }
    }
}
}  // namespace

void FedBody::intersectRaw(const raw_t* m, cindex_t n)
{
    // The surviving zone gets its own copy of m's contents.
    intersectList(this, m, n, [m, n](dbm_t& zone) { zone.adoptCopy(m, n); });
}

void FedBody::intersectDBM(const dbm_t& z, cindex_t n)
{
    // The surviving zone is assigned z itself rather than a fresh matrix.
    intersectList(this, z.getMatrix(), n, [&z](dbm_t& zone) { zone = z; });
}

// For each zone x of a, zones of b that x strictly includes are dropped from b. If x is included
// in or equal to some zone of b, x is dropped from a and its scan stops, so a zone present in both
// survives only in b. The scan ends early once b is empty.
void FedBody::removeMutualInclusions(FedBody* a, FedBody* b)
{
    FedNode** xLink = &a->head;
    while (*xLink && b->head) {
        FedNode* x = *xLink;
        bool xRemoved = false;
        FedNode** yLink = &b->head;
        while (FedNode* y = *yLink) {
            Relation r = x->dbm.relation(y->dbm);
            if (r == Different) {
                yLink = &y->next;
            } else if (r == Superset) {
                *yLink = y->next;
                FedNode::release(y, b);
            } else {
                *xLink = x->next;
                FedNode::release(x, a);
                xRemoved = true;
                break;
            }
        }
        // After a removal, *xLink already points at the next zone, so it must not advance.
        if (!xRemoved) xLink = &x->next;
    }
}

// ---- Handles ----------------------------------------------------------------------------

namespace {
// A body for the list, or (when the pool cannot grow) the list released and the failure passed on.
FedBody* createOrRelease(cindex_t dim, uint32_t count, FedNode* list)
{
    try {
        return FedBody::create(dim, count, list);
    } catch (...) {
        FedNode::releaseList(list);
        throw;
    }
}
}  // namespace

fed_t::fed_t(cindex_t dim) : ifed(FedBody::create(dim)) {}

// An empty zone gives an empty federation that still carries the zone's dimension.
fed_t::fed_t(const dbm_t& zone) : ifed(FedBody::create(zone.getDimension()))
{
    if (!zone.isEmpty()) {
        ifed->head = FedNode::create(nullptr);
        ifed->head->dbm = zone;
        ifed->count = 1;
    }
}

fed_t::fed_t(const raw_t* m, cindex_t dim) : fed_t(dbm_t(m, dim)) {}

fed_t& fed_t::operator=(const fed_t& other)
{
    // Counting the new reference before releasing the old one keeps self-assignment from freeing
    // the shared body.
    ++other.ifed->refCount;
    releaseBody(ifed);
    ifed = other.ifed;
    return *this;
}

void fed_t::destroyBody(FedBody* body) { FedBody::destroy(body); }

uint32_t fed_t::hash(uint32_t seed) const { return ifed->hash(seed); }

void fed_t::replaceBody(FedBody* body)
{
    // The handle takes over the caller's reference to body.
    releaseBody(ifed);
    ifed = body;
}

void fed_t::setMergeFlag(bool flag) { mergeFlag = flag; }

void fed_t::setMutable()
{
    // Copy-on-write: a body held only by this handle is changed in place.
    if (ifed->refCount == 1) return;
    // The copy is made before the old body is touched, so a throw leaves this handle as it was.
    // copyList reverses the order, so the private copy holds the zones in reverse.
    FedNode* list = FedNode::copyList(ifed->head, nullptr);
    FedBody* fresh = createOrRelease(ifed->dim, ifed->count, list);
    // The old body was shared, so other handles still hold it and it is not destroyed.
    --ifed->refCount;
    ifed = fresh;
}

void fed_t::prependNode(FedNode* node)
{
    QUORVA_DBM_REQUIRE(node && !node->dbm.isEmpty() && node->dbm.getDimension() == getDimension());
    setMutable();
    // The body takes ownership of the node.
    node->next = ifed->head;
    ifed->head = node;
    ++ifed->count;
}

void fed_t::takeList(fed_t& other, bool otherFirst)
{
    // Both sides are made private first, so moving nodes never changes a body that other handles
    // see.
    setMutable();
    other.setMutable();
    FedBody* mine = ifed;
    FedBody* theirs = other.ifed;
    // With mine A,B and theirs C, otherFirst gives C,A,B and otherwise A,B,C.
    mine->head =
        otherFirst ? FedNode::concat(theirs->head, mine->head) : FedNode::concat(mine->head, theirs->head);
    mine->count += theirs->count;
    // other keeps its own body, now empty.
    theirs->head = nullptr;
    theirs->count = 0;
}

// Appending a handle to itself would link its list to itself; it changes nothing instead.
void fed_t::appendEnd(fed_t& other)
{
    QUORVA_DBM_REQUIRE(other.isEmpty() || other.getDimension() == getDimension());
    if (!other.isEmpty() && this != &other) takeList(other, false);
}

void fed_t::appendBegin(fed_t& other)
{
    QUORVA_DBM_REQUIRE(other.isEmpty() || other.getDimension() == getDimension());
    if (!other.isEmpty() && this != &other) takeList(other, true);
}

void fed_t::append(fed_t& other)
{
    QUORVA_DBM_REQUIRE(other.isEmpty() || other.getDimension() == getDimension());
    // The shorter list goes first because concat walks the first list: with 5 zones here and 2 in
    // other, only 2 nodes are walked.
    if (!other.isEmpty() && this != &other) takeList(other, other.size() < size());
}

fed_t& fed_t::absorb(fed_t& other)
{
    QUORVA_DBM_REQUIRE(other.isEmpty() || other.getDimension() == getDimension());
    if (other.isEmpty() || this == &other) return *this;
    setMutable();
    other.setMutable();
    // Zones covered by a zone of the other side are dropped before the lists are joined, so
    // neither keeps a zone the other already includes.
    FedBody::removeMutualInclusions(ifed, other.ifed);
    // The removal may have emptied other, and then there is nothing to append.
    if (!other.isEmpty()) takeList(other, other.size() < size());
    return *this;
}

size_t fed_t::takeNodes(FedNode** nodes)
{
    // nodes must have room for size() pointers.
    if (isEmpty()) return 0;
    setMutable();
    size_t n = 0;
    for (FedNode* node = ifed->head; node; node = node->next) nodes[n++] = node;
    // The nodes leave the body and belong to the caller.
    ifed->head = nullptr;
    ifed->count = 0;
    return n;
}

void fed_t::adoptNodes(FedNode** nodes, size_t n)
{
    QUORVA_DBM_REQUIRE(detail::nodesOfDimension(nodes, n, getDimension()));
    // setEmpty releases the current zones before the given ones are linked in array order.
    setEmpty();
    if (n == 0) return;
    setMutable();
    for (size_t k = 0; k + 1 < n; ++k) nodes[k]->next = nodes[k + 1];
    nodes[n - 1]->next = nullptr;
    ifed->head = nodes[0];
    ifed->count = uint32_t(n);
}

void fed_t::getMatrixPointers(const raw_t** matrices) const
{
    // matrices needs room for size() pointers and is filled in list order.
    for (const FedNode* node = ifed->head; node; node = node->next) *matrices++ = node->dbm.getMatrix();
}

bool fed_t::hasEmptyDBM() const
{
    for (const FedNode* node = ifed->head; node; node = node->next)
        if (node->dbm.isEmpty()) return true;
    return false;
}

void fed_t::intern()
{
    for (FedNode* node = ifed->head; node; node = node->next) node->dbm.intern();
}

void fed_t::removeEmpty()
{
    setMutable();
    FedNode** link = &ifed->head;
    while (FedNode* node = *link) {
        if (node->dbm.isEmpty()) {
            *link = node->next;
            FedNode::release(node, ifed);
        } else {
            link = &node->next;
        }
    }
}

bool fed_t::removeThisDBM(const dbm_t& d)
{
    // Nodes are matched by the idbm word, not by matrix contents, and only the first match is
    // removed.
    uintptr_t word = d.idbm;
    setMutable();
    for (FedNode** link = &ifed->head; *link; link = &(*link)->next) {
        FedNode* node = *link;
        if (node->dbm.idbm == word) {
            *link = node->next;
            FedNode::release(node, ifed);
            return true;
        }
    }
    return false;
}

// ---- Whole-federation assignment --------------------------------------------------------

void fed_t::setEmpty()
{
    if (isEmpty()) return;
    setDimension(ifed->dim);
}

void fed_t::setDimension(cindex_t dim)
{
    // A shared body is left to its other holders, and this handle gets a fresh empty body.
    if (ifed->refCount > 1) {
        replaceBody(FedBody::create(dim));
        return;
    }
    FedNode* old = ifed->head;
    // The body is emptied before its old nodes are released.
    ifed->head = nullptr;
    ifed->count = 0;
    ifed->dim = dim;
    FedNode::releaseList(old);
}

fed_t& fed_t::assignDBM(const dbm_t& d)
{
    if (d.isEmpty()) {
        setDimension(d.getDimension());
        return *this;
    }
    FedNode* node = FedNode::create(nullptr);
    node->dbm = d;  // taken before the old list goes: d may live in it
    if (ifed->refCount > 1) {
        // If the new body cannot be created, createOrRelease frees node before passing the failure
        // on.
        replaceBody(createOrRelease(node->dbm.getDimension(), 1, node));
        return *this;
    }
    FedNode* old = ifed->head;
    ifed->head = node;
    ifed->count = 1;
    ifed->dim = node->dbm.getDimension();
    FedNode::releaseList(old);
    return *this;
}

fed_t& fed_t::assignRaw(const raw_t* m)
{
    cindex_t dim = ifed->dim;
    // When the body is private and holds exactly one zone, that zone takes m in place and the body
    // keeps its dimension.
    if (ifed->refCount == 1 && ifed->count == 1) {
        ifed->head->dbm.adoptCopy(m, dim);
        return *this;
    }
    // The copy is made first: m may be the matrix of a zone about to be released.
    dbm_t copy(m, dim);
    return assignDBM(copy);
}

fed_t& fed_t::setInit()
{
    // A federation that is already the single initial zone is kept as it is.
    if (ifed->count == 1 && dbm_isInit(ifed->head->dbm.getMatrix(), ifed->dim)) return *this;
    dbm_t zone(ifed->dim);
    zone.setInit();
    return assignDBM(zone);
}

fed_t& fed_t::setZero()
{
    cindex_t dim = ifed->dim;
    if (ifed->count == 1 &&
        base_differsFromValue(ifed->head->dbm.getMatrix(), matrixWords(dim), rawLessEqualZero) == 0)
        return *this;
    dbm_t zone(dim);
    zone.setZero();
    return assignDBM(zone);
}

// ---- Convex unions ----------------------------------------------------------------------

void fed_t::collapseToHull()
{
    // Each later zone is folded into the first and released, so zones A,B,C become one node
    // holding the hull of all three.
    if (size() < 2) return;
    setMutable();
    FedNode* first = ifed->head;
    while (FedNode* next = first->next) {
        first->dbm.convexUnion(next->dbm);
        first->next = next->next;
        FedNode::release(next, ifed);
    }
}

void fed_t::convexHull() { collapseToHull(); }

fed_t& fed_t::convexUnionRaw(const raw_t* m)
{
    collapseToHull();
    // The hull of an empty federation and m is m.
    if (isEmpty()) return assignRaw(m);
    setMutable();
    ifed->head->dbm.convexUnionRaw(m);
    return *this;
}

fed_t& fed_t::convexUnionDBM(const dbm_t& d)
{
    QUORVA_DBM_REQUIRE(fits(d));
    collapseToHull();
    // After the collapse, an empty d leaves the single hull as the result.
    if (d.isEmpty()) return *this;
    if (isEmpty()) return assignDBM(d);
    setMutable();
    ifed->head->dbm.convexUnion(d);
    return *this;
}

fed_t& fed_t::convexUnion(const fed_t& other)
{
    QUORVA_DBM_REQUIRE(fits(other));
    collapseToHull();
    if (other.isEmpty()) return *this;
    // other's zones are folded into one zone that starts empty, and that hull is then joined to
    // this one.
    dbm_t hull(other.getDimension());
    hull.convexUnionFed(other);
    return convexUnionDBM(hull);
}

}  // namespace dbm
