// Tests of trace regeneration: candidates per zone and their order, pruning, the choice by the
// property, an unreplayable trace, and the forward links of a chain.
#include "verifier/trace_path.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "compiler/compiled_model_fixture.h"
#include "dbm/constraints.h"
#include "pipeline/delay_filter.h"
#include "pipeline/successor_filter.h"
#include "runtime/edge.h"
#include "runtime/exceptions.h"
#include "runtime/symbolic_state.h"
#include "verifier/component_names.h"
#include "verifier/filter_configuration.h"

namespace {

/// x (clock 1) takes value in some zone of zone.
bool holdsX(const dbm::fed_t& zone, double value)
{
    const double valuation[] = {0.0, value};
    return zone.containsReal(valuation, 2);
}

/// Yields 1 when the state admits x >= bound, and restricts its zone to it (as clock
/// constraints do), so that evaluating on the candidate itself would show.
class AtLeast : public Expression
{
public:
    explicit AtLeast(int32_t bound) : Expression(false, true), bound(bound) {}
    void accept(ExpressionVisitor&) override {}
    Counted<Expression> negate() override { return nullptr; }
    int32_t evaluate(PublicState* state) override
    {
        const dbm::ClockConstraint c{0, 1, dbm::rawWeak(-bound)};
        return state->constrainN(&c, 1) ? 1 : 0;
    }

private:
    int32_t bound;
};

// A starts with x in [0, 10]. Edges 0 and 1 split the successor into three zones (see
// SplittingFilter), which the urgent location U keeps apart and D lets grow.
const char* const splitModel =
    "clock x;\n"
    "process P() { state A { x <= 10 }, U, D, E, F; urgent U; init A;\n"
    "  trans A -> U { }, A -> D { }, U -> E { assign x = 0; }, U -> F { }, A -> A { guard x >= 11; }; }\n"
    "system P;";

/// The lowest of 0, 5 and 9 that x takes in zone, -1 for none.
double lowestX(const dbm::fed_t& zone)
{
    for (double x : {0.0, 5.0, 9.0}) {
        if (holdsX(zone, x)) return x;
    }
    return -1;
}

/// The successor component of the replays: on edges 0 and 1 it first replaces the zone by x in
/// [0, 1], [5, 6] and [9, 10], in this order (as a disjunctive guard would split it), then computes the successor as usual.
class SplittingFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    using pipeline::Generator<Successor>::connect;
    void connect(pipeline::Sink<Successor>* sink) override { successor.connect(sink); }

    bool put(Successor* x) override
    {
        if (x->transition[0]->getNumber() <= 1) {
            dbm::fed_t split(x->state->zone.getDimension());
            for (int32_t low : {0, 5, 9}) {
                dbm::fed_t piece(x->state->zone.getDimension());
                piece.setInit();
                piece.constrain(0, 1, dbm::rawWeak(-low));
                piece.constrain(1, 0, dbm::rawWeak(low + 1));
                split.appendEnd(piece);
            }
            x->state->zone = split;
            splitOrder.clear();
            for (const dbm::dbm_t& zone : x->state->zone) splitOrder.push_back(lowestX(dbm::fed_t(zone)));
        }
        return successor.put(x);
    }

    /// The lowest x of the zones of the last split, in federation order: 0, 5, 9.
    static std::vector<double> splitOrder;

private:
    SuccessorFilter successor;
};

std::vector<double> SplittingFilter::splitOrder;

pipeline::Connectable* makeSplittingFilter(FilterConfiguration*, const char*)
{
    return new SplittingFilter();
}

class TracePathTest : public fixtures::CompiledModelFixture
{
protected:
    void SetUp() override
    {
        CompiledModelFixture::SetUp();
        configuration.set(successorFilterName, makeSplittingFilter);
        configuration.set(delayFilterName, makeDelayFilter);
        ASSERT_NO_FATAL_FAILURE(compile(splitModel));
        system->finalizeProcesses();
        initial = system->makeInitialState();
    }
    void TearDown() override
    {
        candidates.clear();
        if (initial != nullptr) initial->release();
        EdgeTupleTable::clear();  // the interned transitions of the model go with it
        CompiledModelFixture::TearDown();
    }

