// The robust reachability search: depth-first exploration that enlarges states by their cycles.
#include "verifier/robust_reachability.h"

#include <memory>
#include <vector>

#include "base/exceptions.h"
#include "pipeline/chain.h"
#include "pipeline/property_keys.h"
#include "runtime/edge_tuple.h"
#include "runtime/exceptions.h"
#include "runtime/pooled_state.h"
#include "runtime/symbolic_state.h"
#include "storage/passed_list.h"
#include "storage/statistics.h"
#include "verifier/abstract_job.h"
#include "verifier/component_names.h"
#include "verifier/filter_configuration.h"
#include "verifier/job_progress_filter.h"
#include "verifier/path_stack.h"
#include "verifier/result_sinks.h"
#include "verifier/trace_path.h"
#include "verifier/trace_store.h"

// The next stage gets a clone of the state with the same transition and condition, so whatever it
// does with that state leaves the original, which stays on the path, untouched.
bool StateDuplicator::put(Successor* successor)
{
    Successor copy;
    copy.state = successor->state->clone();
    copy.transition = successor->transition;
    copy.condition = successor->condition;
    return next->put(&copy);
}

RobustDFSStack::RobustDFSStack(storage::PassedList* passed, pipeline::Sink<Successor>* enlarged,
                               FilterConfiguration& configuration)
    : passed(passed), enlarged(enlarged)
{
    using Stage = pipeline::Filter<Successor, Successor>;
    // Only the successor component is required, as init checks. The three stages form the chain
    // that replays one transition of a cycle.
    successorFilter = createMember<Stage>(configuration, successorFilterName, members);
    delayFilter = createMember<Stage>(configuration, delayFilterName, members);
    extrapolationFilter = createMember<Stage>(configuration, extrapolationFilterName, members);
    // The replay chain ends in a sink that keeps nothing. enlargeByCycle reads the image from the
    // successor it passed in, after the chain has run.
    end = members.adopt(new DummySink());
}

void RobustDFSStack::init()
{
    // The members' init runs before the chain is wired, and the check for a successor component
    // comes after that init.
    members.init();
    if (successorFilter == nullptr) throw Bug("The robust search needs a successor component");
    pipeline::connectChain<Successor>(successorFilter, {delayFilter, extrapolationFilter})->connect(end);
}

void RobustDFSStack::setProperty(const char* key, void* value)
{
    members.setProperty(key, value);
    // The system is kept for collectCycle, which rebuilds the cycle's entries from it.
    if (key == pipeline::systemKey) system = pipeline::systemKey.unwrap(value);
    // Every key also goes to the reporter, which keeps the job so that each round of widening can
    // be reported.
    reporter.setProperty(key, value);
}

// Popping records the top state in the passed list; discard, by contrast, records nothing.
void RobustDFSStack::pop() { path.pop(*passed); }

void RobustDFSStack::popAll()
{
    while (!path.empty()) pop();
}

void RobustDFSStack::discard() { path.discard(); }

// The successor closes a cycle when a path node has the same discrete part and a zone that
// includes the successor's zone. Only a successor that closes no cycle is pushed and forwarded;
// any other is either enlarged and queued, or dropped.
bool RobustDFSStack::put(Successor* successor)
{
    SymbolicState* state = successor->state;
    // The same discrete hash serves the lookup and is stored with the node when the successor is
    // pushed.
    const uint32_t hash = discreteHash(state);
    const PathStack::Node* node = path.find(*state, hash, [state](const PathStack::Node& candidate) {
        return state->zone.isSubsetEq(candidate.successor.state->zone);
    });
    if (node == nullptr) {
        path.push(*successor, hash);
        return next->put(successor);
    }
    // From here the successor's state goes back to its pool when this call ends, unless the
    // enlargement hands it out to the enlarged sink.
    PooledState owned(state);
    if (enlargeByCycle(*node, successor)) {
        owned.handOut();
        enlarged->put(successor);
    }
    // A closed cycle always answers true, whether or not it enlarged anything, so it never stops
    // the stage before it.
    return true;
}

