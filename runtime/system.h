// The runtime system: the compiled, executable model with its variables, clocks, processes,
// priorities and state primitives.
#ifndef QUORVA_RUNTIME_SYSTEM_H
#define QUORVA_RUNTIME_SYSTEM_H

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/object.h"
#include "dbm/fed.h"
#include "runtime/channel_lists.h"
#include "runtime/counted.h"
#include "runtime/edge_tuple.h"
#include "runtime/expression.h"
#include "runtime/index_runs.h"
#include "runtime/location_table.h"
#include "runtime/model_visitor.h"
#include "runtime/priority_matrix.h"
#include "runtime/process.h"
#include "runtime/variable.h"

class ConcreteState;
class PublicState;
class SymbolicState;

/// A progress measure of the sweep-line storage: the measure counts when guard (may be null)
/// holds.
struct ProgressMeasure
{
    Counted<Expression> guard;
    Counted<Expression> measure;
};

/// The compiled model. The compiler builds it through the builder operations; the verifier's
/// set-up adds its internal variables ("#tau", "#depth", "#dist") and calls finalizeProcesses
/// once; afterwards it is read-only except for stopWatchUsed and the state pool.
class System : public base::Object, public ModelElement
{
public:
    /// The most clocks a system can have, the reference clock included: the largest dimension
    /// of a zone.
    static constexpr cindex_t maxClocks = dbm::maxDimension;

    /// Empty tables, no updates, no priorities, an empty pool.
    System();
    /// Releases processes, variables and expressions and frees every pooled state.
    ~System() override;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // ---- Builder operations: every adder returns the new variable, held by the system.

    /// Gives variable the next index (also added to its own read set) and appends it: a record
    /// of an array takes one index per element.
    Variable* addVariable(Counted<Variable> variable);
    /// A ConstantVariable with value and the empty name.
    Variable* addConstant(int32_t value);
    /// Numbers process (the next process number), appends it and returns a constant holding
    /// that number.
    Variable* addProcess(Counted<Process> process);
    /// A ClockVariable named name whose clock number is the number of clocks before the call.
    /// Raises RuntimeError "Too many clocks: ..." when the system has maxClocks clocks already.
    Variable* addClock(const std::string& name);
    /// A StaticVariable with initial and current value min.
    Variable* addStaticVariable(const std::string& name, int32_t min, int32_t max);
    /// A StateVariable in the next word of the integer vector, initialised by initial states.
    Variable* addStateVariable(const std::string& name, int32_t min, int32_t max, int32_t initial);
    /// A MetaVariable in the next word of the meta vector, initialised by initial states.
    Variable* addMetaVariable(const std::string& name, int32_t min, int32_t max, int32_t initial);
    /// The names array[first], array[first + 1], ... of the variables added next, one each.
    Counted<VariableName> elementNames(const std::string& array, int32_t first) const;
    /// initial.size() (at least 1) variables as one record named names: state variables in
    /// consecutive words of the integer vector, one initial value each, as addStateVariable
    /// makes one. The record; its own index is the first variable's.
    Variable* addStateVariables(Counted<VariableName> names, int32_t min, int32_t max,
                                std::vector<int32_t> initial);
    /// The same as meta variables in consecutive words of the meta vector.
    Variable* addMetaVariables(Counted<VariableName> names, int32_t min, int32_t max,
                               std::vector<int32_t> initial);
    /// count static variables of range [min, max] starting at min.
    Variable* addStaticVariables(Counted<VariableName> names, int32_t min, int32_t max, uint32_t count);
    /// The names array[first] + field, for each field in turn, then array[first + 1] + field, ...
    /// of the variables added next: the elements of an array of records, one variable a field.
    Counted<VariableName> recordNames(const std::string& array, int32_t first,
                                      std::vector<std::string> fields) const;
    /// The variables of an array of records as one record (initial.size() variables, a whole
    /// number of elements): the fields of each element in turn, field k of range ranges[k], as
    /// addStateVariables, addMetaVariables and addStaticVariables (starting at initial) make them.
    Variable* addStateRecords(Counted<VariableName> names, std::vector<FieldRange> ranges,
                              std::vector<int32_t> initial);
    Variable* addMetaRecords(Counted<VariableName> names, std::vector<FieldRange> ranges,
                             std::vector<int32_t> initial);
    Variable* addStaticRecords(Counted<VariableName> names, std::vector<FieldRange> ranges,
                               std::vector<int32_t> initial);
    /// Constants of the values with the empty name.
    Variable* addConstants(std::vector<int32_t> values);
    /// One StateBitVariable record for the elements, named "name[j]", 32 to a word of the
    /// integer vector in words of their own; null, and nothing added, for an empty vector.
    Variable* addStateBitArray(const std::string& name, const std::vector<bool>& initial);
    /// The same in the meta vector with a MetaBitVariable record.
    Variable* addMetaBitArray(const std::string& name, const std::vector<bool>& initial);
    /// A LocationVariable of process named after location.
    Variable* addLocationVariable(int process, const Location* location);
    /// The meta variable "#dist" (0 to 2147483647) unless it exists.
    void addDistanceVariable();
    /// The meta variable "#depth", raised by one after every transition, unless it exists.
    void addDepthCounter();
    /// e runs before the updates of every transition, after those added before it.
    void addBeforeUpdate(Counted<Expression> e);
    /// e runs after the updates of every transition, after those added before it.
    void addAfterUpdate(Counted<Expression> e);
    /// Appends a progress measure.
    void addProgressMeasure(Counted<Expression> guard, Counted<Expression> measure);
    /// Room for n locations; RuntimeError "Cannot handle systems with more than 65535
    /// locations" when n exceeds 65535.
    void reserveLocations(size_t n);
    /// Releases the variables from index n (at most the table size, never inside an array) on;
    /// the index lists stay.
    void truncateVariables(size_t n);
    /// Prepares every process in order (edge indexes, urgent data, loop entries, bounds).
    void finalizeProcesses();
    /// The sender and receiver lists of successor generation, laid out on first use and kept:
    /// ask once the processes are finalised and the channel table holds the model's channels.
    const ChannelLists& getChannelLists();

