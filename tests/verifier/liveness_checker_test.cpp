// Tests of the E[], A<> and leads-to checkers on small textual models: verdicts, the witness
// pair and its traces, and that every state goes back to its pool on every path.
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "lang/core/system.h"
#include "lang/readers/parse_entry_points.h"
#include "pipeline/property_keys.h"
#include "runtime/channel_table.h"
#include "runtime/extrapolation_info.h"
#include "runtime/symbolic_state.h"
#include "storage/statistics.h"
#include "verifier/abstract_job.h"
#include "verifier/component_names.h"
#include "verifier/leads_to_checker.h"
#include "verifier/liveness_checker.h"
#include "verifier/model_checker.h"
#include "verifier/property_builder.h"
#include "verifier/result_sinks.h"
#include "verifier/trace.h"
#include "verifier/trace_store.h"

namespace {

using pipeline::sendProperty;

/// What the model checker does with a liveness or leads-to checker: properties, one search
/// from initial (owned by the checker from the call on), and the pair its sink received.
CheckResult runLoopCheck(pipeline::Filter<Successor, std::pair<int, int>>& checker, ModelChecker& owner,
                         AbstractJob* job, SymbolicState* initial, const Counted<Expression>& e)
{
    TraceStopSink sink(&checker);
    Successor start;
    start.state = initial;
    try {
        if (storage::DefaultStatisticsCollector* statistics = job->getStatistics()) {
            sendProperty(checker, pipeline::statisticsKey,
                         static_cast<storage::StatisticsCollector*>(statistics));
        }
        owner.sendProperties(&checker);
        checker.connect(&sink);
        sendProperty(checker, pipeline::jobKey, job);
        sendProperty(checker, pipeline::expressionKey, e.get());
        checker.init();
    } catch (...) {
        initial->release();
        throw;
    }
    checker.put(&start);
    checker.finish();
    CheckResult result;
    result.found = sink.isFound();
    result.traceFrom = sink.getFrom();
    result.traceTo = sink.getTo();
    return result;
}

class LoopJob : public AbstractJob
{
public:
    LoopJob(int type, VELK::expression_t property) : type(type), property(std::move(property)) {}
    void setTraces(const Counted<Trace>&, const Counted<Trace>&) override {}
    void setStatus(int) override {}
    int getType() override { return type; }
    VELK::expression_t getProperty() override { return property; }
    storage::DefaultStatisticsCollector* getStatistics() override { return nullptr; }
    void tick() override {}
    [[noreturn]] void error(const char* message) override { throw std::runtime_error(message); }

private:
    int type;
    VELK::expression_t property;
};

enum class Witness
{
    none,    ///< no pair: E[] fails, A<> and --> hold
    single,  ///< an (i, i) pair: a deadlocked or time-divergent state
    cycle,   ///< a (path end, loop end) pair with a non-empty loop
};

/// What a check found, with the lengths of the path to the loop start and of the loop.
struct Outcome
{
    Witness witness = Witness::none;
    int pathLength = -1;
    int loopLength = -1;
};

class LoopCheckTest : public ::testing::Test
{
protected:
    void SetUp() override { ChannelTable::clear(); }
    void TearDown() override
    {
        checker.reset();
        ChannelTable::clear();
    }

    void load(const char* text)
    {
        ASSERT_TRUE(VELK::parseTextSystem(text, &model, true));
        ModelCheckerOptions options;
        options.traceKind = 1;
        checker = new ModelChecker(&model, options);
        ASSERT_FALSE(model.hasErrors());
    }

    /// Runs the query as the model checker would; the pool must hold as many states after the
    /// search as before (none lost, none returned twice).
    Outcome check(const std::string& query)
    {
        Counted<PropertyBuilder> builder(checker->newPropertyBuilder());
        EXPECT_EQ(builder->parse(query.c_str(), false), 0);
        EXPECT_FALSE(model.hasErrors());
        if (builder->getProperties().empty()) return {};
        const PropertyRecord& property = builder->getProperties().front();
        Counted<LoopJob> job(new LoopJob(property.type, property.expression));
        ExtrapolationInfo info;
        checker->makePropertyExpression(job.get())->accept(info);
        checker->setup(info, false, false);
        const Counted<Expression> e = checker->makePropertyExpression(job.get());

        System& system = *checker->getSystem();
        primePool(system);
        const size_t pooled = system.pooledStates();
        CheckResult result = search(property.type, job.get(), e);
        EXPECT_EQ(system.pooledStates(), pooled) << "states lost or returned twice";
        return outcome(result);
    }