bool RobustDFSStack::enlargeByCycle(const PathStack::Node& node, Successor* successor)
{
    // The path node, ..., top, successor is a cycle through node's discrete state. The entries
    // start from every valuation, not the states' zones: the enlargement is what lies outside.
    std::vector<CycleEntry> cycle;
    // The starting set has the zone's dimension and, after setInit, holds every valuation, so the
    // cycle's entries are not limited to the zones seen on the path.
    dbm::fed_t all(successor->state->zone.getDimension());
    all.setInit();
    // There is no enlargement when no cycle is collected or when no valuation recurs around it.
    // The callback reports each round to the job, which may end the search.
    if (!path.collectCycle(*system, &node, *successor, std::move(all), false, cycle) ||
        !keepRecurringValuations(*system, cycle, RoundEnd::AfterRound, [this] { reporter.workDone(); })) {
        return false;
    }

    // Forward replay from node's state: each entry's zone becomes the image of the one before
    // it, until an entry is covered by its new image. Without extrapolation that may take as
    // many rounds as a clock that is never reset takes to reach the largest bound, so each
    // round is reported to the job, which may end the search.
    size_t from = 0;
    // The replay walks the entries downward with wrap-around. With three entries the pairs (from,
    // to) are (0,2), (2,1), (1,0), (0,2) and so on; each step maps entry from's zone through entry
    // to's transition.
    size_t to = cycle.size() - 1;
    for (;;) {
        Successor step;
        // The step starts from a copy of entry from's discrete part, whose zone is then replaced
        // by that entry's current zone.
        step.state = cycle[from].state->cloneDiscrete();
        step.state->zone = cycle[from].zone;
        step.transition = cycle[to].transition;
        // A false answer from the successor component ends the computation with no enlargement.
        if (!successorFilter->put(&step)) return false;
        // Stability is tested against the old zone before it is overwritten. When stable, the old
        // zone lies within the image, so the replacement only grows the entry.
        const bool stable = cycle[to].zone.isSubsetEq(step.state->zone);
        cycle[to].zone = step.state->zone;
        // The temporary state goes back to its pool once its zone has been copied out.
        step.state->release();
        if (stable) break;
        from = to;
        to = to == 0 ? cycle.size() - 1 : to - 1;
        reporter.workDone();
    }

    // An enlargement that shares no valuation with the successor's zone is discarded; otherwise
    // its valuations are added to that zone.
    if (!successor->state->zone.intersects(cycle.front().zone)) return false;
    successor->state->zone.unionWith(cycle.front().zone);
    return true;
}

RobustReachabilityChecker::RobustReachabilityChecker(FilterConfiguration& configuration)
{
    using Stage = pipeline::Filter<Successor, Successor>;
    // The members taken from the configuration may be absent, which leaves a null; init rejects
    // the missing ones it needs. The members built with new below are owned through adopt.
    passed = createMember<storage::PassedList>(configuration, passedListName, members);
    successorFilter = createMember<Stage>(configuration, successorFilterName, members);
    traceStoreFilter = createMember<Stage>(configuration, tracestoreFilterName, members);
    transitionFilter = createMember<pipeline::Filter<SymbolicState, Successor>>(
        configuration, transitionFilterName, members);
    delayFilter = createMember<Stage>(configuration, delayFilterName, members);
    queryFilter = createMember<Stage>(configuration, queryFilterName, members);
    extrapolationFilter = createMember<Stage>(configuration, extrapolationFilterName, members);
    toState = members.adopt(new SuccessorToSymbolicStateFilter());
    pending = members.adopt(new WaitingStack());
    enlarged = members.adopt(new WaitingStack());
    robustStack = members.adopt(new RobustDFSStack(passed, enlarged, configuration));
    fanOut = members.adopt(new pipeline::While<Successor>());
    duplicator = members.adopt(new StateDuplicator());
    ticker = members.adopt(new JobTickSink());
}

void RobustReachabilityChecker::setProperty(const char* key, void* value)
{
    // Any value of the stop key sets the flag; put clears it again at the start of each search.
    if (key == pipeline::stopKey) stop = true;
    // The trace-store filter joins the chain only when a non-null store was sent, and this has to
    // happen before init, which reads the flag.
    if (key == pipeline::traceStoreKey) tracing = value != nullptr;
    members.setProperty(key, value);
}

void RobustReachabilityChecker::init()
{
    if (successorFilter == nullptr) throw Bug("The robust search needs a successor component");
    if (passed == nullptr) throw Bug("The robust search needs a passed list");
    if (delayFilter == nullptr) throw Bug("The robust search needs a delay component");
    if (transitionFilter == nullptr) throw Bug("The robust search needs a transition component");
    // Successors run successor, then trace store when tracing, delay, extrapolation, passed list,
    // path stack, and from there to the fan-out. Enlarged successors enter at the passed list
    // instead.
    pipeline::connectChain<Successor>(successorFilter, {tracing ? traceStoreFilter : nullptr, delayFilter,
                                                        extrapolationFilter, passed, robustStack})
        ->connect(fanOut);
    // Each state pushed on the path is explored: the job counts it and may end the search.
    fanOut->connect(ticker);
    // The path keeps its state: the transition stage only borrows it. If that stage gives the
    // state back while failing, the path is told to forget it rather than release it a second
    // time.
    fanOut->connect(toState);
    fanOut->connect(duplicator);
    toState->connect(lendingTo(transitionFilter, [this](SymbolicState* s) { robustStack->forget(s); }));
    // The computed transitions wait on the pending stack, and runDepthFirstPhase takes them back
    // off it.
    transitionFilter->connect(pending);
    // The query stage is optional. Either way the output sees only clones from the duplicator,
    // never states held by the path.
    if (queryFilter != nullptr) {
        duplicator->connect(queryFilter);
        queryFilter->connect(next);
    } else {
        duplicator->connect(next);
    }
    // The members' init comes last, after every connection is made.
    members.init();
}