    /// The interned transition of edge number of P alone.
    EdgeTuple edge(size_t number)
    {
        const Edge* edges[] = {process("P")->getEdges().at(number).get(), nullptr};
        return EdgeTupleTable::intern(edges);
    }

    /// A trace of the given edges of P, in order.
    Counted<Trace> traceOf(std::vector<size_t> numbers)
    {
        auto* trace = new MTSTrace();
        Counted<Trace> handle(trace);
        for (auto n = numbers.rbegin(); n != numbers.rend(); ++n) trace->prepend(edge(*n));
        trace->reset();
        return handle;
    }

    /// The lowest x of each candidate's zone, in list order.
    std::vector<double> candidateLows() const
    {
        std::vector<double> lows;
        for (const Counted<Path>& c : candidates) lows.push_back(lowestX(c->getState()->zone));
        return lows;
    }

    FilterConfiguration configuration;
    SymbolicState* initial = nullptr;
    PathList candidates;
};

TEST_F(TracePathTest, EmptyTraceGivesTheDelayedInitialState)
{
    generateTrace(&configuration, initial, Counted<Trace>(new NullTrace()), candidates);
    ASSERT_EQ(candidates.size(), 1u);
    const Path& first = *candidates.front();
    EXPECT_EQ(first.getParent(), nullptr);
    EXPECT_EQ(first.getTransition(), emptyEdgeTuple);
    EXPECT_EQ(first.getState()->zone.size(), 1u);
    EXPECT_TRUE(holdsX(first.getState()->zone, 10));  // delayed up to the invariant
    EXPECT_FALSE(holdsX(first.getState()->zone, 10.5));
    EXPECT_FALSE(holdsX(initial->zone, 1));  // the initial state itself is not consumed
}

TEST_F(TracePathTest, EveryZoneIsACandidateSecondThirdThenFirst)
{
    generateTrace(&configuration, initial, traceOf({0}), candidates);
    ASSERT_EQ(SplittingFilter::splitOrder, (std::vector<double>{0, 5, 9}));
    EXPECT_EQ(candidateLows(), (std::vector<double>{5, 9, 0}));
    const Path* parent = candidates.front()->getParent();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->getParent(), nullptr);
    for (const Counted<Path>& c : candidates) {
        EXPECT_EQ(c->getParent(), parent);
        EXPECT_EQ(c->getTransition(), edge(0));
        EXPECT_EQ(c->getState()->zone.size(), 1u);
    }
}

/// A trace and what survives the pruning: the lowest x of every remaining candidate and of its
/// parent.
struct PruningCase
{
    const char* name;
    std::vector<size_t> trace;
    std::vector<double> lowest;
    std::vector<double> parentLowest;
};

std::string pruningName(const ::testing::TestParamInfo<PruningCase>& info) { return info.param.name; }
void PrintTo(const PruningCase& c, std::ostream* out) { *out << c.name; }

const PruningCase pruningCases[] = {
    // [0, inf) includes [5, inf) and [9, inf): only the first zone's delayed copy remains.
    {"IncludedZonesGo", {1}, {0}, {-2}},
    // From U: [5, inf) and [9, inf) lie in [0, inf), which came last from the first zone.
    {"SubsetGivesWayToALaterCandidate", {0, 3}, {0}, {0}},
    // From U with x reset: three equal zones; the earliest, from the second zone, stays.
    {"EqualZonesKeepTheEarliest", {0, 2}, {0}, {5}},
};

class PruningTest : public TracePathTest, public ::testing::WithParamInterface<PruningCase>
{};

TEST_P(PruningTest, LeavesOnlyTheLargestZones)
{
    const PruningCase& c = GetParam();
    generateTrace(&configuration, initial, traceOf(c.trace), candidates);
    EXPECT_EQ(candidateLows(), c.lowest);
    std::vector<double> parents;
    for (const Counted<Path>& candidate : candidates) {
        const Path* parent = candidate->getParent();
        if (parent->getParent() == nullptr) {
            parents.push_back(-2);  // the initial candidate
            continue;
        }
        parents.push_back(lowestX(parent->getState()->zone));
    }
    EXPECT_EQ(parents, c.parentLowest);
}

