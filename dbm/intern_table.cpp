// The intern table: lookup, linking, unlinking and growth of the bucket array.
#include "dbm/intern_table.h"

namespace dbm {

namespace {
// The initial mask 0x7fff gives 32768 buckets, and h & bucketMask picks the bucket.
constexpr uint32_t initialMask = 0x7fff;
constexpr uint32_t largestMask = 0x3ffffff;
// The table grows when the entry count exceeds mask >> hashShift.
constexpr uint32_t hashShift = 0;

// buckets stays null until init, and shutdown makes it null again.
base_DoublyLinked** buckets = nullptr;
uint32_t bucketMask = initialMask;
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
    if (*slot) (*slot)->back = &body->next;
    *slot = body;
}
}  // namespace

namespace InternTable {

void init()
{
    if (buckets) return;
    buckets = new base_DoublyLinked*[initialMask + 1]();
    bucketMask = initialMask;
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
    if (body->isInterned()) return body;
    init();
    uint32_t h = matrixHash(body);
    // The info word keeps its dimension bits, takes the hash bits and sets the interned flag. A
    // candidate then matches only when the dimension, the hash bits and the flag are all equal,
    // before any matrix is compared.
    body->hash = ((body->hash | bodyInterned) & ~bodyHashMask) | (h & bodyHashMask);
    base_DoublyLinked** slot = &buckets[h & bucketMask];
    size_t words = size_t(body->dim()) * body->dim();
    for (DBMBody* c = static_cast<DBMBody*>(*slot); c; c = c->nextBody()) {
        if (c->hash == body->hash && base_equalWords(body->matrix(), c->matrix(), words)) {
            c->retain();
            // The flag is cleared before release, so that if release destroys the body, destroy
            // does not try to unlink a body that was never linked.
            body->hash &= ~bodyInterned;
            DBMBody::release(body);
            return c;
        }
    }
    linkAtHead(slot, body);
    ++entries;
    // With hashShift 0, the table grows as soon as entries exceed the mask, for example at the
    // 32768th entry with the initial mask. Growth stops once the mask reaches largestMask.
    if (entries > (bucketMask >> hashShift) && canGrow) {
        base_rehashDoubly(&buckets, &bucketMask);
        canGrow = bucketMask < largestMask;
    }
    return body;
}

void unlink(DBMBody* body)
{
    *body->back = body->next;
    if (body->next) body->next->back = body->back;
    body->hash &= ~bodyInterned;
    --entries;
}

size_t entryCount() { return entries; }

uint32_t mask() { return bucketMask; }

bool growable() { return canGrow; }

bool isFound(const DBMBody* body)
{
    if (!buckets) return false;
    for (base_DoublyLinked* c = buckets[matrixHash(body) & bucketMask]; c; c = c->next)
        if (c == body) return true;
    return false;
}

}  // namespace InternTable

}  // namespace dbm
