// Symbolic states: locations, integer and meta vectors and a federation of zones.
#ifndef QUORVA_RUNTIME_SYMBOLIC_STATE_H
#define QUORVA_RUNTIME_SYMBOLIC_STATE_H

#include <cstdint>
#include <memory>

#include "dbm/fed.h"
#include "runtime/public_state.h"

class System;

/// A counted array of 32-bit ints: a state's integer or meta vector.
struct IntArray
{
    int count = 0;                    ///< number of ints
    std::unique_ptr<int32_t[]> data;  ///< the ints, not cleared when allocated

    /// Allocates n ints (n >= 0), not cleared; a former array is freed.
    void init(int n);
    /// Frees the ints; count becomes 0.
    void release();
    /// Copies count ints (this array's count) from other, which holds at least as many.
    void copyFrom(const IntArray& other);
    /// True when the first count ints of both arrays are equal (other holds at least count).
    bool equals(const IntArray& other) const;
};

/// The unit of exploration: the current location of every process, the integer and meta
/// vectors and the zone of clock valuations. Only the fields and the state interface are
/// here so far; the pool, comparisons and output come with the runtime system.
class SymbolicState : public PublicState
{
public:
    /// A state of processCount processes (locations not set), an empty federation of
    /// dimension dimension, integerCount and metaCount ints (not cleared), store flag 0 and
    /// trace identifier -1.
    SymbolicState(int processCount, cindex_t dimension, int integerCount, int metaCount);

    int32_t* getIntegers() override { return integers.data.get(); }
    int32_t* getMetaVariables() override { return meta.data.get(); }
    /// Constrains the zone; false when it became empty.
    bool constrainN(const dbm::ClockConstraint* constraints, int n) override;
    /// True when some zone admits the constraint; the zone is not changed.
    bool satisfies(int i, int j, raw_t bound) override { return zone.satisfies(i, j, bound); }
    /// clock := value in every zone.
    void resetClock(int clock, int value) override { zone.updateValue(clock, value); }
    const Location* getLocation(int process) override { return locations[process]; }
    /// This state.
    SymbolicState* getSymbolicState() override { return this; }

    int processCount;                              ///< number of processes
    std::unique_ptr<const Location*[]> locations;  ///< current location per process
    dbm::fed_t zone;                               ///< the clock valuations
    IntArray integers;                             ///< integer vector
    IntArray meta;                                 ///< meta vector
    int storeFlag = 0;                             ///< tells the storage whether to keep the state
    int traceId = -1;                              ///< the state's trace record, -1 for none
    System* system = nullptr;                      ///< the owning system (not counted)
};

#endif
