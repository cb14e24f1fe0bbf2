// The priority filter: applies channel and process priorities to the transitions of one state.
#include "pipeline/priority_filter.h"

#include <algorithm>
#include <limits>

#include "pipeline/property_keys.h"
#include "runtime/edge.h"
#include "runtime/exceptions.h"
#include "runtime/logic_expressions.h"
#include "runtime/pooled_state.h"
#include "runtime/priority_matrix.h"
#include "runtime/process.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

namespace {
constexpr uint32_t placed = std::numeric_limits<uint32_t>::max();

size_t levelOf(const Edge* edge) { return static_cast<size_t>(edge->getProcess()->getPriority()); }

/// The valuations in which no edge of transition is enabled by its clock guard: the
/// disjunction, left to right in tuple order, of the negated clock guards.
Counted<Expression> allowedWhereDisabled(EdgeTuple transition)
{
    Counted<Expression> result;
    for (EdgeTuple e = transition; *e != nullptr; ++e) {
        Counted<Expression> negated = (*e)->getClockGuard()->negate();
        result = result ? Counted<Expression>(new OrExpr(result, negated)) : negated;
    }
    return result;
}

Counted<Expression> conjoin(const Counted<Expression>& a, const Counted<Expression>& b)
{
    return a ? makeConjunction(a, b) : b;
}
}  // namespace

void PriorityFilter::init() { batch.clear(); }

void PriorityFilter::setProperty(const char* key, void* value)
{
    if (key != pipeline::systemKey) return;
    system = pipeline::systemKey.unwrap(value);
    batch.clear();
    if (system == nullptr) return;
    pairwise = !system->getTotalPriorityOrder();
    size_t levels = static_cast<size_t>(system->processCount());
    size_t edges = 0;
    for (const Counted<Process>& process : system->getProcesses()) {
        levels = std::max(levels, static_cast<size_t>(process->getPriority()) + 1);
        edges += process->getEdges().size();
    }
    levelCountA.assign(levels, 0);
    levelCountB.assign(levels, 0);
    batch.reserve(edges);
}

bool PriorityFilter::put(Successor* x)
{
    if (*x->transition != nullptr) {
        // The state is still the transition filter's; an exception leaves it to that filter.
        try {
            if (system == nullptr) throw Bug("The priority filter has no system.");
            batch.push_back({EdgeTupleTable::intern(x->transition), channelClassOf(x->state, x->transition)});
        } catch (...) {
            batch.clear();
            throw;
        }
        return true;
    }
    PooledState s(x->state);
    // The batch is emptied however its selection ends; s goes back to its pool unless handed on.
    struct EmptiedOnExit
    {
        std::vector<Entry>& batch;
        ~EmptiedOnExit() { batch.clear(); }
    } emptied{batch};
    if (batch.empty()) return true;
    if (system == nullptr) throw Bug("The priority filter has no system.");
    rankBatch();
    const bool clocks = s->zone.getDimension() >= 2;
    if (pairwise && clocks) {
        restrictPairwise(s.get());
    } else if (pairwise) {
        selectPairwise(s);
    } else if (clocks) {
        restrictByGroups(s.get());
    } else {
        selectTotal(s.get());
    }
    return true;
}

bool PriorityFilter::hasPriority(SymbolicState* s, EdgeTuple a, EdgeTuple b)
{
    return outranks(channelClassOf(s, a), a, channelClassOf(s, b), b);
}

bool PriorityFilter::outranks(int classA, EdgeTuple a, int classB, EdgeTuple b)
{
    if (edgeTupleEquals(a, b)) return false;
    if (classA != unranked && classB != unranked) {
        const PriorityMatrix& matrix = system->getPriorities();
        if (matrix.classAbove(classA, classB)) return true;
        if (matrix.classAbove(classB, classA)) return false;
    }
    return outranksByProcessLevel(a, b);
}

bool PriorityFilter::outranksByProcessLevel(EdgeTuple a, EdgeTuple b)
{
    uint32_t lengthA = 0;
    uint32_t lengthB = 0;
    for (EdgeTuple e = a; *e != nullptr; ++e, ++lengthA) ++levelCountA[levelOf(*e)];
    for (EdgeTuple e = b; *e != nullptr; ++e, ++lengthB) ++levelCountB[levelOf(*e)];
    // Walk the levels from the highest down, comparing the descending level lists of both
    // transitions over the length k of the shorter one.
    uint32_t k = std::min(lengthA, lengthB);
    bool answer = false;
    for (size_t level = levelCountA.size(); k > 0 && level-- > 0;) {
        const uint32_t countA = levelCountA[level];
        const uint32_t countB = levelCountB[level];
        if (countA == countB) {
            k -= countA;
            continue;
        }
        // a has more participants at this level: it wins unless b ends here.
        answer = countA > countB && k != countB;
        break;
    }
    for (EdgeTuple e = a; *e != nullptr; ++e) levelCountA[levelOf(*e)] = 0;
    for (EdgeTuple e = b; *e != nullptr; ++e) levelCountB[levelOf(*e)] = 0;
    return answer;
}