    CheckResult search(int type, AbstractJob* job, const Counted<Expression>& e)
    {
        System& system = *checker->getSystem();
        SymbolicState* initial = system.makeInitialState();
        initial->traceId = checker->getTraceStore()->append(nullptr, -1);
        FilterConfiguration& configuration = checker->getFilterConfiguration();
        if (type != leadsToProperty) {
            std::unique_ptr<LivenessChecker> liveness(makeLivenessChecker(&configuration));
            return runLoopCheck(*liveness, *checker, job, initial, e);
        }
        std::unique_ptr<pipeline::Filter<Successor, Successor>> reachability(
            configuration.createFilter(nullptr, reachabilityFilterName));
        checker->sendProperties(reachability.get());
        bool drift = false;
        sendProperty(*reachability, pipeline::maniDriftKey, &drift);
        std::unique_ptr<LeadsToChecker> leadsTo(makeLeadsToChecker(reachability.get(), &configuration));
        return runLoopCheck(*leadsTo, *checker, job, initial, e);
    }

    /// Fills the pool, so that a lost state shows as a smaller pool and not as a new state.
    static void primePool(System& system)
    {
        std::vector<SymbolicState*> states;
        for (int k = 0; k < 64; ++k) states.push_back(system.takeState());
        for (SymbolicState* s : states) s->release();
    }

    Outcome outcome(const CheckResult& result)
    {
        Outcome o;
        if (!result.found) return o;
        o.witness = result.traceFrom == result.traceTo ? Witness::single : Witness::cycle;
        TraceStore* store = checker->getTraceStore();
        o.pathLength = store->getTrace(result.traceFrom)->size();
        o.loopLength = store->createTrace(result.traceFrom, result.traceTo)->size();
        return o;
    }

    VELK::TimedAutomataSystem model;
    Counted<ModelChecker> checker;
};

// a loops on itself once x reaches 1 and must leave by x = 2; b is a dead end without bound.
const char* const resetLoop =
    "clock x; process P() { state a { x <= 2 }, b; init a;\n"
    "  trans a -> a { guard x >= 1; assign x = 0; }, a -> b { guard x >= 1; }; }\nsystem P;";
// b stops time at x = 5 and has no way out.
const char* const timeLock = "clock x; process P() { state a { x <= 2 }, b { x <= 5 }; init a;\n"
                             "  trans a -> b { guard x >= 1; }; }\nsystem P;";
// Time passes for ever in a; its loop is always enabled.
const char* const idleLoop = "clock x; process P() { state a; init a; trans a -> a { }; }\nsystem P;";
// The same loop in an urgent location: time cannot pass, so only the cycle is a witness.
const char* const urgentLoop =
    "clock x; process P() { state a; urgent a; init a; trans a -> a { }; }\nsystem P;";
// A loop that needs x >= 1 and keeps x, inside x <= 5.
const char* const zenoLoop =
    "clock x; process P() { state a { x <= 5 }; init a; trans a -> a { guard x >= 1; }; }\nsystem P;";
// A location without edges and bounds.
const char* const idle = "clock x; process P() { state a; init a; }\nsystem P;";
// a is left at will; b and c alternate for ever, each within 2 time units.
const char* const alternation = "clock x; process P() { state a, b { x <= 2 }, c { x <= 2 }; init a;\n"
                                "  trans a -> b { assign x = 0; }, b -> c { guard x >= 1; assign x = 0; },\n"
                                "        c -> b { guard x >= 1; assign x = 0; }; }\nsystem P;";

struct LoopCase
{
    const char* name;
    const char* model;
    const char* query;
    Witness witness;
    int pathLength;  ///< for a cycle witness (the start of the loop), else ignored
    int loopLength;  ///< for a cycle witness, else ignored
};

void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name << ": " << c.query; }

