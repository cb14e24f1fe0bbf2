// Tests of the robust reachability search, run through the model checker: verdicts on small
// models, traces of enlarged states, the duplicating stage and the replay check.
#include "verifier/robust_reachability.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "lang/core/system.h"
#include "lang/readers/parse_entry_points.h"
#include "runtime/edge_tuple.h"
#include "runtime/symbolic_state.h"
#include "tests/compiler/compiled_model_fixture.h"
#include "tests/verifier/checker_session.h"
#include "tests/verifier/verifier_test_support.h"
#include "verifier/model_checker.h"
#include "verifier/property_builder.h"
#include "verifier/trace.h"
#include "verifier/trace_store.h"
#include "verifier/verdict.h"

namespace {

using verifiertest::CheckerSession;
using verifiertest::RecordingJob;
using Job = RecordingJob;

ModelCheckerOptions robustOptions(int traceKind)
{
    ModelCheckerOptions options;
    options.representation = dbmRepresentation;
    options.hashBits = 16;
    options.traceKind = traceKind;
    return options;
}

/// One model run through the model checker; queries as the server parses them.
class Session : public CheckerSession
{
public:
    Session(const char* text, int traceKind) : CheckerSession(text, false, robustOptions(traceKind)) {}

    /// The expression the checker searches for query.
    Counted<Expression> expression(const std::string& query)
    {
        return checker->makePropertyExpression(job(query).get());
    }
};

// Clocks x and y are never reset, so they stay equal on every run and T (x > y) is
// unreachable. The self-loop on z can be taken for ever from any valuation, whatever x - y is:
// robustly, the loop's states take every difference of x and y, and T is reachable.
const char* const selfLoopModel = "clock x, y, z;\n"
                                  "process P() { state A { z <= 1 }, T; init A;\n"
                                  "  trans A -> A { guard z == 1; assign z = 0; },\n"
                                  "        A -> T { guard x - y > 0; }; }\n"
                                  "system P;";

// The same drift-free pair x, y around a cycle of two locations.
const char* const twoStepCycleModel = "clock x, y, z;\n"
                                      "process P() { state A { z <= 1 }, B { z <= 1 }, T; init A;\n"
                                      "  trans A -> B { guard z == 1; assign z = 0; },\n"
                                      "        B -> A { guard z == 1; assign z = 0; },\n"
                                      "        A -> T { guard x - y > 0; }; }\n"
                                      "system P;";

struct VerdictCase
{
    const char* name;
    const char* model;
    const char* query;
    char verdict;
};

class RobustVerdicts : public ::testing::TestWithParam<VerdictCase>
{};

const VerdictCase verdictCases[] = {
    {"PlainReachabilityMissesTheTarget", selfLoopModel, "E<> P.T", 'F'},
    {"RobustReachabilityFindsTheTarget", selfLoopModel, "E<>* P.T", 'T'},
    {"RobustInvariantIsViolated", selfLoopModel, "A[]* not P.T", 'F'},
    {"InitialStateSatisfies", selfLoopModel, "E<>* P.A", 'T'},
    {"RobustInvariantHolds", selfLoopModel, "A[]* P.A imply z <= 1", 'T'},
    {"UnreachableEvenRobustly", selfLoopModel, "E<>* P.A and z > 1", 'F'},
    {"TwoStepCyclePlainMisses", twoStepCycleModel, "E<> P.T", 'F'},
    {"TwoStepCycleRobustFinds", twoStepCycleModel, "E<>* P.T", 'T'},
};

TEST_P(RobustVerdicts, MatchTheExpectedVerdict)
{
    Session session(GetParam().model, 0);
    EXPECT_EQ(statusLetter(session.run(GetParam().query)->status), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(SmallModels, RobustVerdicts, ::testing::ValuesIn(verdictCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TraceCase
{
    const char* name;
    const char* query;
    bool traced;
};

class RobustTraces : public ::testing::TestWithParam<TraceCase>
{};

// T lies only in the enlarged zones: its trace (the self-loop, then the edge into T) describes
// no run, so the verdict comes without one. A state on a real run keeps its trace.
const TraceCase traceCases[] = {
    {"EnlargedTargetHasNoTrace", "E<>* P.T", false},
    {"ExactTargetKeepsItsTrace", "E<>* P.A and z == 1", true},
};

TEST_P(RobustTraces, OnlyTracesThatReplay)
{
    Session session(selfLoopModel, 1);
    Counted<Job> job = session.run(GetParam().query);
    EXPECT_EQ(statusLetter(job->status), 'T');
    EXPECT_EQ(job->path.get() != nullptr, GetParam().traced);
}

INSTANTIATE_TEST_SUITE_P(SelfLoop, RobustTraces, ::testing::ValuesIn(traceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RobustReplayCheck, AFailedReplayAnswersFalseInsteadOfRaising)
{
    Session session(selfLoopModel, 1);
    Counted<Expression> target = session.expression("E<>* P.T");
    // The one-step trace A -> T from the initial state: its guard x - y > 0 fails at once.
    const Edge* step[] = {session.checker->getSystem()->getProcesses()[0]->getEdges()[1].get(), nullptr};
    Counted<MemoryTraceStore> store(new MemoryTraceStore());
    const int32_t root = store->append(emptyEdgeTuple, -1);
    const Counted<Trace> trace = store->getTrace(store->append(EdgeTupleTable::intern(step), root));
    SymbolicState* initial = session.checker->getSystem()->makeInitialState();
    bool replays = true;
    EXPECT_NO_THROW(replays =
                        traceReplays(&session.checker->getFilterConfiguration(), initial, trace, target));
    EXPECT_FALSE(replays);
    // The empty trace replays, but its end does not satisfy the target.
    EXPECT_FALSE(
        traceReplays(&session.checker->getFilterConfiguration(), initial, store->getTrace(root), target));
    EXPECT_TRUE(traceReplays(&session.checker->getFilterConfiguration(), initial, store->getTrace(root),
                             session.expression("E<>* P.A")));
    initial->release();
}

TEST(StateDuplicator, HandsOnACopyAndKeepsTheOriginal)
{
    verifiertest::SmallSystem small;
    StateDuplicator duplicator;
    verifiertest::AnsweringSink<Successor> sink;
    duplicator.connect(&sink);
    Successor original;
    original.state = small.state(0, 5);
    for (bool answer : {true, false}) {
        sink.answer = answer;
        EXPECT_EQ(duplicator.put(&original), answer);
    }
    ASSERT_EQ(sink.kept.size(), 1u);
    EXPECT_NE(sink.kept[0], original.state);
    EXPECT_EQ(small.dist->getValue(sink.kept[0]), 5);
    EXPECT_EQ(small.dist->getValue(original.state), 5);
    original.state->release();
}

}  // namespace
