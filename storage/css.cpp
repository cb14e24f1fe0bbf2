// The state store CSS: entries, keys, coverage tests and the merging of waiting zones.
#include "storage/css.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "base/data_allocator.h"
#include "base/hash.h"
#include "dbm/fed_internal.h"
#include "runtime/exceptions.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "storage/location_index.h"
#include "storage/storage_factory.h"

namespace storage {

namespace {
// Compression levels of the storages: plain integers with 16-bit zones, or compressed
// integers with 16-bit minimal graphs.
constexpr int normalLevel = 1;
constexpr int compactLevel = 2;

// Fills counters[0], the slot of component 0, which marks an entry that is not in the store, so
// newComponent hands out 1 first and counters.size() - 1 is always the highest component given.
constexpr uint32_t unusedCounter = 0xffffffff;
}  // namespace

const CSS::ComponentSet CSS::allComponents;

// locationBase is null when the system has no locations; makeKey, savePointers and loadPointers
// take location indexes relative to it. counters starts with its one unused slot.
CSS::CSS(const System& system, bool compact)
    : integerWords(static_cast<uint32_t>(system.getIntegerCount())),
      metaWords(static_cast<uint32_t>(system.getMetaCount())),
      locationBase(system.getLocationTable().size() > 0 ? &system.getLocationTable().at(0) : nullptr),
      locationIndexes(static_cast<size_t>(system.processCount())), counters(1, unusedCounter)
{
    // The storages keep the allocator alive; this holder lets go of it at the end.
    Counted<base::DataAllocator> allocator(new base::DataAllocator());
    // The compactLevel storages keep integers compressed and zones as minimal graphs; both
    // storages share the one allocator.
    const int level = compact ? compactLevel : normalLevel;
    discrete = newDiscreteStorage(allocator.get(), 0, discreteStorageTypeForLevel(level));
    zones = newZoneStorage(allocator.get(), 0, zoneStorageTypeForLevel(level));
}

CSS::~CSS()
{
    // Every entry is freed here, queued or not, so lists must not free their entries after the
    // store is gone.
    for (uint32_t bucket = 0; bucket < table.getBucketCount(); ++bucket) {
        for (Entry* entry = static_cast<Entry*>(table.getBucketAt(bucket)); entry != nullptr;) {
            // The chain link lives inside the entry, so it is read before freeEntry releases that
            // memory.
            Entry* next = following(entry);
            releaseHandles(*entry);
            freeEntry(entry);
            entry = next;
        }
    }
    // Clearing after the walk leaves the table without pointers to freed entries.
    table.clear();
}

// Uses malloc, so no constructor runs; insert sets every field the store reads before linking the
// entry.
CSS::Entry* CSS::allocateEntry(size_t payloadBytes)
{
    void* block = std::malloc(sizeof(Entry) + payloadBytes);
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<Entry*>(block);
}

void CSS::freeEntry(Entry* entry) { std::free(entry); }

// Jenkins' lookup2 mix of (location hash, integer hash, 0); the result is c.
uint32_t CSS::entryHash(const Key& key)
{
    uint32_t a = key.locationHash;
    uint32_t b = key.integerHash;
    uint32_t c = 0;
    a -= b, a -= c, a ^= c >> 13;
    b -= c, b -= a, b ^= a << 8;
    c -= a, c -= b, c ^= b >> 13;
    a -= b, a -= c, a ^= c >> 12;
    b -= c, b -= a, b ^= a << 16;
    c -= a, c -= b, c ^= b >> 5;
    a -= b, a -= c, a ^= c >> 3;
    b -= c, b -= a, b ^= a << 10;
    c -= a, c -= b, c ^= b >> 15;
    // c becomes entry->hash; it picks both the table bucket and the key-index probe, so two states
    // of one discrete part always meet in the same chain and slot.
    return c;
}

// Hashes all words of the matrix, so equal zones of one dimension get equal hashes and the zone
// storage's duplicate search finds them.
uint32_t CSS::zoneHash(const dbm::dbm_t& zone)
{
    // An empty zone is refused by the zone storage; its hash does not matter.
    if (zone.isEmpty()) return 0;
    return base_hashWords(zone.getMatrix(), dbm::matrixWords(zone.getDimension()), 0);
}

CSS::Key CSS::makeKey(SymbolicState* state)
{
    const size_t processes = static_cast<size_t>(state->processCount);
    // The scratch vector only grows and is shared by every call, so keys may not be made
    // concurrently.
    if (locationIndexes.size() < processes) locationIndexes.resize(processes);
    for (size_t p = 0; p < processes; ++p) locationIndexes[p] = indexOf(state->locations[p], locationBase);
    // The key keeps the state pointer, so it stays valid only while that state's locations and
    // integers are unchanged.
    return Key{base_hashWords(locationIndexes.data(), processes, 0),
               base_hashWords(state->integers.data.get(), integerWords, 0), state};
}

// The new number equals the current size, so refusing when the size exceeds componentMask keeps
// every component inside the low 29 bits of the flag word.
int CSS::newComponent()
{
    // Component numbers share the flag word with three flags.
    if (counters.size() > componentMask) throw std::bad_alloc();
    counters.push_back(0);
    return static_cast<int>(counters.size() - 1);
}

uint32_t CSS::entryCount(int component) const
{
    // Negative numbers, 0 and numbers never given all count 0.
    if (component <= 0 || static_cast<size_t>(component) >= counters.size()) return 0;
    return counters[static_cast<size_t>(component)];
}

void CSS::requireComponent(int component) const
{
    // Also refuses 0, so no entry can be placed in the number that means "not stored".
    if (component <= 0 || static_cast<size_t>(component) >= counters.size())
        throw Bug("CSS: unknown component " + std::to_string(component));
}

void CSS::releaseHandles(Entry& entry)
{
    discrete->release(entry.locations);
    discrete->release(entry.integers);
    discrete->release(entry.meta);
    zones->release(entry.zone);
    // Zeroing means the entry no longer names stored vectors after its references were given back.
    entry.locations = entry.integers = entry.meta = entry.zone = 0;
}

void CSS::insert(const Key& key, const dbm::dbm_t& zone, int component, Entry* entry)
{
    requireComponent(component);
    // Reserved before anything is saved, so the later linkInPart cannot fail once the entry is in
    // the table.
    keys.reserveOne();
    SymbolicState& state = *key.state;
    const int32_t measure = traceMeasure(state);
    const int32_t* meta = state.meta.data.get();
    // Cleared first so that the rollback below releases only the handles actually saved before a
    // failure.
    entry->locations = entry->integers = entry->meta = entry->zone = 0;
    try {
        entry->integers = discrete->save(state.integers.data.get(), integerWords, key.integerHash);
        entry->meta = discrete->save(meta, metaWords, base_hashWords(meta, metaWords, 0));
        entry->locations = discrete->savePointers(
            state.locations.get(), static_cast<uint32_t>(state.processCount), key.locationHash, locationBase);
        entry->zone = zones->save(zone, zoneHash(zone));
    } catch (...) {
        releaseHandles(*entry);
        throw;
    }
    entry->measure = measure;
    // For component 3 the flags are 3 | queuedBit; waiting and merged start clear.
    entry->flags = static_cast<uint32_t>(component) | queuedBit;
    entry->hash = entryHash(key);
    // The bucket count is compared after the insert to detect a doubling.
    const uint32_t bucketsBefore = table.getBucketCount();
    try {
        table.insert(entry);
    } catch (...) {
        // Only the doubling of the bucket array can fail, after the entry was linked.
        table.remove(entry);
        releaseHandles(*entry);
        throw;
    }
    // Linked into its part only after the table holds it, so the part list and the chain order
    // agree.
    linkInPart(entry);
    // Doubling the table reversed every chain, so each part's list is reversed too.
    if (table.getBucketCount() != bucketsBefore) reversePartLists();
    // The count moves last, when nothing can fail any more.
    ++counters[static_cast<size_t>(component)];
}

bool CSS::sameDiscretePart(const Key& key, const Entry& entry) const
{
    const SymbolicState& state = *key.state;
    // Compares the state's vectors with the stored ones; the meta vector takes no part.
    return discrete->equalPointers(state.locations.get(), static_cast<uint32_t>(state.processCount),
                                   locationBase, entry.locations) &&
           discrete->equal(state.integers.data.get(), integerWords, entry.integers);
}

uint32_t CSS::slotOfPart(const Entry& entry) const
{
    // Equal handles mean equal vectors: the storages keep every vector once.
    return keys.find(entry.hash, [&entry](const IntrusiveHashTable::Element* element) {
        const Entry& first = *static_cast<const Entry*>(element);
        return first.hash == entry.hash && first.locations == entry.locations && first.integers == entry.integers;
    });
}

// The new entry becomes the head of its part and the previous head follows it, giving the
// newest-first order of the chains.
void CSS::linkInPart(Entry* entry)
{
    const uint32_t slot = slotOfPart(*entry);
    if (slot == KeyIndex::notFound) {
        entry->sameKey = nullptr;
        keys.add(entry);
    } else {
        entry->sameKey = firstOfPart(slot);
        keys.replace(slot, entry);
    }
}

uint32_t CSS::slotOfStoredPart(const Entry& entry) const
{
    const uint32_t slot = slotOfPart(entry);
    if (slot == KeyIndex::notFound) throw Bug("CSS: a stored entry has no key slot");
    return slot;
}

void CSS::unlinkFromPart(Entry* entry)
{
    const uint32_t slot = slotOfStoredPart(*entry);
    Entry* first = firstOfPart(slot);
    // When the entry heads the list, the slot passes to its successor, or is erased when it was
    // the only entry of the part.
    if (first == entry) {
        if (entry->sameKey != nullptr) {
            keys.replace(slot, entry->sameKey);
        } else {
            keys.erase(slot);
        }
    } else {
        Entry* before = first;
        while (before->sameKey != entry) before = before->sameKey;
        before->sameKey = entry->sameKey;
    }
    entry->sameKey = nullptr;
}

// Reverses each part list in place: A -> B -> C becomes C -> B -> A, and C is put into the slot.
void CSS::reversePartLists()
{
    keys.forEachSlot([this](uint32_t slot) {
        Entry* reversed = nullptr;
        for (Entry* entry = firstOfPart(slot); entry != nullptr;) {
            Entry* rest = entry->sameKey;
            entry->sameKey = reversed;
            reversed = entry;
            entry = rest;
        }
        keys.replace(slot, reversed);
    });
}

CSS::Iterator CSS::findKey(const Key& key, const ComponentSet& components) const
{
    const uint32_t hash = entryHash(key);
    // A put inserts into the chain of this hash after the lookup.
    table.prefetchBucket(hash);
    const uint32_t slot = keys.find(hash, [&](const IntrusiveHashTable::Element* element) {
        return element->hash == hash && sameDiscretePart(key, *static_cast<const Entry*>(element));
    });
    Entry* entry = slot == KeyIndex::notFound ? nullptr : firstOfPart(slot);
    while (entry != nullptr && !inSelection(components, entry->component())) entry = entry->sameKey;
    return Iterator{&components, entry};
}

void CSS::nextWithSameKey(Iterator& it) const
{
    // it.entry must be non-null.
    Entry* entry = it.entry->sameKey;
    while (entry != nullptr && !inSelection(*it.components, entry->component())) entry = entry->sameKey;
    it.entry = entry;
}

// Scans from the given bucket to the end; null when no later bucket holds a selected entry.
CSS::Entry* CSS::firstInBuckets(uint32_t bucket, const ComponentSet& components) const
{
    for (; bucket < table.getBucketCount(); ++bucket) {
        for (Entry* entry = static_cast<Entry*>(table.getBucketAt(bucket)); entry != nullptr;
             entry = following(entry))
            if (inSelection(components, entry->component())) return entry;
    }
    return nullptr;
}

CSS::Iterator CSS::firstEntry(const ComponentSet& components) const
{
    return Iterator{&components, firstInBuckets(0, components)};
}

void CSS::nextEntry(Iterator& it) const
{
    const Entry* current = it.entry;
    for (Entry* entry = following(current); entry != nullptr; entry = following(entry)) {
        if (inSelection(*it.components, entry->component())) {
            it.entry = entry;
            return;
        }
    }
    // The current entry's hash gives its bucket, so the current entry must still be stored when
    // advancing; the walk resumes at the following bucket.
    it.entry = firstInBuckets(table.bucketIndex(current->hash) + 1, *it.components);
}

void CSS::removeEntry(Entry* entry)
{
    const int component = entry->component();
    if (component == 0) throw Bug("CSS::removeEntry: the entry is not in the store");
    // The part list is unlinked before the handles are released, because slotOfPart finds the slot
    // by comparing the location and integer handles.
    table.remove(entry);
    unlinkFromPart(entry);
    --counters[static_cast<size_t>(component)];
    releaseHandles(*entry);
    if (entry->isQueued()) {
        // Only the component bits are cleared: the entry reads as not stored while the queued,
        // waiting and merged flags stay for the list.
        entry->flags &= ~componentMask;
    } else {
        freeEntry(entry);
    }
}

void CSS::setComponent(Entry* entry, int c)
{
    const int old = entry->component();
    if (c == old) return;
    // Moving to 0 is removal and frees a non-queued entry, so the caller must not use it
    // afterwards.
    if (c == 0) {
        removeEntry(entry);
        return;
    }
    requireComponent(c);
    if (old == 0) throw Bug("CSS::setComponent: the entry is not in the store");
    --counters[static_cast<size_t>(old)];
    ++counters[static_cast<size_t>(c)];
    entry->flags = (entry->flags & ~componentMask) | static_cast<uint32_t>(c);
    // Merge candidates must share the component, so a waiting entry is tried again against its new
    // neighbours; the merge may remove the entry.
    if (entry->isWaiting()) mergeWaiting(entry, nullptr);
}

void CSS::moveComponents(const ComponentSet& set, int target)
{
    if (set.empty()) return;
    if (target != 0) requireComponent(target);
    for (uint32_t bucket = 0; bucket < table.getBucketCount(); ++bucket) {
        for (Entry* entry = static_cast<Entry*>(table.getBucketAt(bucket)); entry != nullptr;) {
            // Taken before the entry can be removed and freed.
            Entry* next = following(entry);
            const int component = entry->component();
            if (isMember(set, component)) {
                if (target == 0) {
                    removeEntry(entry);
                } else {
                    --counters[static_cast<size_t>(component)];
                    ++counters[static_cast<size_t>(target)];
                    // Unlike setComponent, no merge follows, so waiting entries moved here may lie
                    // beside mergeable ones.
                    entry->flags = (entry->flags & ~componentMask) | static_cast<uint32_t>(target);
                }
            }
            entry = next;
        }
    }
}

void CSS::setWaiting(Entry* entry, const dbm::dbm_t* zone)
{
    if (entry->isWaiting()) return;
    // Set before merging so that later merges of other entries see this one as a candidate.
    entry->flags |= waitingBit;
    mergeWaiting(entry, zone);
}

bool CSS::isMergeCandidate(const Entry& candidate, const Entry& entry)
{
    // The candidate is of the entry's discrete part.
    return &candidate != &entry && candidate.isWaiting() && candidate.component() == entry.component() &&
           candidate.measure == entry.measure && candidate.meta == entry.meta;
}

void CSS::replaceZone(Entry& entry, const dbm::dbm_t& zone)
{
    // Saving before releasing keeps the old zone when the save fails, and when both zones are
    // equal the save raises the count first so the release cannot free the record.
    const Handle stored = zones->save(zone, zoneHash(zone));
    zones->release(entry.zone);
    entry.zone = stored;
}

// Merges the entry's zone Z with every waiting candidate whose union with Z is exact,
// restarting the scan after each merge (the larger Z may now merge with entries passed over).
// Relations are only computed where a merge has happened: two entries never merged were both
// tested for coverage when they were put. Each merged Z is saved into the entry before the
// absorbed candidate goes, so an allocation failure later in the scan loses no valuation.
void CSS::mergeWaiting(Entry* entry, const dbm::dbm_t* zone)
{
    dbm::dbm_t merged;
    bool loaded = false;
    bool anyMerge = false;
    uint32_t visited = 0;
    // The walk covers only the entry's own discrete part.
    Entry* candidate = firstOfPart(slotOfStoredPart(*entry));
    while (candidate != nullptr) {
        if (!isMergeCandidate(*candidate, *entry)) {
            candidate = candidate->sameKey;
            continue;
        }
        ++visited;
        // The zone is loaded once and only when some candidate exists.
        if (!loaded) {
            if (zone != nullptr) {
                merged = *zone;
            } else {
                zones->load(merged, entry->zone);
            }
            loaded = true;
        }
        if (anyMerge || entry->isMerged() || candidate->isMerged()) {
            const dbm::Relation relation = zones->relation(merged, candidate->zone);
            // The entry's zone lies inside the candidate's: the entry is removed and the walk
            // ends, so the caller must check the entry's component afterwards.
            if (relation == dbm::Subset) {
                removeEntry(entry);
                noteWalk(visited);
                return;
            }
            if (relation == dbm::Superset || relation == dbm::Equal) {
                // The successor is read before the candidate may be freed.
                Entry* next = candidate->sameKey;
                removeEntry(candidate);
                candidate = next;
                continue;
            }
        }
        if (zones->mergeIfExact(merged, candidate->zone)) {
            replaceZone(*entry, merged);
            entry->flags |= mergedBit;
            anyMerge = true;
            removeEntry(candidate);
            // Restarts from the head of the part, since the grown zone may now merge with
            // candidates passed over; the visit count restarts with it.
            candidate = firstOfPart(slotOfStoredPart(*entry));
            visited = 0;
            continue;
        }
        candidate = candidate->sameKey;
    }
    noteWalk(visited);
}

// Reports only new maxima: walks of 3, 5 and 4 zones pass 3 and then 5 to the zone storage.
void CSS::noteWalk(uint32_t zonesVisited)
{
    if (zonesVisited <= longestWalk) return;
    longestWalk = zonesVisited;
    zones->noteWalk(zonesVisited);
}

void CSS::retrieveState(const Entry* entry, SymbolicState* state)
{
    discrete->loadPointers(state->locations.get(), entry->locations, locationBase);
    discrete->load(state->integers.data.get(), entry->integers);
    int32_t* meta = state->meta.data.get();
    // load returns how many meta words it wrote: with 4 meta words and a dropped meta vector it
    // writes none, and all 4 are set to 0 below.
    const uint32_t loaded = discrete->load(meta, entry->meta);
    // A passed entry keeps no meta vector (freeEntryData); without the fill the state would
    // carry the meta values of whatever state the pool lent before.
    std::fill(meta + std::min(loaded, metaWords), meta + metaWords, 0);
    dbm::dbm_t zone;
    zones->load(zone, entry->zone);
    // The loaded zone becomes the state's whole federation.
    state->zone.assignDBM(zone);
}

void CSS::freeEntryData(Entry* entry)
{
    // Zeroed so that releaseHandles later gives nothing back twice and retrieveState fills zeros.
    discrete->release(entry->meta);
    entry->meta = 0;
}

void CSS::convexUnionWithEntry(dbm::fed_t& federation, const Entry* entry)
{
    if (federation.isEmpty()) throw Bug("CSS::convexUnionWithEntry: empty federation");
    // The hull leaves a single zone, the head, which is then enlarged in place; setMutable must
    // come first because the head is written directly.
    federation.convexHull();
    federation.setMutable();
    zones->convexUnion(dbm::FedAccess::body(federation)->head->dbm, entry->zone);
}

bool CSS::relationWithNode(const dbm::fed_t& federation, int measure, const Entry* entry)
{
    // A smaller measure is better, so an entry with a larger measure covers nothing.
    if (entry->measure > measure) return false;
    for (const dbm::dbm_t& zone : federation) {
        const int relation = zones->relation(zone, entry->zone);
        // Only the four relations are expected; any other value raises Bug.
        if (relation < dbm::Different || relation > dbm::Equal)
            throw Bug("Invalid relation in CSS::relationWithNode");
        if (relation == dbm::Subset || relation == dbm::Equal) return true;
    }
    return false;
}

CSS::Coverage CSS::relateAndEliminate(dbm::fed_t& federation, int measure, const Entry* entry)
{
    federation.setMutable();
    dbm::FedBody* body = dbm::FedAccess::body(federation);
    // link points at the pointer to the current node, so a covered node is unlinked without
    // tracking its predecessor.
    dbm::FedNode** link = &body->head;
    while (dbm::FedNode* node = *link) {
        bool covered = false;
        switch (static_cast<int>(zones->relation(node->dbm, entry->zone))) {
        case dbm::Superset:
            // The new zone contains the stored one and its measure is no larger: the stored entry
            // is covered. Returns at once, so zones removed earlier stay removed.
            if (measure <= entry->measure) return storedCovered;
            break;
        case dbm::Different:
            break;
        case dbm::Subset:
            // With measure 5 against a stored 3 the new zone is covered; with 2 against 3 it
            // stays.
            covered = measure >= entry->measure;
            break;
        case dbm::Equal:
            // Equal zones: the smaller measure wins, and a tie covers the new zone.
            if (measure < entry->measure) return storedCovered;
            covered = true;
            break;
        default:
            throw Bug("Invalid relation in CSS::relateAndEliminate");
        }
        if (covered) {
            *link = node->next;
            dbm::FedNode::release(node, body);
        } else {
            link = &node->next;
        }
    }
    // newCovered only when every zone was removed.
    return body->head == nullptr ? newCovered : neitherCovered;
}

bool CSS::eliminateCovered(const Key& key, dbm::fed_t& federation, const ComponentSet& removable,
                           const ComponentSet& covering, const ComponentSet& searched)
{
    const int measure = traceMeasure(*key.state);
    uint32_t visited = 0;
    for (Iterator it = findKey(key, searched); it.entry != nullptr;) {
        Entry* entry = it.entry;
        // Advanced before the current entry may be removed.
        nextWithSameKey(it);
        ++visited;
        const int component = entry->component();
        // Entries of covering components prune the federation; entries of other searched
        // components are only removed, never used to prune.
        if (isMember(covering, component)) {
            const Coverage coverage = relateAndEliminate(federation, measure, entry);
            if (coverage == newCovered) {
                noteWalk(visited);
                return true;
            }
            if (coverage == storedCovered && isMember(removable, component)) removeEntry(entry);
        } else if (relationWithNode(federation, measure, entry)) {
            removeEntry(entry);
        }
    }
    noteWalk(visited);
    return false;
}

}  // namespace storage
