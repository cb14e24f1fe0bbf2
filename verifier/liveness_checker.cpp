// The E[] checker: a depth-first search for a run along which a predicate holds for ever.
#include "verifier/liveness_checker.h"

#include <memory>

#include "pipeline/chain.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor_to_state_filter.h"
#include "runtime/exceptions.h"
#include "runtime/expression.h"
#include "runtime/symbolic_state.h"
#include "storage/passed_list.h"
#include "verifier/component_names.h"
#include "verifier/filter_configuration.h"
#include "verifier/job_progress_filter.h"
#include "verifier/liveness_parts.h"
#include "verifier/path_stack.h"
#include "verifier/waiting_stack.h"

using namespace liveness;

LivenessChecker::LivenessChecker(FilterConfiguration* configuration)
{
    // A name that makes nothing, or something of another kind, leaves the member null; init throws
    // a Bug for a missing successor filter, passed list or transition filter.
    passedList = createMember<storage::PassedList>(*configuration, passedListName, members);
    successorFilter =
        createMember<pipeline::Filter<Successor, Successor>>(*configuration, successorFilterName, members);
    traceStoreFilter =
        createMember<pipeline::Filter<Successor, Successor>>(*configuration, tracestoreFilterName, members);
    extrapolationFilter = createMember<pipeline::Filter<Successor, Successor>>(
        *configuration, extrapolationFilterName, members);
    transitionFilter = createMember<pipeline::Filter<SymbolicState, Successor>>(
        *configuration, transitionFilterName, members);
    toState = members.adopt(new SuccessorToSymbolicStateFilter());
    waiting = members.adopt(new WaitingStack());
    restrictedDelay = members.adopt(new RestrictedDelayFilter());
    convexDelay = members.adopt(new ConvexDelayFilter());
    stack = members.adopt(new DFSStack(passedList));
    deadlockDetector = members.adopt(new DeadlockDetector(configuration));
    unboundednessDetector = members.adopt(new UnboundednessDetector());
    fanOut = members.adopt(new pipeline::While<Successor>());
    ticker = members.adopt(new JobTickSink());
}

LivenessChecker::~LivenessChecker() = default;

void LivenessChecker::setProperty(const char* key, void* value)
{
    // Members take the key first, so both delay filters hold the predicate before one is chosen
    // below.
    members.setProperty(key, value);
    if (key == pipeline::stopKey) {
        stop = true;
    } else if (key == pipeline::expressionKey) {
        const Expression* predicate = pipeline::expressionKey.unwrap(value);
        // A convex predicate selects the convex delay filter; any other, or null, selects the
        // restricted one.
        delayFilter = predicate != nullptr && predicate->isConvex() ? convexDelay : restrictedDelay;
    } else if (key == pipeline::traceStoreKey) {
        // Tracing only takes effect at the next init, when the chain is wired.
        tracing = value != nullptr;
    }
}

void LivenessChecker::init()
{
    if (successorFilter == nullptr) throw Bug("The liveness checker has no successor filter");
    if (passedList == nullptr) throw Bug("The liveness checker has no passed list");
    if (transitionFilter == nullptr) throw Bug("The liveness checker has no transition filter");
    if (delayFilter == nullptr) throw Bug("The liveness checker was given no property");
    // The chain is wired again on each init, so a later property can swap the delay or trace
    // filter.
    wireChain();
    wireFanOut();
    members.init();
}

void LivenessChecker::wireChain()
{
    // Data path: successor filter, the trace store when tracing, delay, extrapolation, then the
    // fan-out to the passed list, job, detectors and transitions.
    pipeline::connectChain<Successor>(
        successorFilter, {tracing ? traceStoreFilter : nullptr, delayFilter, extrapolationFilter})
        ->connect(fanOut);
}

void LivenessChecker::wireFanOut()
{
    if (!fanOutWired) {
        fanOut->connect(passedList);
        // Each state the passed list lets on is explored: the job counts it and may end the
        // search (a client that has gone).
        fanOut->connect(ticker);
        fanOut->connect(deadlockDetector);
        fanOut->connect(unboundednessDetector);
        fanOut->connect(toState);
        fanOutWired = true;
    }
    passedList->connect(stack);
    stack->connect(next);
    // When the transition filter gives the top state back while failing, the stack forgets it, so
    // it is not returned twice.
    toState->connect(lendingTo(transitionFilter, [this](SymbolicState* s) { stack->forget(s); }));
    transitionFilter->connect(waiting);
    unboundednessDetector->connect(next);
    deadlockDetector->connect(next);
}

bool LivenessChecker::put(Successor* initial)
{
    // A stop left over from an earlier search must not end this one.
    stop = false;
    // The initial successor skips the successor filter: it is only restricted to p and delayed
    // before extrapolation and the fan-out.
    delayFilter->put(initial);
    stack->releaseClosingState();
    Successor item;
    while (!stop) {
        // With the waiting stack empty the search ended without a stop; popping moves every path
        // state into the passed list.
        if (!waiting->get(&item)) {
            while (!stack->empty()) stack->pop();
            return true;
        }
        // The waiting stack is last-in first-out, so the source of the item is on the stack:
        // popping down to it is the backtracking.
        while (!stack->empty() && stack->top() != item.state) stack->pop();
        // When no stack state matches, the whole path was popped and the item is skipped.
        if (stack->empty()) continue;
        // item.state is the stack's own state; the successor filter works on the clone instead.
        item.state = item.state->clone();
        successorFilter->put(&item);
        stack->releaseClosingState();
    }
    // After a stop the path states are discarded rather than added to the passed list.
    discardSearch();
    return true;
}

void LivenessChecker::discardSearch()
{
    stack->discard();
    stack->releaseClosingState();
    waiting->clear();
}

void LivenessChecker::finish()
{
    discardSearch();
    if (passedList != nullptr) passedList->clear();
}

LivenessChecker* makeLivenessChecker(FilterConfiguration* configuration)
{
    return new LivenessChecker(configuration);
}
