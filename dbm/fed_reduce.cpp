// Federation reductions (merge, inclusion, exact, group, complement, touching groups) and the
// intersections, which end in the merge reduction.
#include <algorithm>

#include "dbm/fed_internal.h"
#include "dbm/scratch.h"

namespace dbm {

namespace {

// Outcome of comparing two zones A and B entry by entry over the pairs (i, j), j < i.
struct EntryComparison
{
    bool disjoint = false;    // a pair of bounds contradicts (quick test, may miss some)
    bool bInA = true;         // every entry of B at most A's
    bool aInB = true;         // every entry of A at most B's
    // Counts rows i in which at least one j < i has both directions equal.
    uint32_t sharedRows = 0;  // rows with an equal pair
    bool pairEqual = false;   // some pair (both directions) equal
    bool entryEqual = false;  // some single entry equal
};

// True when bounds x on x_i - x_j and y on x_j - x_i surely leave nothing.
bool quickContradiction(raw_t x, raw_t y)
{
    // Both raw bounds are added in 64 bits so the sum cannot overflow. One is taken off only when
    // both low bits are set, and a result of at most zero is read as empty.
    return rawIsFinite(x) && rawIsFinite(y) && int64_t(x) + y - (x & y & 1) <= 0;
}

EntryComparison compareEntries(const raw_t* a, const raw_t* b, cindex_t n)
{
    EntryComparison cmp;
    for (cindex_t i = 1; i < n; ++i) {
        bool rowShared = false;
        for (cindex_t j = 0; j < i; ++j) {
            raw_t aij = a[i * n + j], aji = a[j * n + i];
            raw_t bij = b[i * n + j], bji = b[j * n + i];
            // Returns on the first contradicting pair, so the other fields then cover only the
            // pairs seen so far and callers check disjoint first.
            if (quickContradiction(aji, bij) || quickContradiction(aij, bji)) {
                cmp.disjoint = true;
                return cmp;
            }
            cmp.bInA = cmp.bInA && bij <= aij && bji <= aji;
            cmp.aInB = cmp.aInB && aij <= bij && aji <= bji;
            bool forward = aij == bij, backward = aji == bji;
            if (forward && backward) {
                rowShared = true;
                cmp.pairEqual = true;
            }
            cmp.entryEqual = cmp.entryEqual || forward || backward;
        }
        if (rowShared) ++cmp.sharedRows;
    }
    return cmp;
}

// Unlinks the node at link and gives it back; the owner's count drops.
void dropAt(FedNode** link, FedBody* owner)
{
    FedNode* node = *link;
    *link = node->next;
    // The node must be non-null; release lowers the owner's count, so the count is not changed
    // here.
    FedNode::release(node, owner);
}

// Moves the node at link to the front of the list of to.
void moveTo(FedNode** link, FedBody* from, FedBody* to)
{
    FedNode* node = *link;
    *link = node->next;
    node->next = to->head;
    to->head = node;
    --from->count;
    ++to->count;
}

// Moves every node of from behind the last node of to.
void moveAllToEnd(FedBody* to, FedBody* from)
{
    // from keeps its body but is left empty; its nodes now belong to to.
    to->head = FedNode::concat(to->head, from->head);
    to->count += from->count;
    from->head = nullptr;
    from->count = 0;
}

// Releases every node of body.
void dropAll(FedBody* body)
{
    FedNode::releaseList(body->head);
    body->head = nullptr;
    body->count = 0;
}

}  // namespace

// ---- Merge and inclusion reductions ---------------------------------------------------------

namespace {

// True when a and b may be replaced by hull: at level 0 when hull holds nothing outside a and
// b; at higher levels also when the other zones of body cover the rest (level 1 zone by zone,
// level 2 by their union).
bool mergeable(FedBody* body, FedNode* a, FedNode* b, int level, dbm_t& hull)
{
    // hull is the convex union of a and b. hull minus b lying inside a means hull is exactly a ∪
    // b.
    hull = b->dbm;
    hull.convexUnion(a->dbm);
    fed_t rest(hull);
    rest.subtractDBM(b->dbm);
    if (rest.isSubsetEqDBM(a->dbm)) return true;
    if (level == 0) return false;
    rest.subtractDBM(a->dbm);
    for (FedNode* g = body->head; g; g = g->next) {
        if (g == a || g == b) continue;
        if (level == 1)
            rest.removeIncludedInRaw(g->dbm.getMatrix(), body->dim);
        else
            rest.subtractDBM(g->dbm);
        if (rest.isEmpty()) return true;
    }
    return false;
}

}  // namespace

void FedBody::mergeReduce(cindex_t n, uint32_t skip, int level)
{
    // With zero or one zone there is no pair to compare.
    if (count <= 1) return;
    FedNode** bLink = &head;
    // b starts at node max(skip, 1). With skip 0 the first node is still passed over, since
    // nothing precedes it; with skip 3 b starts at the fourth node. A shorter list returns.
    for (uint32_t k = 0; k < std::max(skip, 1u); ++k) {
        if (!*bLink) return;
        bLink = &(*bLink)->next;
    }
    // At level 0 with mergeFlag set a merge needs many shared rows, otherwise one shared row is
    // enough.
    bool needsRows = level == 0 && mergeFlag;
    while (FedNode* b = *bLink) {
        // A zone of dimension 1 has no clock, so each later zone adds nothing to the first and is
        // dropped.
        if (n <= 1) {
            dropAt(bLink, this);
            continue;
        }
        bool bRemoved = false;
        FedNode** aLink = &head;
        while (*aLink != b) {
            FedNode* a = *aLink;
            EntryComparison cmp = compareEntries(a->dbm.getMatrix(), b->dbm.getMatrix(), n);
            if (cmp.disjoint) {
                aLink = &a->next;
                continue;
            }
            // b lies inside an earlier zone a, so b goes and bLink already points at its
            // successor.
            if (cmp.bInA) {
                dropAt(bLink, this);
                bRemoved = true;
                break;
            }
            bool merged = false;
            if (!cmp.aInB) {
                // With n == 2 the single row gets one shared row for free. For example, n = 4
                // under needsRows needs shared + 2 >= 4, so 2 shared rows.
                uint32_t shared = cmp.sharedRows + (n == 2 ? 1 : 0);
                bool tryIt = needsRows ? shared + 2 >= n : shared >= 1;
                dbm_t hull(n);
                if (!tryIt || !mergeable(this, a, b, level, hull)) {
                    aLink = &a->next;
                    continue;
                }
                b->dbm = hull;
                merged = true;
            }
            // a goes: it lies inside b, or inside the hull b now holds.
            if (bLink == &a->next) bLink = aLink;
            dropAt(aLink, this);
            // b has grown, so the earlier zones it was already compared with are compared again
            // from the head.
            if (merged) aLink = &head;
        }
        if (!bRemoved) bLink = &b->next;
    }
}

void FedBody::appendReduced(FedBody* part)
{
    // The zones already here are taken as reduced among themselves. For example, 3 zones here plus
    // 2 in part give skip 3, so only the 2 moved zones are compared against the earlier ones.
    uint32_t before = count;
    moveAllToEnd(this, part);
    mergeReduce(dim, before, 0);
}

void FedBody::reduce(cindex_t n)
{
    if (count <= 1) return;
    FedNode** aLink = &head;
    while (FedNode* a = *aLink) {
        bool aRemoved = false;
        FedNode** yLink = &a->next;
        while (FedNode* y = *yLink) {
            Relation r = dbm_relation(a->dbm.getMatrix(), y->dbm.getMatrix(), n);
            // Superset includes equality, so of two equal zones the earlier one stays.
            if (r & Superset) {
                dropAt(yLink, this);
            } else if (r == Subset) {
                dropAt(aLink, this);
                aRemoved = true;
                break;
            } else {
                yLink = &y->next;
            }
        }
        if (!aRemoved) aLink = &a->next;
    }
}

void fed_t::exactReduce()
{
    setMutable();
    FedBody* body = ifed;
    if (body->count <= 1) return;
    cindex_t n = body->dim;
    FedNode** link = &body->head;
    for (;;) {
        // x is taken out of the list, so the tests below compare it with the remaining zones only.
        FedNode* x = *link;
        *link = x->next;
        --body->count;
        bool coversAll = true;
        for (FedNode* y = body->head; y && coversAll; y = y->next)
            coversAll = dbm_isSubsetEq(y->dbm.getMatrix(), x->dbm.getMatrix(), n);
        // x includes every remaining zone, so the federation becomes x alone.
        if (coversAll) {
            dropAll(body);
            x->next = nullptr;
            body->head = x;
            body->count = 1;
            return;
        }
        if (x->dbm.isSubsetEqFed(*this)) {
            // The body's count already dropped when x was unlinked, so no owner is passed to
            // release.
            FedNode::release(x, nullptr);
            if (body->count <= 1 || !*link) return;
            continue;
        }
        // x is needed; it goes back in its place and the walk moves past it.
        x->next = *link;
        *link = x;
        ++body->count;
        link = &x->next;
        if (!*link) return;
    }
}

// ---- Group and complement reductions ----------------------------------------------------------

void fed_t::groupReduce()
{
    setMutable();
    FedBody* body = ifed;
    cindex_t n = body->dim;
    FedNode** outer = &body->head;
    while (FedNode* a = *outer) {
        fed_t group(n);
        FedBody* s = group.ifed;
        dbm_t hull = a->dbm;
        bool aRemoved = false;
        FedNode** yLink = &a->next;
        while (FedNode* y = *yLink) {
            EntryComparison cmp;
            if (n >= 2) cmp = compareEntries(a->dbm.getMatrix(), y->dbm.getMatrix(), n);
            // With one clock there is a single pair, so every non-disjoint pair counts as sharing
            // entries.
            if (n == 2) cmp.pairEqual = cmp.entryEqual = true;
            if (cmp.disjoint) {
                yLink = &y->next;
                continue;
            }
            // a lies inside y, so a goes and the zones gathered so far return to the end of the
            // body.
            if (cmp.aInB) {
                dropAt(outer, body);
                moveAllToEnd(body, s);
                aRemoved = true;
                break;
            }
            if (cmp.bInA) {
                dropAt(yLink, body);
                continue;
            }
            if (cmp.pairEqual) {
                dbm_t merged = a->dbm;
                merged.convexUnion(y->dbm);
                fed_t rest(merged);
                rest.subtractDBM(a->dbm).subtractDBM(y->dbm);
                // The hull of a and y is exact, so a takes it and y goes. The group returns to the
                // body and the scan restarts after a with the new hull.
                if (rest.isEmpty()) {
                    a->dbm = merged;
                    dropAt(yLink, body);
                    moveAllToEnd(body, s);
                    yLink = &a->next;
                    hull = a->dbm;
                    continue;
                }
            } else if (!cmp.entryEqual) {
                yLink = &y->next;
                continue;
            }
            hull.convexUnion(y->dbm);
            moveTo(yLink, body, s);
        }
        if (aRemoved) continue;
        if (s->count == 0) {
            outer = &a->next;
            continue;
        }
        // Later zones lying inside the hull join the group as well.
        for (FedNode** link = &a->next; FedNode* y = *link;) {
            if (dbm_isSubsetEq(y->dbm.getMatrix(), hull.getMatrix(), n))
                moveTo(link, body, s);
            else
                link = &y->next;
        }
        s->mergeReduce(n, 0, 0);
        fed_t rest(hull);
        // rest is what the hull holds outside a and its group.
        rest.subtractDBM(a->dbm).subtract(group);
        if (rest.isEmpty()) {
            // The hull is exactly A and its group.
            a->dbm = hull;
            dropAll(s);
            if (body->count == 1) return;
            // outer is not advanced, so a is visited again with its larger zone.
            continue;
        }
        rest.ifed->mergeReduce(n, 0, 0);
        fed_t cover(hull);
        // cover is the hull minus the merged outside pieces, that is the union of a and its group,
        // possibly in fewer zones.
        cover.subtract(rest);
        cover.setMutable();
        cover.ifed->mergeReduce(n, 0, 0);
        // The cover replaces a and its group when it needs no more zones than the group alone.
        if (cover.size() <= group.size()) {
            dropAt(outer, body);
            moveAllToEnd(body, cover.ifed);
            dropAll(s);
            continue;
        }
        // A copy of a's zone goes in front of the group so that exactReduce can test whether the
        // group covers it.
        FedNode* share = FedNode::create(s->head);
        share->dbm = a->dbm;
        s->head = share;
        ++s->count;
        group.exactReduce();
        // When the front zone is still a's copy, a stays and the copy is dropped; otherwise a's
        // zone was dropped and a goes.
        if (s->head && s->head->dbm.sameAs(a->dbm)) {
            dropAt(&s->head, s);
            outer = &a->next;
        } else {
            dropAt(outer, body);
        }
        moveAllToEnd(body, s);
    }
}

void fed_t::complementReduce()
{
    setMutable();
    size_t k = size();
    if (k <= 1) return;
    cindex_t n = getDimension();
    dbm_t hull = ifed->head->dbm;
    for (const FedNode* node = ifed->head->next; node; node = node->next) hull.convexUnion(node->dbm);
    fed_t outside(hull);
    outside.subtract(*this);
    // The work stops early when the hull's outside breaks into more than 5 times as many pieces as
    // there are zones.
    if (outside.size() > 5 * k) return;
    outside.setMutable();
    outside.ifed->mergeReduce(n, 0, 0);
    if (outside.size() > k) return;
    fed_t cover(hull);
    cover.subtract(outside);
    // For example, with k = 4 and 4 outside pieces the cover must have fewer than 24 zones before
    // its reduction, and it replaces the list only when it ends with fewer than 4.
    if (cover.size() >= 3 * (k + outside.size())) return;
    cover.setMutable();
    cover.ifed->mergeReduce(n, 0, 0);
    if (cover.size() < size()) {
        // Only the lists are swapped, so this body stays in place and cover releases the old
        // zones.
        std::swap(ifed->head, cover.ifed->head);
        std::swap(ifed->count, cover.ifed->count);
    }
}

void fed_t::reduceTouchingGroups()
{
    setMutable();
    FedBody* body = ifed;
    // Two zones form at most one group, so groupReduce is applied directly.
    if (body->count == 2) {
        groupReduce();
        return;
    }
    if (body->count < 2) return;
    cindex_t n = body->dim;
    fed_t result(n), group(n);
    FedBody* g = group.ifed;
    MatrixScratch scratch(matrixWords(n));
    while (body->head) {
        moveTo(&body->head, body, g);
        FedNode* last = g->head;
        // Zones are appended behind last, so this loop reaches them too, and the group gathers
        // every zone reachable through touching members.
        for (FedNode* member = g->head; member; member = member->next) {
            for (FedNode** link = &body->head; FedNode* l = *link;) {
                // A remaining zone joins the group when dbm_weakenedIntersection reports true for
                // it and a member.
                if (!dbm_weakenedIntersection(scratch.data(), member->dbm.getMatrix(), l->dbm.getMatrix(),
                                              n)) {
                    link = &l->next;
                    continue;
                }
                *link = l->next;
                --body->count;
                l->next = last->next;
                last->next = l;
                last = l;
                ++g->count;
            }
        }
        group.groupReduce();
        group.complementReduce();
        result.append(group);
    }
    std::swap(body->head, result.ifed->head);
    std::swap(body->count, result.ifed->count);
}

// ---- Intersection -------------------------------------------------------------------------

fed_t& fed_t::intersectWith(const fed_t& other)
{
    QUORVA_DBM_REQUIRE(fits(other));
    // A federation intersected with itself is unchanged.
    if (ifed == other.ifed) return *this;
    if (other.isEmpty()) {
        setEmpty();
        return *this;
    }
    if (isEmpty()) return *this;
    setMutable();
    cindex_t n = getDimension();
    fed_t acc(n);
    // Each zone of other after the first gets an intersected copy of this. The first zone works on
    // this's own body last, which saves one copy.
    for (const FedNode* y = other.ifed->head->next; y; y = y->next) {
        fed_t part(*this);
        part.setMutable();
        part.ifed->intersectDBM(y->dbm, n);
        acc.ifed->appendReduced(part.ifed);
    }
    ifed->intersectDBM(other.ifed->head->dbm, n);
    acc.ifed->appendReduced(ifed);
    // acc now holds the old body, which is released with acc.
    std::swap(ifed, acc.ifed);
    return *this;
}

fed_t& fed_t::intersectWithDBM(const dbm_t& d)
{
    QUORVA_DBM_REQUIRE(fits(d));
    if (d.isEmpty()) {
        setEmpty();
        return *this;
    }
    if (isEmpty()) return *this;
    // d may be a zone of this very list, which the intersection may release.
    dbm_t keep(d);
    setMutable();
    ifed->intersectDBM(keep, ifed->dim);
    // The intersection can leave zones inside other zones, so they are merge-reduced.
    ifed->mergeReduce(ifed->dim, 0, 0);
    return *this;
}

fed_t& fed_t::intersectWithRaw(const raw_t* m)
{
    if (isEmpty()) return *this;
    setMutable();
    // m must have this federation's dimension; no check is made.
    ifed->intersectRaw(m, ifed->dim);
    ifed->mergeReduce(ifed->dim, 0, 0);
    return *this;
}

}  // namespace dbm
