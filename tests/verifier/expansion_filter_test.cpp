// Tests of the expansion filter with stand-in members: which unstored successors it re-creates.
#include "verifier/expansion_filter.h"

#include "pipeline/successor_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "pipeline/lazy_copy_filter.h"
#include "pipeline/property_keys.h"
#include "runtime/exceptions.h"
#include "runtime/location.h"
#include "runtime/symbolic_state.h"
#include "storage/passed_waiting_list.h"
#include "verifier/component_names.h"
#include "verifier/filter_configuration.h"

namespace {
// Which stand-in stages a successor went through, and the keys the delay stage was sent.
struct Visits
{
    int transitions = 0;
    int successors = 0;
    int traces = 0;
    int delays = 0;
    std::vector<const char*> keys;
};
Visits visits;

// Enumerates the unsynchronised edges leaving the current locations, as the transition filter
// does: one successor per edge in one reused buffer, then the end marker.
class EdgeEnumerator : public pipeline::AbstractFilter<SymbolicState, Successor>
{
public:
    bool put(SymbolicState* state) override
    {
        ++visits.transitions;
        const Edge* buffer[2] = {nullptr, nullptr};
        try {
            for (int p = 0; p < state->processCount; ++p) {
                const Location* at = state->getLocation(p);
                const Process* process = state->system->getProcesses()[static_cast<size_t>(p)].get();
                for (const Counted<Edge>& edge : process->outgoingEdges(at->getLocalNumber())) {
                    buffer[0] = edge.get();
                    Successor successor{state, buffer, nullptr};
                    next->put(&successor);
                }
            }
        } catch (...) {
            state->release();  // the state is still the sender's until the end marker
            throw;
        }
        buffer[0] = nullptr;
        Successor marker{state, buffer, nullptr};
        return next->put(&marker);
    }
};

// A stage that counts what passes and forwards it.
class CountingStage : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    explicit CountingStage(int Visits::*counter, bool recordKeys = false)
        : counter(counter), recordKeys(recordKeys)
    {}
    void setProperty(const char* key, void*) override
    {
        if (recordKeys) visits.keys.push_back(key);
    }
    bool put(Successor* successor) override
    {
        ++(visits.*counter);
        return next->put(successor);
    }

private:
    int Visits::*counter;
    bool recordKeys;
};

// A list that stores every successor as waiting, passes it on, and hands the waiting ones out
// first in, first out.
class FifoList : public storage::PassedWaitingList, public storage::SymbolicStateReference
{
public:
    ~FifoList() override { clear(); }
    bool put(Successor* successor) override
    {
        waiting.push_back(successor->state->clone());
        next->put(successor);
        return true;
    }
    bool get(storage::SymbolicStateReference** out) override
    {
        if (waiting.empty()) return false;
        *out = this;
        return true;
    }
    int size() const override { return static_cast<int>(waiting.size()); }
    pipeline::Source<storage::SymbolicStateReference*>* enumerate() override { return nullptr; }
    void clear() override
    {
        for (SymbolicState* s : waiting) s->release();
        waiting.clear();
    }
    void retrieve(SymbolicState* into) override
    {
        const SymbolicState* front = waiting.front();
        for (int p = 0; p < front->processCount; ++p) into->locations[p] = front->locations[p];
        into->zone = front->zone;
        into->integers.copyFrom(front->integers);
        into->meta.copyFrom(front->meta);
        into->storeFlag = front->storeFlag;
        into->traceId = front->traceId;
    }
    void release(bool discard) override
    {
        EXPECT_TRUE(discard) << "the expansion's states leave the store";
        waiting.front()->release();
        waiting.pop_front();
    }

private:
    std::deque<SymbolicState*> waiting;
};

pipeline::Connectable* makeEnumerator(FilterConfiguration*, const char*) { return new EdgeEnumerator(); }
pipeline::Connectable* makeSuccessorStage(FilterConfiguration*, const char*)
{
    return new CountingStage(&Visits::successors);
}
pipeline::Connectable* makeTraceStage(FilterConfiguration*, const char*)
{
    return new CountingStage(&Visits::traces);
}
pipeline::Connectable* makeDelayStage(FilterConfiguration*, const char*)
{
    return new CountingStage(&Visits::delays, true);
}
pipeline::Connectable* makeFifoList(FilterConfiguration*, const char*) { return new FifoList(); }

// a -> c (edge 0), c -> d (edge 1), a -> e (edge 2); c is committed.
const char* const branching = "process P() { state a, c, d, e; commit c; init a; "
                              "trans a -> c {}, c -> d {}, a -> e {}; }\nsystem P;";

class ExpansionFilterTest : public fixtures::SuccessorFixture
{
protected:
    void SetUp() override
    {
        fixtures::SuccessorFixture::SetUp();
        visits = Visits();
        ASSERT_NO_FATAL_FAILURE(compile(branching));
        system->finalizeProcesses();
        configuration.set(transitionFilterName, makeEnumerator);
        configuration.set(copyFilterName, makeLazyCopyFilter);
        configuration.set(successorFilterName, makeSuccessorStage);
        configuration.set(delayFilterName, makeDelayStage);
        configuration.set(tracestoreFilterName, makeTraceStage);
        configuration.set(passedWaitingListName, makeFifoList);
    }

    // Interned transitions live until the table is cleared, as the model checker clears it.
    void TearDown() override
    {
        EdgeTupleTable::clear();
        fixtures::SuccessorFixture::TearDown();
    }

