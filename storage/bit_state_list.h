// Bit-state hashing: the bit table and the passed and passed/waiting lists built on it.
#ifndef QUORVA_STORAGE_BIT_STATE_LIST_H
#define QUORVA_STORAGE_BIT_STATE_LIST_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "storage/passed_list.h"
#include "storage/passed_waiting_list.h"

namespace storage {
/// One bit per value of a hash reduced to its top bits (2^bits bits, 5 to 32 bits, at most
/// 512 MiB). The words are allocated zeroed at the first set, so a table that is only tested
/// or never used costs nothing; a failed allocation raises std::bad_alloc.
class BitTable
{
public:
    static constexpr int minBits = 5;
    static constexpr int maxBits = 32;
    static constexpr int defaultBits = 27;

    /// bits clamped to minBits..maxBits.
    static int clampBits(int bits);

    explicit BitTable(int bits = defaultBits) : hashBits(clampBits(bits)) {}

    int bits() const { return hashBits; }
    /// Takes the clamped size; a table of another size is freed (made again at the next set).
    void resize(int bits);
    /// True when the words exist.
    bool isAllocated() const { return words != nullptr; }
    /// Number of bytes the table takes once allocated.
    size_t byteSize() const { return wordCount() * sizeof(uint32_t); }
    /// The index of hash: its top bits.
    uint32_t indexOf(uint32_t hash) const { return hash >> (32 - hashBits); }
    /// Whether the bit of index is set.
    bool test(uint32_t index) const
    {
        return words != nullptr && (words[index >> 5] & (uint32_t{1} << (index & 31))) != 0;
    }
    /// Sets the bit of index, allocating the table first when needed.
    void set(uint32_t index);
    /// Clears every bit (keeps the words).
    void clear();

private:
    size_t wordCount() const { return hashBits <= 5 ? 1 : size_t{1} << (hashBits - 5); }

    int hashBits;
    std::unique_ptr<uint32_t[]> words;
};

/// The bit-state passed list (an under-approximation): one bit per recorded zone; zones whose
/// hashes share the table's bits count as one.
class BitStatePassedList : public PassedList
{
public:
    /// Reads "verifier:PASSEDSIZE" only: the table's size in bits.
    void setProperty(const char* key, void* value) override;
    /// Drops the zones whose bit is set; false (state back to its pool) when none is left.
    bool put(Successor* successor) override;
    /// Sets the bit of every zone of state, which is not changed.
    void add(SymbolicState* state) override;
    void clear() override { table.clear(); }

    const BitTable& bitTable() const { return table; }

private:
    uint32_t discreteSeed(const SymbolicState& state);

    BitTable table;
    std::vector<uint32_t> locationIndexes;  // scratch of discreteSeed
    std::vector<dbm::dbm_t> seen;           // scratch of put
};

/// The bit-state passed/waiting list (an under-approximation): only waiting states are stored;
/// an explored state becomes one bit of the table, and get skips states whose bit is set.
class CSSBitStateHashingPassedWaitingList : public CompoundPassedWaitingList,
                                            public AbstractStatisticsProvider,
                                            public SymbolicStateReference
{
public:
    /// A waiting-order item: the bit of the state's zone, its store flag and trace id, and its
    /// entry in the store.
    struct Element
    {
        uint32_t index;
        int32_t storeFlag;
        int32_t traceId;
        CSS::Entry* entry;
    };

    CSSBitStateHashingPassedWaitingList() = default;
    /// Retires every queued entry and removes the waiting entries from the store.
    ~CSSBitStateHashingPassedWaitingList() override;

    void setProperty(const char* key, void* value) override;
    /// Prunes by cost, drops zones covered by waiting states, stores and queues the rest (the
    /// table is not consulted) and passes the state on; false when nothing was stored.
    bool put(Successor* successor) override;
    /// Hands out the next waiting state whose bit is clear; false when none is left.
    bool get(SymbolicStateReference** out) override;
    int size() const override;
    /// 1: waiting entries; others throw Bug.
    int statistic(int id) override;
    /// Null: explored states are not kept.
    pipeline::Source<SymbolicStateReference*>* enumerate() override { return nullptr; }
    void clear() override;

    /// Writes the state, its store flag and trace id into into.
    void retrieve(SymbolicState* into) override;
    /// discard false sets the state's bit; either way the entry leaves the store.
    void release(bool discard) override;

    const BitTable& bitTable() const { return table; }

private:
    void retireAll();

    Counted<CSS> store;
    BitTable table;
    StateOrder<Element>* order = nullptr;
    Element current{};
    int bound = 0x3fffffff;
    pipeline::CostFunction pruning = nullptr;
    int waitingComponent = 0;
    CSS::ComponentSet ownComponents;
    std::vector<dbm::dbm_t> absorbed;  // scratch of put
};

/// A new bit-state passed list with a table of 27 bits (allocated at first use).
BitStatePassedList* newBitStatePassedList();
/// A new bit-state passed/waiting list with no store, no order, no bound and 27 hash bits.
CSSBitStateHashingPassedWaitingList* newCSSBitStateHashingPassedWaitingList();
}

#endif
