// Tests of the copy filters, the canonize filter and the successor-to-state filter.
#include "pipeline/canonize_zone_filter.h"
#include "pipeline/lazy_copy_filter.h"
#include "pipeline/successor_to_state_filter.h"

#include "successor_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
using fixtures::SuccessorRecorder;

// One process whose initial location a has three unsynchronised edges.
const char* const threeEdges = "process P() { state a, b, c, d; init a; "
                               "trans a -> b {}, a -> c {}, a -> d {}; }\nsystem P;";

struct CopyCase
{
    std::string name;
    bool reducing;
    int transitions;  // enabled transitions of the batch, taken from the three edges in order
};

std::string caseName(const ::testing::TestParamInfo<CopyCase>& info) { return info.param.name; }

class CopyFilterBatch : public fixtures::SuccessorFixture, public ::testing::WithParamInterface<CopyCase>
{
protected:
    void SetUp() override
    {
        fixtures::SuccessorFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(compile(threeEdges));
        system->finalizeProcesses();
        filter.reset(GetParam().reducing ? makeReducingLazyCopyFilter(nullptr, nullptr)
                                         : makeLazyCopyFilter(nullptr, nullptr));
        copy = dynamic_cast<pipeline::Filter<Successor, Successor>*>(filter.get());
        ASSERT_NE(copy, nullptr);
        copy->connect(&recorder);
    }

    // Interned transitions live until the table is cleared, as the model checker clears it.
    void TearDown() override
    {
        EdgeTupleTable::clear();
        fixtures::SuccessorFixture::TearDown();
    }

    // Puts the batch of source as the transition filter does: every transition in one
    // reused buffer, each with a condition the copy filter must drop, then the end marker.
    void putBatch(SymbolicState* source, int transitions)
    {
        const std::vector<Counted<Edge>>& edges = process("P")->getEdges();
        const Edge* buffer[2] = {nullptr, nullptr};
        for (int k = 0; k < transitions; ++k) {
            buffer[0] = edges[static_cast<size_t>(k)].get();
            Successor successor;
            successor.state = source;
            successor.transition = buffer;
            successor.condition = compiler->makeConstant(1);
            EXPECT_TRUE(copy->put(&successor));
        }
        buffer[0] = nullptr;
        Successor marker;
        marker.state = source;
        marker.transition = buffer;
        EXPECT_TRUE(copy->put(&marker));
    }

    std::unique_ptr<pipeline::Connectable> filter;
    pipeline::Filter<Successor, Successor>* copy = nullptr;
    SuccessorRecorder recorder;
};

// Every transition leaves once, in arrival order and without condition; all but the
// last on a copy of the source, the last on the source itself. A second batch shows that
// nothing is held back from the first.
TEST_P(CopyFilterBatch, GivesEveryTransitionItsOwnState)
{
    const int n = GetParam().transitions;
    std::vector<std::string> expected;
    for (int k = 0; k < n; ++k) expected.push_back("P." + std::to_string(k));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("batch " + std::to_string(round + 1));
        SymbolicState* source = initialState();
        source->storeFlag = 1;
        source->traceId = 7;
        putBatch(source, n);

        ASSERT_EQ(recorder.transitions(), expected);
        std::set<SymbolicState*> states;
        for (int k = 0; k < n; ++k) {
            const fixtures::RecordedSuccessor& s = recorder.successors[static_cast<size_t>(k)];
            states.insert(s.state);
            EXPECT_FALSE(s.condition);
            EXPECT_TRUE(s.state->equalDiscrete(*source));
            EXPECT_EQ(s.state->storeFlag, 1);
            EXPECT_EQ(s.state->traceId, 7);
        }
        EXPECT_EQ(static_cast<int>(states.size()), n) << "one state per transition";
        if (n > 0) {
            EXPECT_EQ(recorder.successors.back().state, source);
        }
        recorder.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Batches, CopyFilterBatch,
                         ::testing::Values(CopyCase{"one", false, 1}, CopyCase{"three", false, 3},
                                           CopyCase{"reducingOne", true, 1},
                                           CopyCase{"reducingThree", true, 3}),
                         caseName);

// A sink that keeps the transitions it is given: their addresses, and copies of their edges
// taken during the put.
class TupleSink : public pipeline::Sink<Successor>
{
public:
    bool put(Successor* successor) override
    {
        tuples.push_back(successor->transition);
        const EdgeTuple t = successor->transition;
        edges.emplace_back(t, t + nullTerminatedLength(t));
        successor->state->release();
        return false;
    }
    std::vector<EdgeTuple> tuples;
    std::vector<std::vector<const Edge*>> edges;
};

class CopyFilter : public fixtures::SuccessorFixture
{
protected:
    void SetUp() override
    {
        fixtures::SuccessorFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(compile(threeEdges));
        system->finalizeProcesses();
    }

