// Tests of the robust reachability search: verdicts on small models, traces of enlarged states,
// the duplicating stage and the replay check.
#include "verifier/robust_reachability.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "lang/core/system.h"
#include "lang/readers/parse_entry_points.h"
#include "runtime/edge_tuple.h"
#include "runtime/symbolic_state.h"
#include "tests/compiler/compiled_model_fixture.h"
#include "tests/verifier/verifier_test_support.h"
#include "verifier/model_checker.h"
#include "verifier/property_builder.h"
#include "verifier/trace.h"
#include "verifier/trace_store.h"

namespace {

/// A model checker whose robust queries run the robust search the way the model checker's own
/// check does: the set-up's properties, a StopSink, the replay check of the trace.
class RobustModelChecker : public ModelChecker
{
public:
    using ModelChecker::ModelChecker;

    CheckResult check(const Counted<Expression>& e, int type) override
    {
        if (type != robustInvariantProperty && type != robustReachabilityProperty)
            return ModelChecker::check(e, type);
        const RobustVerdict verdict =
            searchRobustly(getFilterConfiguration(), *getSystem(), getTraceStore(), job, e, nullptr,
                           [this](pipeline::Connectable* top) { sendProperties(top); });
        CheckResult result;
        result.found = verdict.found;
        result.traceFrom = verdict.traceFrom;
        return result;
    }

    AbstractJob* job = nullptr;
};

/// A job that records the status and the traces.
class Job : public verifiertest::TestJob
{
public:
    Job(int type, VELK::expression_t property) : type(type), property(std::move(property)) {}
    int getType() override { return type; }
    VELK::expression_t getProperty() override { return property; }

    int type;
    VELK::expression_t property;
};

char letterOf(int status)
{
    static const char letters[] = "??TFMEN";
    return status >= 0 && status <= jobMayViolate ? letters[status] : '?';
}

/// One model with a robust-capable checker; queries as the server parses them.
class Session
{
public:
    Session(const char* text, int traceKind)
    {
        ChannelTable::clear();
        if (!VELK::parseTextSystem(text, &model, true) || model.hasErrors())
            throw std::runtime_error(fixtures::errorsOf(model));
        ModelCheckerOptions options;
        options.representation = 0;
        options.hashBits = 16;
        options.traceKind = traceKind;
        checker = new RobustModelChecker(&model, options);
    }
    ~Session() { ChannelTable::clear(); }

    Counted<Job> job(const std::string& query)
    {
        Counted<PropertyBuilder> builder(checker->newPropertyBuilder());
        if (builder->parse(query.c_str(), false) != 0 || model.hasErrors() ||
            builder->getProperties().empty())
            throw std::runtime_error(fixtures::errorsOf(model));
        const PropertyRecord& property = builder->getProperties().front();
        return Counted<Job>(new Job(property.type, property.expression));
    }

    Counted<Job> run(const std::string& query)
    {
        Counted<Job> result = job(query);
        checker->job = result.get();
        checker->run(result.get());
        return result;
    }

    /// The expression the checker searches for query.
    Counted<Expression> expression(const std::string& query)
    {
        return checker->makePropertyExpression(job(query).get());
    }

    VELK::TimedAutomataSystem model;
    Counted<RobustModelChecker> checker;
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
    EXPECT_EQ(letterOf(session.run(GetParam().query)->status), GetParam().verdict);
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
    EXPECT_EQ(letterOf(job->status), 'T');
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
