// Edge tuples: the null-terminated edge arrays that name transitions, interned process-wide.
#include "runtime/edge_tuple.h"

#include <algorithm>
#include <new>

#include "base/hash.h"
#include "base/intrusive_hash_table.h"
#include "runtime/edge.h"

namespace {
const Edge* const emptyTerminator[1] = {nullptr};

// An interned tuple: the table's element head, then the edge pointers and the terminator.
struct TupleBlock
{
    IntrusiveHashTable::Element head;

    const Edge** edges() { return reinterpret_cast<const Edge**>(this + 1); }

    static TupleBlock* create(EdgeTuple tuple, size_t length, uint32_t hash)
    {
        void* memory = ::operator new(sizeof(TupleBlock) + length * sizeof(const Edge*));
        auto* block = new (memory) TupleBlock{{nullptr, hash}};
        std::copy_n(tuple, length, block->edges());
        return block;
    }

    static void destroy(IntrusiveHashTable::Element* element)
    {
        ::operator delete(static_cast<void*>(reinterpret_cast<TupleBlock*>(element)));
    }
};

static_assert(sizeof(TupleBlock) % alignof(const Edge*) == 0, "edge pointers follow the block head");

IntrusiveHashTable& tuples()
{
    static IntrusiveHashTable table;
    return table;
}

// The table is made at start-up, not at its first use: that use can be the clear of a set-up
// that ran out of memory while compiling the first model, and the bucket array allocated there,
// while unwinding, ended the process.
[[maybe_unused]] const IntrusiveHashTable& tableMadeAtStartUp = tuples();

// The hash of the length pointer values (the terminator included), read as bytes.
uint32_t hashTuple(EdgeTuple tuple, size_t length)
{
    return base_hashBytes(tuple, length * sizeof(const Edge*), 0);
}
}  // namespace

const EdgeTuple emptyEdgeTuple = emptyTerminator;

EdgeTuple EdgeTupleTable::intern(EdgeTuple tuple)
{
    if (tuple[0] == nullptr) return emptyEdgeTuple;
    size_t length = static_cast<size_t>(nullTerminatedLength(tuple));
    uint32_t hash = hashTuple(tuple, length);
    IntrusiveHashTable& table = tuples();
    for (auto* element = table.getBucket(hash); element != nullptr; element = element->next) {
        auto* block = reinterpret_cast<TupleBlock*>(element);
        if (element->hash == hash && std::equal(tuple, tuple + length, block->edges())) return block->edges();
    }
    TupleBlock* block = TupleBlock::create(tuple, length, hash);
    table.insert(&block->head);
    return block->edges();
}

void EdgeTupleTable::clear()
{
    IntrusiveHashTable& table = tuples();
    for (uint32_t k = 0; k < table.getBucketCount(); ++k) {
        IntrusiveHashTable::Element* element = table.takeBucket(k);
        while (element != nullptr) {
            IntrusiveHashTable::Element* next = element->next;
            TupleBlock::destroy(element);
            element = next;
        }
    }
}

size_t EdgeTupleTable::size() { return tuples().getCount(); }

int nullTerminatedLength(EdgeTuple tuple)
{
    int n = 0;
    while (tuple[n] != nullptr) ++n;
    return n + 1;
}

bool edgeTupleEquals(EdgeTuple a, EdgeTuple b)
{
    if (a == b) return true;
    for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (*a == nullptr) return true;
    }
}

bool allEdgesControllable(EdgeTuple tuple)
{
    for (; *tuple != nullptr; ++tuple)
        if (!(*tuple)->isControllable()) return false;
    return true;
}
