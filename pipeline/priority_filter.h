// The priority filter: applies channel and process priorities to the transitions of one state.
#ifndef QUORVA_PIPELINE_PRIORITY_FILTER_H
#define QUORVA_PIPELINE_PRIORITY_FILTER_H

#include <cstdint>
#include <vector>

#include "pipeline/filter.h"
#include "pipeline/successor.h"
#include "runtime/counted.h"
#include "runtime/edge_tuple.h"
#include "runtime/expression.h"

class FilterConfiguration;
class PooledState;
class SymbolicState;
class System;

/// Sits right behind the transition filter and takes its batches: per-transition puts sharing
/// a state s, then the end marker that hands s over. At the marker it forwards each transition
/// that priorities allow with a state of its own. Without clocks a transition over which
/// another one of the batch has priority is dropped; with clocks it is restricted to the
/// valuations in which no transition with priority over it is enabled by its clock guards,
/// and the successor carries that restriction as its condition. A model whose channel order
/// is not total compares transitions pair by pair; a total order ranks the batch in groups.
class PriorityFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    PriorityFilter() = default;

    /// Drops a batch left over by a run that an exception ended.
    void init() override;
    /// "verifier:SYSTEM" stores the System (not counted), chooses the comparison scheme and
    /// sizes the scratch arrays; other keys are ignored.
    void setProperty(const char* key, void* value) override;
    /// Collects a transition (interned) or, at the end marker, selects and forwards the batch
    /// and empties it. Always true. On an exception the batch is emptied and s and every clone
    /// not yet forwarded go back to the pool.
    bool put(Successor* x) override;

    /// True when transition a has priority over transition b in state s: by the channel matrix
    /// (channel 0 for an unsynchronised transition), else by comparing the descending process
    /// levels of the participants over the length of the shorter transition. False for equal
    /// tuples. Not a strict weak order in general: incomparability is not transitive.
    bool hasPriority(SymbolicState* s, EdgeTuple a, EdgeTuple b);

private:
    /// One collected transition with the priority class of the channel its first edge
    /// synchronises on (channel 0 for none), or unranked.
    struct Entry
    {
        EdgeTuple transition;
        int channelClass;
    };
    /// The class of a channel that the channel matrix does not cover.
    static constexpr int unranked = -1;

    bool outranks(int classA, EdgeTuple a, int classB, EdgeTuple b);
    bool outranksByProcessLevel(EdgeTuple a, EdgeTuple b);
    /// The priority class of the channel of transition in s, or unranked.
    int channelClassOf(SymbolicState* s, EdgeTuple transition) const;
    /// Fills relation (bit i * n + j: entry i has priority over entry j) and dominators.
    void rankBatch();
    bool dominates(size_t i, size_t j) const { return relation[i * batch.size() + j] != 0; }

    /// Hands s on with the last selected transition, clones with the others.
    void selectPairwise(PooledState& s);
    /// These forward clones of s; s stays the caller's.
    void restrictPairwise(SymbolicState* s);
    void selectTotal(SymbolicState* s);
    void restrictByGroups(SymbolicState* s);
    /// Splits the batch into groups in ranking order; false when some transition is not
    /// outranked by every transition of the earlier groups (or the relation has a cycle).
    bool splitIntoGroups();
    /// The conjunction, over the entries u with priority over entry t in batch order, of the
    /// valuations where u is disabled by its clock guards; null when there is no such u.
    Counted<Expression> conditionAgainstDominators(size_t t) const;
    /// Forwards a clone of s restricted by condition (may be null) unless that leaves nothing.
    void forwardRestrictedClone(SymbolicState* s, EdgeTuple transition, const Counted<Expression>& condition);
    /// Forwards {state, transition, condition}; state passes to the next stage.
    void forward(SymbolicState* state, EdgeTuple transition, const Counted<Expression>& condition);

    System* system = nullptr;
    /// The transitions offered for the current state, in offer order.
    std::vector<Entry> batch;
    /// True when the channel order is not total.
    bool pairwise = false;
    /// Per-process-level counters of hasPriority, all zero between calls.
    std::vector<uint32_t> levelCountA;
    std::vector<uint32_t> levelCountB;
    /// Scratch of one selection, reused from batch to batch.
    std::vector<uint8_t> relation;
    std::vector<uint32_t> dominators;
    std::vector<uint32_t> pending;
    std::vector<uint32_t> ranking;
    std::vector<uint32_t> groupEnds;
};

/// A new PriorityFilter, for the component name "priority-filter".
pipeline::Connectable* makePriorityFilter(FilterConfiguration* configuration, const char* name);

#endif
