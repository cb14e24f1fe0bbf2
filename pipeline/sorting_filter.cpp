// The sorting filters: collect the successors of one expansion and forward them in a new order.
#include "pipeline/sorting_filter.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "runtime/edge_tuple.h"
#include "runtime/exceptions.h"
#include "runtime/pooled_state.h"
#include "runtime/symbolic_state.h"

namespace {
/// One forwarding of a batch: run puts the successor at each position, in the order the walk
/// gives, into next. However it ends, the states after the one last put go back to their pool
/// (none when all were forwarded; the one put belongs to the stage) and the batch is emptied.
template <typename Batch, typename Walk>
class Forwarding
{
public:
    Forwarding(Batch& batch, Walk& successorAt) : batch(batch), successorAt(successorAt), count(batch.size())
    {}
    Forwarding(const Forwarding&) = delete;
    Forwarding& operator=(const Forwarding&) = delete;
    ~Forwarding()
    {
        for (size_t k = position + 1; k < count; ++k) successorAt(k).state->release();
        batch.clear();
    }

    void run(pipeline::Sink<Successor>* next)
    {
        for (position = 0; position < count; ++position) next->put(&successorAt(position));
    }

private:
    Batch& batch;
    Walk& successorAt;
    const size_t count;
    size_t position = 0;
};

/// The successor with its transition interned: the batch outlives the put, and the transition
/// may sit in a buffer of an earlier stage.
Successor kept(const Successor& successor)
{
    Successor copy = successor;
    copy.transition = EdgeTupleTable::intern(successor.transition);
    return copy;
}

template <typename Batch, typename Walk>
void forwardAll(Batch& batch, pipeline::Sink<Successor>* next, Walk successorAt)
{
    Forwarding<Batch, Walk>(batch, successorAt).run(next);
}
}  // namespace

bool RandomSortingFilter::put(Successor* successor)
{
    batch.push_back(kept(*successor));
    return true;
}

bool RandomSortingFilter::flush(bool result)
{
    const size_t n = batch.size();
    for (size_t i = 1; i < n; ++i) {
        const size_t j = static_cast<unsigned>(std::rand()) % i;
        std::swap(batch[i], batch[j]);
    }
    forwardAll(batch, next, [this](size_t k) -> Successor& { return batch[k]; });
    return result;
}

void CostSortingFilter::setProperty(const char* key, void* value)
{
    if (key == pipeline::pruningKey) costFunction = pipeline::pruningKey.unwrap(value);
}

bool CostSortingFilter::put(Successor* successor)
{
    const int32_t random = std::rand();
    PooledState state(successor->state);
    if (costFunction == nullptr) throw Bug("The cost sorting filter has no cost function");
    const int32_t cost = costFunction(state.get());
    batch.push_back(CostRecord{cost, random, kept(*successor)});
    state.handOut();
    return true;
}

bool CostSortingFilter::flush(bool result)
{
    std::sort(batch.begin(), batch.end(), [](const CostRecord& a, const CostRecord& b) {
        return a.cost != b.cost ? a.cost < b.cost : a.random < b.random;
    });
    const size_t last = batch.size() - 1;
    forwardAll(batch, next, [this, last](size_t k) -> Successor& { return batch[last - k].successor; });
    return result;
}

pipeline::Connectable* makeRandomSortingFilter(FilterConfiguration*, const char*)
{
    return new RandomSortingFilter();
}

pipeline::Connectable* makeCostSortingFilter(FilterConfiguration*, const char*)
{
    return new CostSortingFilter();
}