const LoopCase loopCases[] = {
    {"ResetLoopIsACycle", resetLoop, "E[] P.a", Witness::cycle, 0, 1},
    {"EventuallyFailsOnTheCycleAvoidingB", resetLoop, "A<> P.b", Witness::cycle, 0, 1},
    {"InitialStateOutsideThePredicate", resetLoop, "E[] P.b", Witness::none, 0, 0},
    // The successor x in [1, 5] meets but does not cover the initial x in [0, 5]: the loop
    // start is still the initial state, found by stepping back around the loop.
    {"CycleIntoPartOfTheStackState", zenoLoop, "E[] P.a", Witness::cycle, 0, 1},
    {"TimeLockIsADeadlock", timeLock, "E[] P.a or P.b", Witness::single, 0, 0},
    {"InvariantForcesTheWayOut", timeLock, "A<> P.b", Witness::none, 0, 0},
    {"UnboundedDelayDiverges", idleLoop, "E[] P.a", Witness::single, 0, 0},
    {"EventuallyHoldsFromTheStart", idleLoop, "A<> P.a", Witness::none, 0, 0},
    {"UrgentLocationNeverDiverges", urgentLoop, "E[] P.a", Witness::cycle, 0, 1},
    // From x = 0 time must pass 1 < x < 2 to reach x >= 2: the predicate cannot hold for ever.
    {"NonConvexPredicateWithAGap", idle, "E[] (x <= 1 or x >= 2)", Witness::none, 0, 0},
    {"NonConvexPredicateWithoutAGap", idle, "E[] (x <= 1 or x >= 1)", Witness::single, 0, 0},
    {"LeadsToHoldsWhenTheInvariantForcesQ", alternation, "P.b --> P.c", Witness::none, 0, 0},
    {"LeadsToCounterExampleIsTheAlternation", alternation, "P.b --> P.a", Witness::cycle, 1, 2},
    {"LeadsToCounterExampleByWaitingInA", alternation, "P.a --> P.b", Witness::single, 0, 0},
    {"LeadsToFromAnUnreachablePredicate", alternation, "(P.a and P.b) --> P.c", Witness::none, 0, 0},
};

class LoopVerdictTest : public LoopCheckTest, public ::testing::WithParamInterface<LoopCase>
{};

TEST_P(LoopVerdictTest, FindsTheExpectedWitness)
{
    const LoopCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(load(c.model));
    const Outcome o = check(c.query);
    EXPECT_EQ(o.witness, c.witness);
    if (c.witness == Witness::cycle) {
        EXPECT_EQ(o.pathLength, c.pathLength);
        EXPECT_EQ(o.loopLength, c.loopLength);
    } else if (c.witness == Witness::single) {
        EXPECT_EQ(o.loopLength, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, LoopVerdictTest, ::testing::ValuesIn(loopCases),
                         [](const ::testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

TEST_F(LoopCheckTest, EveryLivenessSearchOfALeadsToCheckReturnsItsStates)
{
    // Many p-states, each searched without a witness: the inner passed list and stacks must give
    // every state back between searches.
    ASSERT_NO_FATAL_FAILURE(load("clock x; int n = 0;\n"
                                 "process P() { state a { x <= 1 }, b; init a;\n"
                                 "  trans a -> a { guard x == 1 && n < 20; assign x = 0, n = n + 1; },\n"
                                 "        a -> b { guard x == 1; }; }\nsystem P;"));
    EXPECT_EQ(check("P.a --> P.b").witness, Witness::none);
    EXPECT_EQ(check("P.a --> (P.b or n == 21)").witness, Witness::none);
}

TEST_F(LoopCheckTest, AFailingUpdateLeavesEveryStateInThePool)
{
    // The update leaves the range of n once n is 2, while the states before are on the stack.
    ASSERT_NO_FATAL_FAILURE(load("clock x; int[0,2] n = 0;\n"
                                 "process P() { state a; init a; trans a -> a { assign n = n + 1; }; }\n"
                                 "system P;"));
    Counted<PropertyBuilder> builder(checker->newPropertyBuilder());
    ASSERT_EQ(builder->parse("E[] P.a and x <= 3", false), 0);
    const PropertyRecord& property = builder->getProperties().front();
    Counted<LoopJob> job(new LoopJob(property.type, property.expression));
    ExtrapolationInfo info;
    checker->makePropertyExpression(job.get())->accept(info);
    checker->setup(info, false, false);
    const Counted<Expression> e = checker->makePropertyExpression(job.get());
    System& system = *checker->getSystem();
    primePool(system);
    const size_t pooled = system.pooledStates();
    EXPECT_ANY_THROW(search(property.type, job.get(), e));
    EXPECT_EQ(system.pooledStates(), pooled);
}

}