// This is backtracking: the path is popped until its top is the source state of the next pending
// transition, and each popped state goes to the passed list. The source is cloned so that the
// successor component works on a copy rather than on the path's state.
void RobustReachabilityChecker::runDepthFirstPhase()
{
    Successor item;
    while (!stop && pending->get(&item)) {
        while (robustStack->top() != nullptr && robustStack->top() != item.state) robustStack->pop();
        // A pending transition whose source is no longer on the path means the path and the
        // pending stack have fallen out of step.
        if (robustStack->top() == nullptr) throw Bug("The robust search lost the source of a transition");
        item.state = item.state->clone();
        successorFilter->put(&item);
    }
    // Whatever is still on the path at the end of a phase is recorded in the passed list.
    robustStack->popAll();
}

bool RobustReachabilityChecker::put(Successor* initial)
{
    stop = false;
    try {
        // The initial successor has no transition, so it enters the chain at the delay stage,
        // after the successor component.
        delayFilter->put(initial);
        runDepthFirstPhase();
        Successor item;
        // Each enlarged successor starts a new depth-first phase. It enters at the passed list, so
        // it is not delayed or extrapolated again.
        while (!stop && enlarged->get(&item)) {
            passed->put(&item);
            // The local copy's condition is reset before it is reused for the next enlarged
            // successor.
            item.condition.reset();
            runDepthFirstPhase();
        }
    } catch (...) {
        // The path, the pending work and the enlarged states are emptied on both the normal and
        // the exceptional exit; the exception is then passed on.
        forgetSearch();
        throw;
    }
    forgetSearch();
    return true;
}

void RobustReachabilityChecker::forgetSearch()
{
    robustStack->discard();
    pending->clear();
    Successor item;
    while (enlarged->get(&item)) item.state->release();
}

void RobustReachabilityChecker::finish()
{
    forgetSearch();
    // The passed list is null when the configuration supplied none.
    if (passed != nullptr) passed->clear();
}

RobustReachabilityChecker* newRobustReachabilityChecker(FilterConfiguration* configuration)
{
    return new RobustReachabilityChecker(*configuration);
}

bool traceReplays(FilterConfiguration* configuration, SymbolicState* initial, const Counted<Trace>& trace,
                  const Counted<Expression>& target)
{
    try {
        // A null path means the trace does not reach the target. A RuntimeException raised during
        // the replay is treated the same way.
        return makeTracePath(configuration, initial, trace, target).get() != nullptr;
    } catch (const RuntimeException&) {
        return false;
    }
}

RobustVerdict searchRobustly(FilterConfiguration& configuration, System& system, TraceStore* traceStore,
                             AbstractJob* job, const Counted<Expression>& e, pipeline::CostFunction cost,
                             const std::function<void(pipeline::Connectable*)>& setUp)
{
    using pipeline::sendProperty;
    std::unique_ptr<RobustReachabilityChecker> checker(newRobustReachabilityChecker(&configuration));
    // The sink stops the checker when it receives a state and keeps that state for the verdict.
    StopSink sink(checker.get(), cost);
    if (storage::DefaultStatisticsCollector* statistics = job->getStatistics())
        sendProperty(*checker, pipeline::statisticsKey,
                     static_cast<storage::StatisticsCollector*>(statistics));
    setUp(checker.get());
    // The checker is connected to the sink only after setUp has sent the set-up's properties.
    checker->connect(&sink);
    sendProperty(*checker, pipeline::jobKey, job);
    sendProperty(*checker, pipeline::expressionKey, e.get());
    // init runs after every property has been sent, because the wiring depends on the trace-store
    // flag.
    checker->init();

    Successor initial;
    try {
        // If anything throws before handOut, the initial state goes back to its pool. A trace id
        // of -1 means the state has no record; with a store, the state gets a root record with an
        // empty edge tuple and parent -1.
        PooledState start(system.makeInitialState());
        start->traceId = -1;
        if (traceStore != nullptr) start->traceId = traceStore->append(emptyEdgeTuple, -1);
        initial.state = start.handOut();
        checker->put(&initial);
    } catch (...) {
        // On failure the initial successor's condition is reset before the checker is finished and
        // the exception passes on.
        initial.condition.reset();
        checker->finish();
        throw;
    }
    checker->finish();

    RobustVerdict verdict;
    const SymbolicState* goal = sink.getState();
    // No goal state means a verdict with found false and no trace.
    if (goal == nullptr) return verdict;
    verdict.found = true;
    if (traceStore == nullptr) return verdict;
    // A state reached through an enlarged zone may lie on no run of the model: its trace is
    // given only when it replays exactly. The verdict stands either way.
    const PooledState start(system.makeInitialState());
    if (traceReplays(&configuration, start.get(), traceStore->getTrace(goal->traceId), e))
        verdict.traceFrom = goal->traceId;
    return verdict;
}
