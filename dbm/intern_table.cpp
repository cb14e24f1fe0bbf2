// The intern table: lookup, linking, unlinking and growth of the bucket array.
#include "dbm/intern_table.h"

namespace dbm {

namespace {
constexpr uint32_t INITIAL_MASK = 0x7fff;
constexpr uint32_t LARGEST_MASK = 0x3ffffff;
// The table grows when the entry count exceeds mask >> SHIFT.
constexpr uint32_t SHIFT = 0;

base_DoublyLinked** buckets = nullptr;
uint32_t bucketMask = INITIAL_MASK;
size_t entries = 0;
bool canGrow = true;

uint32_t matrixHash(const DBMBody* body)
{
    cindex_t dim = body->dim();
    return base_hashWords(body->matrix(), matrixWords(dim), 0);
}

void linkAtHead(base_DoublyLinked** slot, DBMBody* body)
{
    body->back = slot;
    body->next = *slot;
    if (*slot)
        (*slot)->back = &body->next;
    *slot = body;
}
}  // namespace

namespace InternTable {

void init()
{
    if (buckets)
        return;
    buckets = new base_DoublyLinked*[INITIAL_MASK + 1]();
    bucketMask = INITIAL_MASK;
    entries = 0;
    canGrow = true;
}

void shutdown()
{
    delete[] buckets;
    buckets = nullptr;
    entries = 0;
}

DBMBody* intern(DBMBody* body)
{
    if (body->isInterned())
        return body;
    init();
    uint32_t h = matrixHash(body);
    body->hash = ((body->hash | BODY_INTERNED) & ~BODY_HASH_MASK) | (h & BODY_HASH_MASK);
    base_DoublyLinked** slot = &buckets[h & bucketMask];
    size_t words = size_t(body->dim()) * body->dim();
    for (DBMBody* c = static_cast<DBMBody*>(*slot); c; c = c->nextBody()) {
        if (c->hash == body->hash && base_equalWords(body->matrix(), c->matrix(), words)) {
            c->retain();
            body->hash &= ~BODY_INTERNED;
            DBMBody::release(body);
            return c;
        }
    }
    linkAtHead(slot, body);
    ++entries;
    if (entries > (bucketMask >> SHIFT) && canGrow) {
        base_rehashDoubly(&buckets, &bucketMask);
        canGrow = bucketMask < LARGEST_MASK;
    }
    return body;
}

void unlink(DBMBody* body)
{
    *body->back = body->next;
    if (body->next)
        body->next->back = body->back;
    body->hash &= ~BODY_INTERNED;
    --entries;
}

size_t entryCount() { return entries; }

uint32_t mask() { return bucketMask; }

bool growable() { return canGrow; }

bool isFound(const DBMBody* body)
{
    if (!buckets)
        return false;
    for (base_DoublyLinked* c = buckets[matrixHash(body) & bucketMask]; c; c = c->next)
        if (c == body)
            return true;
    return false;
}

}  // namespace InternTable

}  // namespace dbm
