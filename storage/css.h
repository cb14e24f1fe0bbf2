// The state store CSS: explored symbolic states as small entries over the storages, their coverage and merging.
#ifndef QUORVA_STORAGE_CSS_H
#define QUORVA_STORAGE_CSS_H

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "base/intrusive_hash_table.h"
#include "base/object.h"
#include "dbm/fed.h"
#include "dbm/zone_handle.h"
#include "runtime/counted.h"
#include "storage/discrete_storage.h"
#include "storage/handle.h"
#include "storage/key_index.h"
#include "storage/zone_storage.h"

class Location;
class SymbolicState;
class System;

namespace storage {

/// The store of explored symbolic states shared by the lists of one run. Each stored state is
/// one Entry: the handles of its location, integer and meta vectors (a DiscreteStorage), of
/// one zone (a ZoneStorage), its trace measure and a component number. Every list takes
/// component numbers of its own (newComponent), one per role (passed, waiting, ...), so lists
/// sharing the store never mix their states. Entries are found by the discrete part of a
/// state (Key); the meta vector is stored but is no part of the key.
///
/// Every entry is in a hash-table chain, which orders walks over all entries, and in the list
/// of its discrete part, found through a key index, which serves lookups and merging without
/// reading the entries of other discrete parts. The list keeps the order that the entries of
/// its part have in the chains: newest first, reversed whenever the table doubles.
///
/// Entry memory belongs to the lists: they allocate it (allocateEntry, with room for their own
/// payload behind the entry) and hand it to insert, which marks it queued. While queued, an
/// entry the store removes stays allocated with component 0 and the list frees it (freeEntry);
/// an entry that is not queued is freed by the store when removed.
///
/// Growth failures raise std::bad_alloc; insert then leaves the store as it was, and the other
/// operations leave it consistent (every entry fully linked or gone).
class CSS : public base::Object
{
public:
    /// Component numbers. In findKey, nextWithSameKey, firstEntry and nextEntry an empty set
    /// means every component; elsewhere only the members count.
    using ComponentSet = std::set<int>;

    /// The empty set, meaning every component where a set selects entries to visit.
    static const ComponentSet allComponents;

    /// Bits of the flag word: the component number and the three flags.
    static constexpr uint32_t componentMask = 0x1fffffff;
    static constexpr uint32_t queuedBit = 1u << 29;   ///< a list still refers to the entry
    static constexpr uint32_t waitingBit = 1u << 30;  ///< the entry takes part in merging
    static constexpr uint32_t mergedBit = 1u << 31;   ///< the entry's zone was enlarged by a merge

    /// One stored state, chained in the store's hash table by the Element head. The list's
    /// payload, when any, follows directly (payloadOf).
    struct Entry : IntrusiveHashTable::Element
    {
        Entry* sameKey;    ///< next entry of the same discrete part, null at the end
        Handle locations;  ///< location indexes (DiscreteStorage::savePointers)
        Handle integers;   ///< integer vector
        Handle meta;       ///< meta vector; 0 once dropped by freeEntryData
        Handle zone;       ///< the zone (ZoneStorage)
        int32_t measure;   ///< trace measure of the state when it was stored
        uint32_t flags;    ///< component number and flags (the bits above)

        /// The component; 0 when the entry is not in the store.
        int component() const { return static_cast<int>(flags & componentMask); }
        bool isQueued() const { return (flags & queuedBit) != 0; }
        bool isWaiting() const { return (flags & waitingBit) != 0; }
        bool isMerged() const { return (flags & mergedBit) != 0; }
        /// Clears the queued flag: the entry now belongs to the store alone.
        void clearQueued() { flags &= ~queuedBit; }
    };

    /// The discrete identity of a state: hashes of its location indexes and of its integer
    /// vector, and the state itself. Made by makeKey.
    struct Key
    {
        uint32_t locationHash;
        uint32_t integerHash;
        SymbolicState* state;
    };

    /// A position in a walk over entries: the components visited (which must outlive the
    /// walk) and the current entry, null at the end. Advance before removing the current entry.
    struct Iterator
    {
        const ComponentSet* components;
        Entry* entry;
    };

    /// What relateAndEliminate found.
    enum Coverage : int
    {
        neitherCovered = 0,  ///< some new zone is left and the stored zone is not covered
        storedCovered = 1,   ///< a new zone covers the stored one
        newCovered = 2       ///< every new zone was covered and removed
    };

    /// An empty store for the states of system (which must outlive it): plain integer copies
    /// and 16-bit zone copies, or in compact mode compressed integers and 16-bit minimal graphs.
    CSS(const System& system, bool compact);
    CSS(const CSS&) = delete;
    CSS& operator=(const CSS&) = delete;
    /// Releases and frees every entry still in the store, queued or not.
    ~CSS() override;

    /// Memory for one entry followed by payloadBytes of the caller's (std::bad_alloc when
    /// exhausted); contents undefined.
    static Entry* allocateEntry(size_t payloadBytes = 0);
    /// Frees memory of allocateEntry.
    static void freeEntry(Entry* entry);
    /// The first byte after the entry, where a list keeps its payload.
    static void* payloadOf(Entry* entry) { return entry + 1; }
    /// The entry whose payload starts at payload.
    static Entry* entryOf(void* payload) { return static_cast<Entry*>(payload) - 1; }

    /// The key of a state of the store's system.
    Key makeKey(SymbolicState* state);

    /// A new component number with an entry count of 0: 1, 2, 3, ... in call order.
    int newComponent();
    /// Number of entries of a component (0 for a number newComponent did not give).
    uint32_t entryCount(int component) const;

