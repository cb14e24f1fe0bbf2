// The sorting filters: collect the successors of one expansion and forward them in a new order.
#ifndef QUORVA_PIPELINE_SORTING_FILTER_H
#define QUORVA_PIPELINE_SORTING_FILTER_H

#include <cstdint>
#include <vector>

#include "pipeline/filter.h"
#include "pipeline/observable_filter.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor.h"

class FilterConfiguration;
class SymbolicState;

/// A filter that only collects the successors put during the expansion of one state, and the
/// observer of that expansion: when it has returned, after (flush) forwards the batch in the
/// filter's order and empties it. The batch owns its states until they are forwarded.
class SortingFilter : public pipeline::AbstractFilter<Successor, Successor>,
                      public pipeline::ObservableFilter<SymbolicState>::Observer
{
public:
    /// Forwards the collected successors in the filter's order (the answers are not used) and
    /// empties the batch; answers result. Should a stage throw, the states not yet forwarded
    /// go back to their pool and the batch is empty.
    virtual bool flush(bool result) = 0;
    /// The end of an expansion: flush.
    bool after(bool result) override { return flush(result); }
};

/// Random depth-first order: the batch is shuffled into one random cycle through all positions
/// (so two successors always swap) with the C library's rand().
class RandomSortingFilter : public SortingFilter
{
public:
    /// Forgets a batch left by an interrupted run (its states may belong to a system that is
    /// gone, so they are not touched).
    void init() override { batch.clear(); }
    /// Appends the successor to the batch; true.
    bool put(Successor* successor) override;
    /// For i = 1 to n-1 swaps positions i and rand() mod i, then forwards from first to last.
    bool flush(bool result) override;

private:
    std::vector<Successor> batch;
};

/// Order by cost: forwards from the most to the least expensive successor (the cheapest
/// enters the chain last and, on a stack, is explored first); equal costs are ordered by a
/// number drawn from rand() when the successor arrived.
class CostSortingFilter : public SortingFilter
{
public:
    /// Forgets a batch left by an interrupted run (see RandomSortingFilter::init).
    void init() override { batch.clear(); }
    /// "verifier:PRUNING" sets the cost function.
    void setProperty(const char* key, void* value) override;
    /// Draws the tie-break number, then computes the cost and appends both with the successor;
    /// true. Needs the cost function (Bug otherwise; the state then goes back to its pool).
    bool put(Successor* successor) override;
    /// Sorts by (cost, random) ascending and forwards from the last record to the first.
    bool flush(bool result) override;

private:
    /// One collected successor with its sort keys.
    struct CostRecord
    {
        int32_t cost;
        int32_t random;
        Successor successor;
    };

    std::vector<CostRecord> batch;
    pipeline::CostFunction costFunction = nullptr;
};

/// Factory of RandomSortingFilter (registered as "sorting-filter" by the set-up).
pipeline::Connectable* makeRandomSortingFilter(FilterConfiguration* configuration, const char* name);
/// Factory of CostSortingFilter (registered as "sorting-filter" by the set-up).
pipeline::Connectable* makeCostSortingFilter(FilterConfiguration* configuration, const char* name);

#endif
