// The bit table and the bit-state passed and passed/waiting lists.
#include "storage/bit_state_list.h"

#include <algorithm>

#include "base/hash.h"
#include "runtime/location.h"
#include "runtime/symbolic_state.h"
#include "storage/list_support.h"

namespace storage {
namespace {
/// The hash of zone chained from the hash of its discrete part.
uint32_t zoneHash(const dbm::dbm_t& zone, uint32_t seed)
{
    // The empty zone gets a fixed word from its dimension instead of a hash of its matrix:
    // dimension 3 gives 7. Any other zone hashes all dim × dim matrix words, chained from seed, so
    // equal zones of different discrete parts hash apart.
    const cindex_t dim = zone.getDimension();
    if (zone.isEmpty()) return (dim << 1) | 1;  // an empty zone's handle word
    return base_hashWords(zone.getMatrix(), size_t{dim} * dim, seed);
}
}

// A bits value of 40 becomes maxBits and 0 becomes minBits.
int BitTable::clampBits(int bits) { return std::clamp(bits, minBits, maxBits); }

// A new size drops the whole table, and every recorded bit with it. The words come back only at
// the next set. Asking again for the current size keeps the recorded bits.
void BitTable::resize(int bits)
{
    // The size comes from the client: outside 5..32 the shift of indexOf would be undefined
    // (33 bits: a shift by -1) and the table would outgrow 512 MiB.
    const int clamped = clampBits(bits);
    if (clamped == hashBits) return;
    words.reset();
    hashBits = clamped;
}

// The upper bits of index pick the word and its low five bits pick the bit: index 70 sets bit 6 of
// word 2. index is expected from indexOf, so it stays inside the table. The first set can throw
// bad_alloc while allocating the table.
void BitTable::set(uint32_t index)
{
    // Allocated zeroed by the allocator, and only here: lists that never record a state
    // never pay for up to 512 MiB of table.
    if (words == nullptr) words.reset(new uint32_t[wordCount()]());
    words[index >> 5] |= uint32_t{1} << (index & 31);
}

// Zeroes the bits but keeps the size and the allocation. A table that was never allocated stays
// unallocated.
void BitTable::clear()
{
    if (words != nullptr) std::fill(words.get(), words.get() + wordCount(), 0u);
}

// Only the table size is taken from the properties; every other key is ignored.
void BitStatePassedList::setProperty(const char* key, void* value)
{
    if (key == pipeline::passedSizeKey) table.resize(*pipeline::passedSizeKey.unwrap(value));
}

// The location indexes are hashed first, from seed 0, and the integer variables are hashed on top
// of that. locationIndexes is a reused buffer that only ever grows.
uint32_t BitStatePassedList::discreteSeed(const SymbolicState& state)
{
    const size_t processes = static_cast<size_t>(state.processCount);
    if (locationIndexes.size() < processes) locationIndexes.resize(processes);
    for (size_t p = 0; p < processes; ++p)
        locationIndexes[p] = static_cast<uint32_t>(state.locations[p]->getIndex());
    return base_hashWords(state.integers.data.get(), static_cast<size_t>(state.integers.count),
                          base_hashWords(locationIndexes.data(), processes, 0));
}

// Looks up bits but never sets them; add does that. Zones whose bit is set are gathered first and
// removed after the loop, so the federation is not changed while it is iterated. A state left with
// no zone is released and reported as false.
bool BitStatePassedList::put(Successor* successor)
{
    SymbolicState* s = successor->state;
    const uint32_t seed = discreteSeed(*s);
    s->zone.setMutable();
    seen.clear();
    for (const dbm::dbm_t& zone : s->zone)
        if (table.test(table.indexOf(zoneHash(zone, seed)))) seen.push_back(zone);
    for (const dbm::dbm_t& zone : seen) s->zone.removeThisDBM(zone);
    seen.clear();
    if (s->zone.isEmpty()) {
        s->release();
        return false;
    }
    next->put(successor);
    return true;
}

// Marks every zone of the state as seen, with the same seed and hash that put tests.
void BitStatePassedList::add(SymbolicState* state)
{
    const uint32_t seed = discreteSeed(*state);
    for (const dbm::dbm_t& zone : state->zone) table.set(table.indexOf(zoneHash(zone, seed)));
}

CSSBitStateHashingPassedWaitingList::~CSSBitStateHashingPassedWaitingList()
{
    // Entries still queued are retired first. Then what remains in this list's components moves to
    // component 0.
    retireAll();
    if (store.get() != nullptr) store->moveComponents(ownComponents, 0);
}

void CSSBitStateHashingPassedWaitingList::retireAll()
{
    Element element{};
    while (order != nullptr && order->get(&element)) retireEntry(element.entry);
}

void CSSBitStateHashingPassedWaitingList::setProperty(const char* key, void* value)
{
    CompoundPassedWaitingList::setProperty(key, value);
    if (key == pipeline::colorStateSetKey) {
        // Replacing the store or the order while both exist clears the list first, so no queued
        // element refers to a store or order that has gone.
        if (store.get() != nullptr && order != nullptr) clear();
        store = pipeline::colorStateSetKey.unwrap(value);
        waitingComponent = store->newComponent();
        ownComponents = {waitingComponent};
    } else if (key == pipeline::stateOrderKey) {
        if (store.get() != nullptr && order != nullptr) clear();
        // order stays null while the new order is built, so a failure there leaves no order in
        // place.
        order = nullptr;
        StateOrder<Element>* fresh = newStateOrder<Element>(*pipeline::stateOrderKey.unwrap(value));
        members.add(fresh);
        order = fresh;
    } else if (key == pipeline::passedSizeKey) {
        table.resize(*pipeline::passedSizeKey.unwrap(value));
    } else if (key == pipeline::statisticsKey) {
        StatisticsCollector* collector = pipeline::statisticsKey.unwrap(value);
        setCollector(collector);
        if (collector != nullptr)
            collector->add({1, this, "Passed/Waiting set", "Load", "states", false, true, 1});
    } else if (key == pipeline::minCostKey) {
        bound = *pipeline::minCostKey.unwrap(value);
    } else if (key == pipeline::pruningKey) {
        pruning = pipeline::pruningKey.unwrap(value);
    }
}

bool CSSBitStateHashingPassedWaitingList::put(Successor* successor)
{
    SymbolicState* s = successor->state;
    // Pruned or covered states are released here and never reach the bit table.
    if (releaseIfPruned(pruning, bound, s)) return false;
    const CSS::Key key = store->makeKey(s);
    if (releaseIfCovered(*store, key, s, ownComponents)) return false;
    const uint32_t seed =
        base_hashWords(s->integers.data.get(), static_cast<size_t>(s->integers.count), key.locationHash);
    s->zone.setMutable();
    absorbed.clear();
    for (const dbm::dbm_t& zone : s->zone) {
        CSS::Entry* entry = insertNewEntry(*store, key, zone, waitingComponent, 0);
        // An entry that setWaiting moves to component 0 is freed. Its zone is removed from the
        // successor afterwards, so later stages do not see it.
        if (s->traceId < 0) {
            store->setWaiting(entry, &zone);
            if (entry->component() == 0) {
                CSS::freeEntry(entry);
                absorbed.push_back(zone);
                continue;
            }
        }
        // The trace id travels with the element: without it a state recorded in a trace
        // would come back from get with id -1 and its successors would lose their parent.
        const Element element{table.indexOf(zoneHash(zone, seed)), s->storeFlag, s->traceId, entry};
        try {
            queueWithZone(*order, *s, zone, element);
        } catch (...) {
            store->removeEntry(entry);
            CSS::freeEntry(entry);
            throw;
        }
    }
    for (const dbm::dbm_t& zone : absorbed) s->zone.removeThisDBM(zone);
    absorbed.clear();
    if (s->zone.isEmpty()) {
        s->release();
        return false;
    }
    next->put(successor);
    return true;
}

// On success, current holds the element handed out, which retrieve and release then use. An entry
// found in any other component is retired without being handed out.
bool CSSBitStateHashingPassedWaitingList::get(SymbolicStateReference** out)
{
    while (order->get(&current)) {
        CSS::Entry* entry = current.entry;
        if (entry->component() == waitingComponent) {
            if (!table.test(current.index)) {
                *out = this;
                return true;
            }
            // Explored already: the entry leaves the store, so size counts only what get
            // can still hand out.
            store->setComponent(entry, 0);
        }
        retireEntry(entry);
    }
    return false;
}

int CSSBitStateHashingPassedWaitingList::size() const
{
    return store.get() == nullptr ? 0 : static_cast<int>(store->entryCount(waitingComponent));
}

int CSSBitStateHashingPassedWaitingList::statistic(int id)
{
    // Only statistic 1, the load, is known.
    if (id == 1) return size();
    unknownStatistic();
}

void CSSBitStateHashingPassedWaitingList::clear()
{
    retireAll();
    if (store.get() != nullptr) store->moveComponents(ownComponents, 0);
    table.clear();
    // The cost bound is reset along with the contents.
    bound = noBound;
}

void CSSBitStateHashingPassedWaitingList::retrieve(SymbolicState* into)
{
    // Valid only after get has returned true, because it reads the element get left in current.
    store->retrieveState(current.entry, into);
    into->storeFlag = current.storeFlag;
    into->traceId = current.traceId;
}

void CSSBitStateHashingPassedWaitingList::release(bool discard)
{
    CSS::Entry* entry = current.entry;
    // set may allocate the table and throw. Even then the entry leaves the store and is retired
    // before the exception goes on.
    try {
        if (!discard) table.set(current.index);
    } catch (...) {
        store->setComponent(entry, 0);
        retireEntry(entry);
        throw;
    }
    store->setComponent(entry, 0);
    retireEntry(entry);
}

BitStatePassedList* newBitStatePassedList() { return new BitStatePassedList(); }
CSSBitStateHashingPassedWaitingList* newCSSBitStateHashingPassedWaitingList()
{
    return new CSSBitStateHashingPassedWaitingList();
}
}
