// Symbolic states: locations, integer and meta vectors and a federation of zones.
#ifndef QUORVA_RUNTIME_SYMBOLIC_STATE_H
#define QUORVA_RUNTIME_SYMBOLIC_STATE_H

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "dbm/fed.h"
#include "runtime/edge_tuple.h"
#include "runtime/public_state.h"

class System;
class SymbolicState;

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

/// The program-wide trace measure: smaller is better. Null when none is set.
using TraceMeasure = int (*)(const SymbolicState& state);

/// Installs the trace-measure hook (null removes it). Set only between runs.
void setTraceMeasure(TraceMeasure measure);
/// The hook's value for state, 0 when no hook is set.
int traceMeasure(const SymbolicState& state);
/// The clock number of the verifier's hidden clock "#tau", -1 when there is none; the state
/// writer leaves it out.
void setHiddenClock(int clock);
int hiddenClock();

/// The unit of exploration: the current location of every process, the integer and meta
/// vectors and the zone of clock valuations. States come from their system's pool
/// (System::takeState) and go back to it (release); they are freed only with the system.
class SymbolicState : public PublicState
{
public:
    /// A state of system: locations not set, an empty federation of the system's dimension,
    /// the system's integer and meta counts (not cleared), store flag 0, trace identifier -1.
    explicit SymbolicState(System* system);
    /// A state outside any system, from sizes (for tests of the state interface).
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

    /// Puts this state back into its system's pool; the caller must not use it afterwards.
    void release();
    /// A pooled state holding a copy of this one: zone shared, vectors, locations, store flag
    /// and trace identifier copied. Owned by the caller.
    SymbolicState* clone() const;
    /// The same as clone.
    SymbolicState* copy() const { return clone(); }
    /// A pooled state with locations, vectors, store flag and trace identifier copied; its
    /// zone is whatever the pooled object held and the caller must set it.
    SymbolicState* cloneDiscrete() const;

    /// Equal locations (by address) and equal integer vectors; meta is not compared.
    bool equalDiscrete(const SymbolicState& other) const;
    /// 0 different, 1 superset, 2 subset, 3 equal: the zones' relation when the discrete parts
    /// agree, adjusted by the trace-measure hook when one is set (see the source).
    dbm::Relation relation(const SymbolicState& other) const;
    /// Some current location is committed.
    bool isCommitted() const;
    /// Some current location is urgent or committed (time may not pass); false with no process.
    bool isUrgentOrCommitted() const;
    /// Some urgent synchronisation is enabled by the discrete guards (false without urgent
    /// channels). Fails only with CannotEvaluateExpression.
    bool hasEnabledUrgentEdge();
    /// Time may not pass in this state: an urgent or committed location, or an enabled urgent
    /// synchronisation. Fails only with CannotEvaluateExpression.
    bool timeIsStopped() { return isUrgentOrCommitted() || hasEnabledUrgentEdge(); }
    /// False for a null or empty tuple, and when the current location of the process of one of
    /// the edges carries the loop-entry mark; true otherwise.
    bool edgesAvoidMarkedLocations(EdgeTuple edges) const;
    /// Does nothing; canonising components call it.
    void canonize() {}
    /// Does nothing; the storage calls it after merging into a stored zone.
    void emptyHook() {}

    /// Lets time pass on the zone; with stopwatches the clocks whose current rate is 0 stay.
    /// Raises the clock-rate RuntimeExceptions of System::getStoppedClocks, zone unchanged.
    void delay();
    /// A text form: the locations, the first zone's constraints and the initialised values.
    void print(std::ostream& out) const;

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
