// Trace regeneration: replays a recorded trace into a chain of exact symbolic states.
#include "verifier/trace_path.h"

#include <iterator>
#include <utility>

#include "base/exceptions.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/filter.h"
#include "pipeline/generator.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor.h"
#include "runtime/pooled_state.h"
#include "runtime/symbolic_state.h"
#include "verifier/component_names.h"
#include "verifier/filter_configuration.h"

Path::Path(Counted<Path> parent, EdgeTuple transition, SymbolicState* state)
    : parent(std::move(parent)), transition(transition), state(state)
{}

Path::~Path()
{
    if (state != nullptr) state->release();
}

Path* Path::linkForward()
{
    next = nullptr;
    Path* node = this;
    while (node->parent) {
        node->parent->next = node;
        node = node->parent.get();
    }
    return node;
}

namespace {
/// A new node for state after transition, behind the candidate in front of the list (none while
/// the marker is in front). The state is released when the node cannot be made.
void appendCandidate(PathList& candidates, EdgeTuple transition, PooledState state)
{
    candidates.emplace_back(new Path(candidates.front(), transition, state.get()));
    state.handOut();
}

/// The collector of a replay: every zone of a successor becomes a candidate of its own, the
/// second, third, ... zone first and the first zone, on the successor's own state, last.
struct AppendCandidates
{
    PathList* candidates;

    bool operator()(Successor* x) const
    {
        PooledState state(x->state);
        if (state->zone.isEmpty()) return true;
        auto zone = state->zone.begin();
        const dbm::dbm_t first = *zone;
        for (++zone; zone != state->zone.end(); ++zone) {
            PooledState part(state->cloneDiscrete());
            part->zone.assignDBM(*zone);
            appendCandidate(*candidates, x->transition, std::move(part));
        }
        state->zone.assignDBM(first);
        appendCandidate(*candidates, x->transition, std::move(state));
        return true;
    }
};

/// Removes every candidate whose state is included in another's; of equal ones the earlier stays.
void prune(PathList& candidates)
{
    auto r = candidates.begin();
    while (r != candidates.end()) {
        bool removed = false;
        for (auto s = std::next(r); s != candidates.end();) {
            const dbm::Relation relation = (*r)->getState()->relation(*(*s)->getState());
            if (relation == dbm::Superset || relation == dbm::Equal) {
                s = candidates.erase(s);
            } else if (relation == dbm::Subset) {
                r = candidates.erase(r);
                removed = true;
                break;
            } else {
                ++s;
            }
        }
        if (!removed) ++r;
    }
}

/// Puts {state, transition, no condition} into stage.
void putSuccessor(pipeline::Sink<Successor>* stage, SymbolicState* state, EdgeTuple transition)
{
    Successor x;
    x.state = state;
    x.transition = transition;
    stage->put(&x);
}

void replay(FilterConfiguration* configuration, SymbolicState* initial, const Counted<Trace>& trace,
            PathList& candidates)
{
    // An unreplayable trace is answered as an error of the query: a RuntimeException, and
    // nothing on standard output, which carries only the server's own replies. Neither is a
    // fault of the server, so it must not end it.
    pipeline::ConnectableCollection members;
    pipeline::Filter<Successor, Successor>* delay = configuration->createFilter(nullptr, delayFilterName);
    members.add(delay);
    pipeline::Filter<Successor, Successor>* successor =
        configuration->createFilter(nullptr, successorFilterName);
    members.add(successor);
    if (successor == nullptr) throw RuntimeException("Cannot generate the trace: no successor component");
    auto* collector =
        new pipeline::FunctionToSinkAdapter<AppendCandidates, Successor>(AppendCandidates{&candidates});
    members.add(collector);

    members.setProperty(pipeline::systemKey, pipeline::systemKey.wrap(initial->system));
    members.init();
    pipeline::Sink<Successor>* entry = collector;
    if (delay != nullptr) {
        delay->connect(collector);
        entry = delay;
    }
    successor->connect(entry);

    // A null entry marks the end of the candidates being expanded.
    candidates.emplace_back();
    putSuccessor(entry, initial->clone(), emptyEdgeTuple);
    candidates.pop_front();

    trace->reset();
    while (!trace->atEnd()) {
        candidates.emplace_back();
        while (candidates.front()) {
            putSuccessor(successor, candidates.front()->getState()->clone(), trace->current());
            candidates.pop_front();
        }
        candidates.pop_front();
        prune(candidates);
        if (candidates.empty()) throw RuntimeException("Cannot generate the trace");
        trace->next();
    }
}
}  // namespace

void generateTrace(FilterConfiguration* configuration, SymbolicState* initial, const Counted<Trace>& trace,
                   PathList& candidates)
{
    candidates.clear();
    try {
        replay(configuration, initial, trace, candidates);
    } catch (...) {
        // The nodes give their states back to the pool; no marker is left behind.
        candidates.clear();
        throw;
    }
}

Counted<Path> makeTracePath(FilterConfiguration* configuration, SymbolicState* initial,
                            const Counted<Trace>& trace, const Counted<Expression>& expression)
{
    PathList candidates;
    generateTrace(configuration, initial, trace, candidates);
    if (candidates.empty()) return nullptr;
    if (!expression) return candidates.front();
    for (const Counted<Path>& candidate : candidates) {
        const PooledState probe(candidate->getState()->clone());
        if (expression->evaluate(probe.get()) != 0) return candidate;
    }
    return nullptr;
}