    // Interned transitions live until the table is cleared, as the model checker clears it.
    void TearDown() override
    {
        EdgeTupleTable::clear();
        fixtures::SuccessorFixture::TearDown();
    }
};

// Without an enabled transition only the end marker arrives: nothing is forwarded and the
// source goes back to the pool.
TEST_F(CopyFilter, GivesBackTheStateOfABatchWithoutTransitions)
{
    for (bool reducing : {false, true}) {
        SCOPED_TRACE(reducing ? "reducing" : "plain");
        std::unique_ptr<pipeline::Connectable> owner(reducing ? makeReducingLazyCopyFilter(nullptr, nullptr)
                                                              : makeLazyCopyFilter(nullptr, nullptr));
        auto* copy = dynamic_cast<LazyCopyFilter*>(owner.get());
        SuccessorRecorder recorder;
        copy->connect(&recorder);
        SymbolicState* source = initialState();
        const size_t pooled = system->pooledStates();
        Successor marker;
        marker.state = source;
        EXPECT_TRUE(copy->put(&marker));
        EXPECT_TRUE(recorder.successors.empty());
        EXPECT_EQ(system->pooledStates(), pooled + 1);
    }
}

// The forwarded transitions are the filter's own copies, not the sender's buffer that it reuses,
// and none is interned: a stage that keeps one interns it, so that the tuples of a batch are not
// all kept (a broadcast to 32,767 receivers made 256 KB a transition). The answer of the next
// stage does not change the copy filter's.
TEST_F(CopyFilter, ForwardsItsOwnCopiesOfTheTransitionsAndAnswersTrue)
{
    LazyCopyFilter copy;
    TupleSink sink;
    copy.connect(&sink);
    SymbolicState* source = initialState();
    const std::vector<Counted<Edge>>& edges = process("P")->getEdges();
    const Edge* buffer[2] = {nullptr, nullptr};
    for (const Counted<Edge>& edge : edges) {
        buffer[0] = edge.get();
        Successor successor{source, buffer, nullptr};
        EXPECT_TRUE(copy.put(&successor));
    }
    buffer[0] = nullptr;
    Successor marker{source, buffer, nullptr};
    EXPECT_TRUE(copy.put(&marker));

    ASSERT_EQ(sink.tuples.size(), edges.size());
    EXPECT_EQ(EdgeTupleTable::size(), 0u) << "nothing interned";
    for (size_t k = 0; k < edges.size(); ++k) {
        EXPECT_EQ(sink.edges[k], (std::vector<const Edge*>{edges[k].get(), nullptr})) << "transition " << k;
        EXPECT_NE(sink.tuples[k], static_cast<EdgeTuple>(buffer));
    }
}

// The canonize filter forwards the successor itself and answers the next stage's answer.
TEST_F(CopyFilter, CanonizeFilterForwardsUnchanged)
{
    for (bool answer : {true, false}) {
        std::unique_ptr<pipeline::Connectable> owner(makeCanonizeZoneFilter(nullptr, nullptr));
        auto* canonize = dynamic_cast<pipeline::Filter<Successor, Successor>*>(owner.get());
        ASSERT_NE(canonize, nullptr);
        SuccessorRecorder recorder;
        recorder.answer = answer;
        canonize->connect(&recorder);
        const Edge* tuple[2] = {process("P")->getEdges()[1].get(), nullptr};
        const EdgeTuple interned = EdgeTupleTable::intern(tuple);
        Successor successor{initialState(), interned, compiler->makeConstant(1)};
        EXPECT_EQ(canonize->put(&successor), answer);
        ASSERT_EQ(recorder.transitions(), std::vector<std::string>{"P.1"});
        EXPECT_EQ(recorder.successors[0].state, successor.state);
        EXPECT_EQ(recorder.successors[0].condition, successor.condition);
    }
}

// A sink of states that keeps them and answers a fixed answer.
class StateSink : public pipeline::Sink<SymbolicState>
{
public:
    ~StateSink() override
    {
        for (SymbolicState* s : states) s->release();
    }
    bool put(SymbolicState* state) override
    {
        states.push_back(state);
        return answer;
    }
    std::vector<SymbolicState*> states;
    bool answer = true;
};

// The state alone goes on; the transition stays with the caller's successor.
TEST_F(CopyFilter, SuccessorToStateFilterPassesTheStateAndTheAnswer)
{
    for (bool answer : {true, false}) {
        std::unique_ptr<SuccessorToSymbolicStateFilter> filter(newSuccessorToSymbolicStateFilter());
        StateSink sink;
        sink.answer = answer;
        filter->connect(&sink);
        Successor successor{initialState(), emptyEdgeTuple, nullptr};
        EXPECT_EQ(filter->put(&successor), answer);
        ASSERT_EQ(sink.states.size(), 1u);
        EXPECT_EQ(sink.states[0], successor.state);
        EXPECT_EQ(successor.transition, emptyEdgeTuple);
    }
}
}  // namespace
