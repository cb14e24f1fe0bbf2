// Tests of the E[], A<> and leads-to checkers on small textual models, run through the model
// checker: verdicts, the witness pair and its traces, and that every state goes back to its pool
// on every path.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "tests/verifier/checker_session.h"
#include "verifier/model_checker.h"
#include "verifier/trace.h"
#include "verifier/verdict.h"

namespace {

using verifiertest::CheckerSession;
using verifiertest::RecordingJob;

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
    void load(const char* text)
    {
        ModelCheckerOptions options;
        options.traceKind = someTrace;
        options.hashBits = 16;
        session.reset();  // the old checker goes before the new one compiles
        session = std::make_unique<CheckerSession>(text, false, options);
    }

    /// Runs the query through the model checker; the pool must hold as many states after the
    /// search as before (none lost, none returned twice).
    Outcome check(const std::string& query)
    {
        System* system = session->checker->getSystem().get();
        primePool(*system);
        const size_t pooled = system->pooledStates();
        Counted<RecordingJob> job = session->run(query);
        EXPECT_EQ(session->checker->getSystem().get(), system) << "the first query compiled again";
        EXPECT_EQ(system->pooledStates(), pooled) << "states lost or returned twice";
        const Outcome found = outcome(*job);
        // E[] holds with a witness; A<> and --> fail with one.
        const bool existential = query.rfind("E[]", 0) == 0;
        EXPECT_EQ(statusLetter(job->status), (found.witness != Witness::none) == existential ? 'T' : 'F');
        return found;
    }

    /// Fills the pool, so that a lost state shows as a smaller pool and not as a new state.
    static void primePool(System& system)
    {
        std::vector<SymbolicState*> states;
        for (int k = 0; k < 64; ++k) states.push_back(system.takeState());
        for (SymbolicState* s : states) s->release();
    }

    static Outcome outcome(const RecordingJob& job)
    {
        Outcome o;
        if (!job.path) return o;
        o.pathLength = job.path->size();
        o.loopLength = job.loop ? job.loop->size() : 0;
        o.witness = o.loopLength == 0 ? Witness::single : Witness::cycle;
        return o;
    }

    std::unique_ptr<CheckerSession> session;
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
    const char* const rounds = "clock x; int n = 0;\n"
                               "process P() { state a { x <= 1 }, b; init a;\n"
                               "  trans a -> a { guard x == 1 && n < 20; assign x = 0, n = n + 1; },\n"
                               "        a -> b { guard x == 1; }; }\nsystem P;";
    for (const char* query : {"P.a --> P.b", "P.a --> (P.b or n == 21)"}) {
        load(rounds);
        EXPECT_EQ(check(query).witness, Witness::none) << query;
    }
}

TEST_F(LoopCheckTest, AFailingUpdateLeavesEveryStateInThePool)
{
    // The update leaves the range of n once n is 2, while the states before are on the stack.
    load("clock x; int[0,2] n = 0;\n"
         "process P() { state a; init a; trans a -> a { assign n = n + 1; }; }\n"
         "system P;");
    System* system = session->checker->getSystem().get();
    primePool(*system);
    const size_t pooled = system->pooledStates();
    Counted<RecordingJob> job;
    session->runFailing("E[] P.a and x <= 3", job);
    EXPECT_EQ(job->status, jobError);
    EXPECT_EQ(system->pooledStates(), pooled);
}

}  // namespace
