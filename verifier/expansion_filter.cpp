// The expansion filter: re-creates the unstored successors of a stored state of a reused state space.
#include "verifier/expansion_filter.h"

#include <string>

#include "pipeline/property_keys.h"
#include "runtime/edge.h"
#include "runtime/exceptions.h"
#include "runtime/pooled_state.h"
#include "runtime/symbolic_state.h"
#include "storage/passed_waiting_list.h"
#include "verifier/component_names.h"
#include "verifier/filter_configuration.h"

namespace {
// Naming the missing member in the Bug makes a configuration without it fail at init, before any
// state arrives.
void require(const void* member, const char* name)
{
    if (member == nullptr) throw Bug(std::string("The expansion filter has no member ") + name);
}
}

// Each member is created by name and registered in members, which later passes on properties and
// init. A member that comes back null stays null; init either rejects it or leaves it out of the
// wiring.
ExpansionFilter::ExpansionFilter(FilterConfiguration* configuration)
{
    using SuccessorFilter = pipeline::Filter<Successor, Successor>;
    transitionFilter = createMember<pipeline::Filter<SymbolicState, Successor>>(
        *configuration, transitionFilterName, members);
    copyFilter = createMember<SuccessorFilter>(*configuration, copyFilterName, members);
    successorFilter = createMember<SuccessorFilter>(*configuration, successorFilterName, members);
    delayFilter = createMember<SuccessorFilter>(*configuration, delayFilterName, members);
    traceStoreFilter = createMember<SuccessorFilter>(*configuration, tracestoreFilterName, members);
    passedWaitingList =
        createMember<storage::PassedWaitingList>(*configuration, passedWaitingListName, members);
}

void ExpansionFilter::connect(pipeline::Sink<Successor>* sink)
{
    next = sink;
    // The list is rewired here too, so a connect after init still reaches the new sink; init
    // connects it to next once more.
    if (passedWaitingList != nullptr) passedWaitingList->connect(sink);
}

void ExpansionFilter::setProperty(const char* key, void* value)
{
    // The members' list registers no statistics with the job.
    if (key == pipeline::statisticsKey) return;
    members.setProperty(key, value);
    if (key == pipeline::systemKey) {
        system = pipeline::systemKey.unwrap(value);
    } else if (key == pipeline::traceStoreKey) {
        hasTraceStore = pipeline::traceStoreKey.unwrap(value) != nullptr;
    } else if (key == pipeline::spaceOptKey) {
        // The pointer is dereferenced at once and only the number is kept.
        reduction = *pipeline::spaceOptKey.unwrap(value);
    }
}

void ExpansionFilter::init()
{
    require(transitionFilter, transitionFilterName);
    require(successorFilter, successorFilterName);
    require(passedWaitingList, passedWaitingListName);
    // The system is used only to take fresh states in put, and that happens only with a reduction.
    if (reduction != 0 && !system) throw Bug("The expansion filter has no system");
    members.init();

    // The lambda ends the transition chain in reexpand, so every generated successor is tested
    // before it can enter the successor filter.
    auto reexpandSink = [this](Successor* successor) { return reexpand(successor); };
    if (copyFilter != nullptr) {
        transitionFilter->connect(copyFilter);
        copyFilter->connect(reexpandSink);
    } else {
        transitionFilter->connect(reexpandSink);
    }

    // The storing chain runs from the successor filter through the trace-store filter (only when a
    // trace store is set), then the delay filter if one exists, and ends in the passed/waiting
    // list, whose output goes to next.
    pipeline::Generator<Successor>* tail = successorFilter;
    if (hasTraceStore && traceStoreFilter != nullptr) {
        tail->connect(traceStoreFilter);
        tail = traceStoreFilter;
    }
    if (delayFilter != nullptr) {
        tail->connect(delayFilter);
        tail = delayFilter;
    }
    tail->connect(passedWaitingList);
    passedWaitingList->connect(next);
}

bool ExpansionFilter::reexpand(Successor* successor)
{
    SymbolicState* state = successor->state;
    // The state is changed in place: each edge of the transition sets its process's location to
    // the edge's target.
    for (EdgeTuple edge = successor->transition; *edge != nullptr; ++edge)
        state->locations[(*edge)->getProcess()->getNumber()] = (*edge)->getTarget();
    // The successor filter's store-flag test: these are exactly the successors it marked as
    // not to be stored, so the earlier search kept them nowhere.
    const bool unstored =
        (reduction == 2 || state->isCommitted()) && state->edgesAvoidMarkedLocations(successor->transition);
    if (!unstored) {
        // A successor that the earlier search stored is already in the reused space. Its state is
        // released, and the walk does not go on from it.
        state->release();
        return false;
    }
    return successorFilter->put(successor);
}

bool ExpansionFilter::put(SymbolicState* state)
{
    PooledState owned(state);
    if (reduction != 0) {
        try {
            // A clone is expanded, so the original stays intact to be forwarded after the loop.
            transitionFilter->put(state->clone());
            storage::SymbolicStateReference* reference = nullptr;
            // Draining the list expands each stored successor in turn. Their own unstored
            // successors can refill it, and the loop ends only when the list is empty.
            while (passedWaitingList->get(&reference)) {
                PooledState waiting(system->takeState());
                try {
                    reference->retrieve(waiting.get());
                } catch (...) {
                    // The reference is released on both paths, so a failed retrieve does not leave
                    // it held. The waiting state stays owned by PooledState until handOut passes
                    // it on.
                    reference->release(true);
                    throw;
                }
                reference->release(true);
                transitionFilter->put(waiting.handOut());
            }
        } catch (...) {
            // The list fills and empties within one put: what an interrupted put left there
            // must not be expanded with the next stored state.
            passedWaitingList->clear();
            throw;
        }
    }
    // The stored state itself is forwarded last, with the empty transition, after every state its
    // re-expansion produced.
    Successor stored;
    stored.state = owned.handOut();
    stored.transition = emptyEdgeTuple;
    return next->put(&stored);
}

pipeline::Connectable* makeExpansionFilter(FilterConfiguration* configuration, const char*)
{
    return new ExpansionFilter(configuration);
}