    // A configured and initialised expansion filter (owned by the caller).
    ExpansionFilter* makeFilter(int reduction, bool traceStore)
    {
        auto* filter =
            dynamic_cast<ExpansionFilter*>(makeExpansionFilter(&configuration, expansionFilterName));
        pipeline::sendProperty(*filter, pipeline::systemKey, system.get());
        pipeline::sendProperty(*filter, pipeline::spaceOptKey, &reduction);
        int someTraceStore = 0;
        filter->setProperty(pipeline::traceStoreKey, traceStore ? &someTraceStore : nullptr);
        filter->init();
        return filter;
    }

    // The current location of each successor the filter put out, with its transition.
    std::vector<std::string> outcome(const fixtures::SuccessorRecorder& recorder) const
    {
        const std::vector<std::string> transitions = recorder.transitions();
        std::vector<std::string> texts;
        for (size_t k = 0; k < transitions.size(); ++k) {
            const std::string at = recorder.successors[k].state->getLocation(0)->getName();
            texts.push_back(transitions[k].empty() ? at : transitions[k] + "->" + at);
        }
        return texts;
    }

    FilterConfiguration configuration;
};

struct ExpansionCase
{
    std::string name;
    int reduction;
    bool loopEntryAtE;
    bool traceStore;
    std::vector<std::string> expected;  // what leaves, the stored state itself last
    int reexpanded;                     // successors that went through the successor stage
};

std::string caseName(const ::testing::TestParamInfo<ExpansionCase>& info) { return info.param.name; }

class ExpansionCases : public ExpansionFilterTest, public ::testing::WithParamInterface<ExpansionCase>
{};

// With reduction 1 the committed successor c is re-created (and expanded in turn, its
// successor d being stored before); with 2 every successor entering no loop entry is; with 0
// the stored state only is forwarded. The trace-store stage is in the chain only with a store.
TEST_P(ExpansionCases, ReCreatesTheUnstoredSuccessors)
{
    const ExpansionCase& c = GetParam();
    if (c.loopEntryAtE) process("P")->getLocations()[3]->setLoopEntry(true);
    std::unique_ptr<ExpansionFilter> filter(makeFilter(c.reduction, c.traceStore));
    fixtures::SuccessorRecorder recorder;
    filter->connect(&recorder);

    EXPECT_TRUE(filter->put(initialState()));
    EXPECT_EQ(outcome(recorder), c.expected);
    ASSERT_FALSE(recorder.successors.empty());
    EXPECT_EQ(recorder.successors.back().edges.size(), 0u) << "the stored state has the empty transition";
    EXPECT_EQ(visits.successors, c.reexpanded);
    EXPECT_EQ(visits.delays, c.reexpanded);
    EXPECT_EQ(visits.traces, c.traceStore ? c.reexpanded : 0);
    EXPECT_EQ(visits.transitions, c.reduction == 0 ? 0 : c.reexpanded + 1);

    recorder.answer = false;
    EXPECT_FALSE(filter->put(initialState())) << "the answer for the stored state";
}

INSTANTIATE_TEST_SUITE_P(
    Reductions, ExpansionCases,
    ::testing::Values(ExpansionCase{"none", 0, false, false, {"a"}, 0},
                      ExpansionCase{"committedOnly", 1, false, false, {"P.0->c", "a"}, 1},
                      ExpansionCase{"committedOnlyWithTraceStore", 1, false, true, {"P.0->c", "a"}, 1},
                      ExpansionCase{"all", 2, false, false, {"P.0->c", "P.2->e", "P.1->d", "a"}, 3},
                      ExpansionCase{"allButLoopEntry", 2, true, true, {"P.0->c", "P.1->d", "a"}, 2}),
    caseName);

// Every key but the statistics reaches the members.
TEST_F(ExpansionFilterTest, ForwardsEveryKeyButTheStatistics)
{
    std::unique_ptr<ExpansionFilter> filter(makeFilter(0, false));
    visits.keys.clear();
    filter->setProperty(pipeline::statisticsKey, nullptr);
    bool silent = true;
    pipeline::sendProperty(*filter, pipeline::silentKey, &silent);
    EXPECT_EQ(visits.keys, std::vector<const char*>{pipeline::silentKey});
}

// The transition filter, the successor filter and the list are required.
TEST_F(ExpansionFilterTest, InitFailsWithoutARequiredMember)
{
    for (const char* name : {transitionFilterName, successorFilterName, passedWaitingListName}) {
        FilterConfiguration partial = configuration;
        partial.remove(name);
        std::unique_ptr<pipeline::Connectable> filter(makeExpansionFilter(&partial, expansionFilterName));
        try {
            filter->init();
            ADD_FAILURE() << "init succeeded without " << name;
        } catch (const Bug& bug) {
            EXPECT_NE(std::string(bug.what()).find(name), std::string::npos) << bug.what();
        }
    }
}

// A stage that fails during the re-expansion: the stored state goes back to the pool and
// nothing is left in the list for the next put.
TEST_F(ExpansionFilterTest, AFailureGivesTheStoredStateBack)
{
    configuration.set(delayFilterName, [](FilterConfiguration*, const char*) -> pipeline::Connectable* {
        struct Failing : pipeline::AbstractFilter<Successor, Successor>
        {
            bool put(Successor* successor) override
            {
                successor->state->release();
                throw std::runtime_error("delay failed");
            }
        };
        return new Failing();
    });
    std::unique_ptr<ExpansionFilter> filter(makeFilter(1, false));
    fixtures::SuccessorRecorder recorder;
    filter->connect(&recorder);
    SymbolicState* stored = initialState();
    EXPECT_THROW(filter->put(stored), std::runtime_error);
    EXPECT_TRUE(recorder.successors.empty());
    // The returned state is the newest in the pool.
    EXPECT_EQ(system->takeState(), stored);
    stored->release();
}
}  // namespace