int PriorityFilter::channelClassOf(SymbolicState* s, EdgeTuple transition) const
{
    const Counted<Expression>& sync = transition[0]->getSync();
    int32_t channel = 0;
    if (sync) {
        const int32_t value = sync->evaluate(s);
        channel = value < 0 ? -value : value;
    }
    // Without channel priorities the matrix is empty; a channel beyond it is unranked.
    const PriorityMatrix& matrix = system->getPriorities();
    return channel < matrix.size() ? matrix.classOf(channel) : unranked;
}

void PriorityFilter::rankBatch()
{
    const size_t n = batch.size();
    relation.assign(n * n, 0);
    dominators.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            if (i != j && outranks(batch[i].channelClass, batch[i].transition, batch[j].channelClass,
                                   batch[j].transition)) {
                relation[i * n + j] = 1;
                ++dominators[j];
            }
        }
    }
}

void PriorityFilter::selectPairwise(PooledState& s)
{
    size_t last = batch.size();
    for (size_t i = 0; i < batch.size(); ++i) {
        if (dominators[i] == 0) last = i;
    }
    if (last == batch.size()) return;
    for (size_t i = 0; i < last; ++i) {
        if (dominators[i] == 0) forward(s->clone(), batch[i].transition, nullptr);
    }
    forward(s.handOut(), batch[last].transition, nullptr);
}

void PriorityFilter::restrictPairwise(SymbolicState* s)
{
    for (size_t t = 0; t < batch.size(); ++t) {
        forwardRestrictedClone(s, batch[t].transition, conditionAgainstDominators(t));
    }
}

void PriorityFilter::selectTotal(SymbolicState* s)
{
    // The transitions that nothing outranks are exactly the first group of the ranking, so no
    // ranking is needed here.
    for (size_t i = 0; i < batch.size(); ++i) {
        if (dominators[i] == 0) forward(s->clone(), batch[i].transition, nullptr);
    }
}

void PriorityFilter::restrictByGroups(SymbolicState* s)
{
    // Restricting a whole group by the guards of all earlier groups is right only when each of
    // them outranks it. With process levels that can fail: a = {2, 0} loses to c = {2, 1},
    // while b = {2} ties with both; a must stay enabled where b is, so it is restricted by
    // exactly its own dominators instead.
    if (!splitIntoGroups()) {
        restrictPairwise(s);
        return;
    }
    Counted<Expression> restriction;
    size_t begin = 0;
    for (size_t g = 0; g < groupEnds.size(); ++g) {
        const bool lastGroup = g + 1 == groupEnds.size();
        Counted<Expression> groupCondition;
        for (size_t r = begin; r < groupEnds[g]; ++r) {
            const EdgeTuple transition = batch[ranking[r]].transition;
            if (!lastGroup) groupCondition = conjoin(groupCondition, allowedWhereDisabled(transition));
            forward(s->clone(), transition, restriction);
        }
        if (lastGroup) break;
        restriction = conjoin(restriction, groupCondition);
        if (groupCondition->evaluate(s) == 0) break;
        begin = groupEnds[g];
    }
}

bool PriorityFilter::splitIntoGroups()
{
    // The relation need not be a strict weak order (see hasPriority), so no sort algorithm that
    // relies on one may order the batch: std::sort may then misplace elements or read out of
    // bounds. Instead each round takes every transition that no remaining one outranks, in
    // batch order, which is correct for any relation and O(n^2) per round on small batches.
    const size_t n = batch.size();
    pending.assign(dominators.begin(), dominators.end());
    ranking.clear();
    groupEnds.clear();
    while (ranking.size() < n) {
        const size_t begin = ranking.size();
        for (size_t i = 0; i < n; ++i) {
            if (pending[i] == 0) ranking.push_back(static_cast<uint32_t>(i));
        }
        const size_t end = ranking.size();
        if (end == begin) return false;
        for (size_t r = begin; r < end; ++r) {
            if (dominators[ranking[r]] != begin) return false;
            pending[ranking[r]] = placed;
        }
        for (size_t r = begin; r < end; ++r) {
            for (size_t j = 0; j < n; ++j) {
                if (pending[j] != placed && dominates(ranking[r], j)) --pending[j];
            }
        }
        groupEnds.push_back(static_cast<uint32_t>(end));
    }
    return true;
}

Counted<Expression> PriorityFilter::conditionAgainstDominators(size_t t) const
{
    Counted<Expression> condition;
    if (dominators[t] == 0) return condition;
    for (size_t u = 0; u < batch.size(); ++u) {
        if (dominates(u, t)) condition = conjoin(condition, allowedWhereDisabled(batch[u].transition));
    }
    return condition;
}

void PriorityFilter::forwardRestrictedClone(SymbolicState* s, EdgeTuple transition,
                                            const Counted<Expression>& condition)
{
    PooledState clone(s->clone());
    if (condition && condition->evaluate(clone.get()) == 0) return;
    forward(clone.handOut(), transition, condition);
}

void PriorityFilter::forward(SymbolicState* state, EdgeTuple transition, const Counted<Expression>& condition)
{
    Successor successor;
    successor.state = state;
    successor.transition = transition;
    successor.condition = condition;
    next->put(&successor);
}

pipeline::Connectable* makePriorityFilter(FilterConfiguration*, const char*) { return new PriorityFilter(); }