    /// Copied by the compiler from the model.
    void setHasStopWatches(bool flag) { hasStopWatches = flag; }
    void setHasStrictInvariants(bool flag) { hasStrictInvariants = flag; }

    // ---- Channel priorities (bit (a, b): index a ranks above index b; 0 is the default level).

    /// Sets hasPriorities and sizes the matrix to channels + 1 indices, no bit set.
    void enablePriorities(int channelCount);
    /// Sets bit (a, b) for every a of higher and b of lower. RuntimeError "Too many channel
    /// priority classes: ..." when the groups so far set apart more than
    /// PriorityMatrix::maxClasses classes of indices.
    void addPriorities(const std::vector<int>& higher, const std::vector<int>& lower);
    /// Gives every channel not in named the relations of index 0 towards every named channel.
    void addDefaultPriorities(const std::vector<bool>& named);
    /// Closes the order transitively and checks it; false with message set ("Incosistent
    /// priorities for channels %1% and %2%") when some index ranks above itself. Sets
    /// totalPriorityOrder when the closed order splits the indices into levels.
    bool computePriorities(std::string& message);
    /// Bit (a, b) of the closed matrix; meaningful only when hasPriorities is set.
    bool hasPriority(int a, int b) const { return priorities.test(a, b); }

    // ---- Lookup and output.

    /// The first variable, in index order, named name; null when none.
    Variable* findVariable(const std::string& name) const;
    /// The value, on state, of the variable of table index index, and its name: as those of
    /// getVariable(index), without making an element view.
    int32_t valueOf(size_t index, PublicState* state) const
    {
        return variables[index]->valueAt(state, static_cast<uint32_t>(index));
    }
    std::string nameOf(size_t index) const { return variables[index]->nameAt(static_cast<uint32_t>(index)); }
    /// Writes the name to out without making a string.
    void writeName(std::ostream& out, size_t index) const
    {
        variables[index]->writeNameAt(out, static_cast<uint32_t>(index));
    }
    /// Sets it as getVariable(index)->setValue does.
    bool setValueOf(size_t index, PublicState* state, int32_t value) const
    {
        return variables[index]->setValueAt(state, static_cast<uint32_t>(index), value);
    }
    /// The clock numbers of the ClockVariables among the given variable indices.
    std::set<int> collectClocks(const std::set<int>& variableIndices) const;
    /// Every variable's layout line, in index order.
    void printVariables(std::ostream& out) const;
    /// Every process accepts visitor in order, then visitSystem(this).
    void accept(ModelVisitor& visitor) override;
    /// "process.location " for every process, in order.
    void printLocations(std::ostream& out, PublicState* state) const;
    /// "name=value " for every initialised variable, in order.
    void printValues(std::ostream& out, PublicState* state) const;

    // ---- The state pool and the state operations.

    /// A free state from the pool (newest first), or a new one. A recycled state keeps its
    /// old contents; the caller overwrites what it reads.
    SymbolicState* takeState();
    /// Puts state (of this system) back into the pool.
    void returnState(SymbolicState* state);
    /// Number of states in the pool.
    size_t pooledStates() const { return pool.size(); }