INSTANTIATE_TEST_SUITE_P(Traces, PruningTest, ::testing::ValuesIn(pruningCases), pruningName);

// The guard x >= 11 holds in no candidate: an error result, nothing written, no state kept.
TEST_F(TracePathTest, UnreplayableTraceIsAnErrorNotABug)
{
    std::vector<size_t> pooled;
    for (int attempt = 0; attempt < 2; ++attempt) {
        testing::internal::CaptureStdout();
        try {
            generateTrace(&configuration, initial, traceOf({0, 4}), candidates);
            ADD_FAILURE() << "replayed";
        } catch (const RuntimeException& error) {
            EXPECT_STREQ(error.what(), "Cannot generate the trace");
        } catch (const Bug& bug) {
            ADD_FAILURE() << "Bug: " << bug.what();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(candidates.empty());
        pooled.push_back(system->pooledStates());
    }
    EXPECT_EQ(pooled[0], pooled[1]) << "a failed replay keeps states";
}

TEST_F(TracePathTest, MissingSuccessorComponentIsAnError)
{
    configuration.remove(successorFilterName);
    EXPECT_THROW(makeTracePath(&configuration, initial, traceOf({0}), nullptr), RuntimeException);
}

/// A property and the lowest x of the candidate makeTracePath answers (-1 for none).
struct ChoiceCase
{
    const char* name;
    int32_t atLeast;  // -1 for no property
    double chosen;
};

std::string choiceName(const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; }
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

const ChoiceCase choiceCases[] = {
    {"NoPropertyTakesTheFirst", -1, 5},
    {"FirstThatSatisfies", 9, 9},
    {"RestrictsOnlyAClone", 6, 5},
    {"NoneSatisfies", 11, -1},
};

class ChoiceTest : public TracePathTest, public ::testing::WithParamInterface<ChoiceCase>
{};

TEST_P(ChoiceTest, PicksTheFirstCandidateThatSatisfiesTheProperty)
{
    const ChoiceCase& c = GetParam();
    Counted<Expression> property = c.atLeast < 0 ? nullptr : Counted<Expression>(new AtLeast(c.atLeast));
    Counted<Path> path = makeTracePath(&configuration, initial, traceOf({0}), property);
    if (c.chosen < 0) {
        EXPECT_FALSE(path);
        return;
    }
    ASSERT_TRUE(path);
    EXPECT_TRUE(holdsX(path->getState()->zone, c.chosen));
    EXPECT_TRUE(holdsX(path->getState()->zone, c.chosen + 1));  // evaluated on a clone
    EXPECT_EQ(path->getTransition(), edge(0));
}

INSTANTIATE_TEST_SUITE_P(Properties, ChoiceTest, ::testing::ValuesIn(choiceCases), choiceName);

TEST_F(TracePathTest, LinkForwardWalksTheChainInOrder)
{
    std::vector<Counted<Path>> nodes;
    Counted<Path> parent;
    for (size_t step = 0; step < 4; ++step) {
        SymbolicState* state = initial->clone();
        parent = Counted<Path>(new Path(parent, step == 0 ? emptyEdgeTuple : edge(4), state));
        nodes.push_back(parent);
    }
    Path* first = nodes.back()->linkForward();
    EXPECT_EQ(first, nodes.front().get());
    std::vector<Path*> visited;
    for (Path* node = first; node != nullptr; node = node->getNext()) visited.push_back(node);
    ASSERT_EQ(visited.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(visited[i], nodes[i].get());

    // The chain holds its states: dropping the handles of all but the last node frees nothing.
    const size_t pooled = system->pooledStates();
    nodes.resize(1);
    nodes.clear();
    EXPECT_EQ(system->pooledStates(), pooled);
    parent.reset();
    EXPECT_EQ(system->pooledStates(), pooled + 4);
}

}  // namespace