    /// Stores the key's state with zone (a non-empty zone of the system's dimension) in entry,
    /// under component, queued and neither waiting nor merged. Looks for no equal entry: the
    /// caller has tested coverage. Bug for an unknown component; on any exception the store is
    /// unchanged and the entry not linked.
    void insert(const Key& key, const dbm::dbm_t& zone, int component, Entry* entry);

    /// The first entry of the key's discrete part with a component in components.
    Iterator findKey(const Key& key, const ComponentSet& components) const;
    /// Moves to the next entry of the same discrete part with a component in the set.
    void nextWithSameKey(Iterator& it) const;
    /// The first entry with a component in components, bucket by bucket.
    Iterator firstEntry(const ComponentSet& components) const;
    /// Moves to the next entry with a component in the set.
    void nextEntry(Iterator& it) const;

    /// Takes an entry out of the store and releases its handles; a queued entry stays
    /// allocated with component 0 and its flags, any other is freed. Bug when it is not stored.
    void removeEntry(Entry* entry);
    /// Moves the entry to component c: nothing when it is there already, removeEntry for 0;
    /// a waiting entry is then merged with the waiting entries of its new component.
    void setComponent(Entry* entry, int c);
    /// Moves every entry of the components in set to target (no merging); target 0 removes them.
    void moveComponents(const ComponentSet& set, int target);
    /// Marks the entry waiting and merges it with the waiting entries of its key, component,
    /// measure and meta vector whose union with it is exact; nothing when it is waiting already.
    /// zone, when given, must equal the entry's zone (it saves a load). The entry may be
    /// removed by the merge (component 0 afterwards).
    void setWaiting(Entry* entry, const dbm::dbm_t* zone);

    /// Writes the entry into state (a state of the store's system): locations, integer and
    /// meta vectors, and the stored zone as its whole federation.
    void retrieveState(const Entry* entry, SymbolicState* state);
    /// Drops the entry's meta vector (it becomes the empty vector).
    void freeEntryData(Entry* entry);
    /// Replaces the non-empty federation by the convex hull of its zones and the entry's zone.
    void convexUnionWithEntry(dbm::fed_t& federation, const Entry* entry);

    /// True when the entry covers some zone of the federation: its measure is at most measure
    /// and the zone is included in its stored zone.
    bool relationWithNode(const dbm::fed_t& federation, int measure, const Entry* entry);
    /// Relates every zone of the federation (of a state with measure) to the entry's zone,
    /// removing the zones the entry covers; a stored zone covers a new one only when its
    /// measure is not larger (smaller is better). storedCovered as soon as a new zone covers
    /// the entry, newCovered when no zone is left.
    Coverage relateAndEliminate(dbm::fed_t& federation, int measure, const Entry* entry);
    /// The coverage test of a list's put. Walks the key's entries in the searched components:
    /// each entry of a covering component removes the zones it covers from the federation
    /// (true at once when none is left) and is removed itself when a new zone covers it and its
    /// component is removable; an entry of any other searched component is removed when it
    /// covers some new zone. False when zones are left: those not covered. An exception leaves
    /// the removals made so far in place.
    bool eliminateCovered(const Key& key, dbm::fed_t& federation, const ComponentSet& removable,
                          const ComponentSet& covering, const ComponentSet& searched);

    /// The storages behind the entries, for statistics.
    const DiscreteStorage& discreteStorage() const { return *discrete; }
    const ZoneStorage& zoneStorage() const { return *zones; }
    /// Number of entries in the store.
    uint32_t size() const { return table.getCount(); }

private:
    static uint32_t entryHash(const Key& key);
    static uint32_t zoneHash(const dbm::dbm_t& zone);
    static bool inSelection(const ComponentSet& components, int component)
    {
        return components.empty() || components.count(component) != 0;
    }
    static bool isMember(const ComponentSet& components, int component)
    {
        return components.count(component) != 0;
    }
    static Entry* following(const Entry* entry) { return static_cast<Entry*>(entry->next); }
    /// The key-index slot of the entry's discrete part (notFound when no entry of it is stored).
    uint32_t slotOfPart(const Entry& entry) const;
    /// slotOfPart of an entry in the store; a missing slot is an internal fault (Bug).
    uint32_t slotOfStoredPart(const Entry& entry) const;
    Entry* firstOfPart(uint32_t slot) const { return static_cast<Entry*>(keys.at(slot)); }
    void linkInPart(Entry* entry);
    void unlinkFromPart(Entry* entry);
    void reversePartLists();

    void requireComponent(int component) const;
    bool sameDiscretePart(const Key& key, const Entry& entry) const;
    static bool isMergeCandidate(const Entry& candidate, const Entry& entry);
    void mergeWaiting(Entry* entry, const dbm::dbm_t* zone);
    void replaceZone(Entry& entry, const dbm::dbm_t& zone);
    void releaseHandles(Entry& entry);
    /// Passes the number of zones a walk visited to the zone storage when it is the longest yet.
    void noteWalk(uint32_t zonesVisited);
    Entry* firstInBuckets(uint32_t bucket, const ComponentSet& components) const;

    uint32_t integerWords;
    uint32_t metaWords;
    const Location* locationBase;
    std::vector<uint32_t> locationIndexes;  // scratch of makeKey
    IntrusiveHashTable table;
    KeyIndex keys;  // the first entry of every discrete part
    std::vector<uint32_t> counters;  // entries per component; [0] unused
    Counted<DiscreteStorage> discrete;
    Counted<ZoneStorage> zones;
    uint32_t longestWalk = 0;  // most zones visited by one merge or coverage walk
};

}  // namespace storage

#endif