    /// A pooled state in the initial locations with the initial values and the zero zone,
    /// undelayed; InitialStateUndefinedException (the state returned first) when an initial
    /// invariant fails. The caller releases it.
    SymbolicState* makeInitialState();
    /// The concrete initial state (owned by the caller); InitialStateUndefinedException when
    /// an initial invariant fails.
    ConcreteState* makeConcreteInitialState();
    /// Before-update, the updates of the edges in tuple order, after-update.
    void applyUpdates(PublicState* state, EdgeTuple edges);
    /// False at the first current location whose invariant fails (on a symbolic state each
    /// evaluated invariant restricts the zone).
    bool checkInvariants(PublicState* state);
    /// The stopped-clock analysis of the current locations' rates. bits holds 2 * W words
    /// (W = (clocks + 31) / 32): the stopped clocks, then the clocks some rate names. True when
    /// some clock is stopped. Raises RuntimeException on a rate other than 0 or 1 and on
    /// conflicting rates.
    bool getStoppedClocks(PublicState* state, uint32_t* bits);
    /// Replaces zone (valuations after the transition edges from source) by the valuations of
    /// source from which the transition leads into it. With a condition (may be null) the
    /// result is also restricted by evaluating it on a discrete copy of source holding the
    /// zone; Bug "stepBack failed due to inconsistent blocking." when that leaves nothing.
    void stepBack(SymbolicState* source, EdgeTuple edges, dbm::fed_t& zone, Expression* condition);

    // ---- Readers.

    const std::vector<Counted<Process>>& getProcesses() const { return processes; }
    int processCount() const { return static_cast<int>(processes.size()); }
    /// The variable table: by index, the record holding the variable (an array's record at
    /// every index of its elements).
    const std::vector<Variable*>& getVariables() const { return variables; }
    /// The variable of table index index on its own: its record, or for an element of an array
    /// other than its first a view of the element, made on first request and kept.
    Variable* getVariable(size_t index) const;
    const IndexRuns& getStateVariables() const { return stateVariables; }
    const IndexRuns& getMetaVariables() const { return metaVariables; }
    const IndexRuns& getInitialised() const { return initialised; }
    /// Variable index of every clock, by clock number; its length is the zone dimension.
    const std::vector<int>& getClocks() const { return clocks; }
    cindex_t dimension() const { return static_cast<cindex_t>(clocks.size()); }
    int getIntegerCount() const { return integerCount; }
    int getMetaCount() const { return metaCount; }
    bool getHasPriorities() const { return hasPriorities; }
    bool getHasStopWatches() const { return hasStopWatches; }
    bool getHasStrictInvariants() const { return hasStrictInvariants; }
    bool getStopWatchUsed() const { return stopWatchUsed; }
    void markStopWatchUsed() { stopWatchUsed = true; }
    bool getTotalPriorityOrder() const { return totalPriorityOrder; }
    const PriorityMatrix& getPriorities() const { return priorities; }
    const Counted<Expression>& getBeforeUpdate() const { return beforeUpdate; }
    const Counted<Expression>& getAfterUpdate() const { return afterUpdate; }
    const std::vector<ProgressMeasure>& getProgressMeasures() const { return progressMeasures; }
    LocationTable& getLocationTable() { return locationTable; }
    const LocationTable& getLocationTable() const { return locationTable; }

private:
    Variable* addBitArray(const std::string& name, const std::vector<bool>& initial, bool meta);
    /// addStateVariables (meta false) or addMetaVariables (meta true) with a Record of that kind,
    /// made from the names, the range arguments, the initial values and the first position.
    template <typename Record, typename... Range>
    Variable* addVectorVariables(Counted<VariableName> names, std::vector<int32_t> initial, bool meta,
                                 Range&&... range);
    /// addStateRecords (meta false) or addMetaRecords (meta true): one range for every field
    /// makes the plain record of that kind.
    template <typename Record>
    Variable* addVectorRecords(Counted<VariableName> names, std::vector<FieldRange> ranges,
                               std::vector<int32_t> initial, bool meta);
    /// Lists the count variables from the next index on among the state (or meta) variables and
    /// the initialised ones.
    void listInitialised(uint32_t count, bool meta);

    std::vector<Counted<Process>> processes;
    /// Every record, in index order.
    std::vector<Counted<Variable>> records;
    std::vector<Variable*> variables;
    mutable std::map<uint32_t, Counted<Variable>> elementViews;
    IndexRuns stateVariables;
    IndexRuns metaVariables;
    IndexRuns initialised;
    std::vector<int> clocks;
    int integerCount = 0;
    int metaCount = 0;
    bool hasPriorities = false;
    bool hasStopWatches = false;
    bool hasStrictInvariants = false;
    bool stopWatchUsed = false;
    bool totalPriorityOrder = false;
    PriorityMatrix priorities;
    Counted<Expression> beforeUpdate;
    Counted<Expression> afterUpdate;
    std::vector<ProgressMeasure> progressMeasures;
    LocationTable locationTable;
    std::unique_ptr<const ChannelLists> channelLists;
    std::deque<SymbolicState*> pool;
};

#endif
