// Tests of the model checker on small models: verdicts across representations and search
// orders, traces that replay, reuse of a set-up, recovery after a failed search, and refusals.
#include "verifier/model_checker.h"

#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "compiler/compiled_model_fixture.h"
#include "lang/core/system.h"
#include "lang/readers/parse_entry_points.h"
#include "runtime/symbolic_state.h"
#include "tests/verifier/checker_session.h"
#include "verifier/abstract_job.h"
#include "verifier/cost_functions.h"
#include "verifier/property_builder.h"
#include "verifier/trace.h"
#include "verifier/trace_path.h"
#include "verifier/verdict.h"

namespace {

using verifiertest::JobRefused;
using verifiertest::RecordingJob;

ModelCheckerOptions exactOptions()
{
    ModelCheckerOptions options;
    options.representation = 0;
    options.hashBits = 16;
    return options;
}

/// A model of tests/models/verdicts with one checker on it.
class Session : public verifiertest::CheckerSession
{
public:
    Session(const std::string& file, const ModelCheckerOptions& options)
        : CheckerSession(fixtures::modelText("verdicts/" + file), false, options, file)
    {}
};

// ---------------------------------------------------------------------------------------------
// The verdict table.

/// A query on a model and whether it holds; stopwatch models give approximate witnesses.
struct VerdictRow
{
    const char* name;
    const char* model;
    const char* query;
    bool holds;
    bool stopwatch = false;
};

/// Shown by name when gtest prints a parameter.
void PrintTo(const VerdictRow& row, std::ostream* out) { *out << row.name; }

const VerdictRow verdictRows[] = {
    {"MutexHolds", "mutex_holds.txt", "A[] not (P1.cs and P2.cs)", true},
    {"MutexHoldsNeverBothInCs", "mutex_holds.txt", "E<> P1.cs and P2.cs", false},
    {"MutexHoldsOneReachesCs", "mutex_holds.txt", "E<> P2.cs", true},
    {"MutexHoldsNoDeadlock", "mutex_holds.txt", "A[] not deadlock", true},
    {"MutexHoldsDeadlockUnreachable", "mutex_holds.txt", "E<> deadlock", false},
    {"MutexHoldsDriftReachesCs", "mutex_holds.txt", "E<>+ P1.cs", true},
    {"MutexFails", "mutex_fails.txt", "A[] not (P1.cs and P2.cs)", false},
    {"MutexFailsBothInCs", "mutex_fails.txt", "E<> P1.cs and P2.cs", true},
    {"MutexFailsUnderDrift", "mutex_fails.txt", "A[]+ not (P1.cs and P2.cs)", false},
    {"MutexFailsBothInCsUnderDrift", "mutex_fails.txt", "E<>+ P1.cs and P2.cs", true},
    {"ConstantTrueInvariant", "deadlock.txt", "A[] true", true},
    {"ConstantFalseUnreachable", "deadlock.txt", "E<> false", false},
    {"DeadlockReached", "deadlock.txt", "E<> deadlock", true},
    {"DeadlockViolatesInvariant", "deadlock.txt", "A[] not deadlock", false},
    {"DeadlockInvariantBoundsClock", "deadlock.txt", "A[] P.A imply P.x <= 3", true},
    {"DeadlockEarlyExitUnreachable", "deadlock.txt", "E<> P.B and P.x < 2", false},
    {"DeadlockUnderDrift", "deadlock.txt", "A[]+ not deadlock", false},
    {"CommittedHidesValue", "committed_urgent.txt", "E<> Q.T", false},
    {"CommittedHidesValueInvariant", "committed_urgent.txt", "A[] not Q.T", true},
    {"CommittedHidesValueUnderDrift", "committed_urgent.txt", "A[]+ not Q.T", true},
    {"UrgentAllowsNoDelay", "committed_urgent.txt", "E<> U.E", false},
    {"UrgentKeepsClockZero", "committed_urgent.txt", "A[] U.B imply U.y == 0", true},
    {"UrgentBothDone", "committed_urgent.txt", "E<> P.D and U.B", true},
    {"UrgentStuckIsDeadlock", "committed_urgent.txt", "E<> deadlock", true},
    {"BroadcastReceiversMoveTogether", "broadcast.txt", "E<> R1.B and not R2.B", false},
    {"BroadcastAllMove", "broadcast.txt", "E<> S.B and R1.B and R2.B", true},
    {"BroadcastSenderImpliesReceivers", "broadcast.txt", "A[] S.B imply (R1.B and R2.B)", true},
    {"BroadcastEndsInDeadlock", "broadcast.txt", "A[] not deadlock", false},
    {"BroadcastReceiversTogetherUnderDrift", "broadcast.txt", "E<>+ R1.B and not R2.B", false},
    {"PriorityBlocksLower", "priorities.txt", "E<> S.B", false},
    {"PriorityTakesHigher", "priorities.txt", "E<> S.C", true},
    {"PriorityBlocksLowerInvariant", "priorities.txt", "A[] not S.B", true},
    {"PriorityBlocksLowerUnderDrift", "priorities.txt", "A[]+ not S.B", true},
    {"StopwatchReached", "stopwatch.txt", "E<> P.B", true, true},
    {"StopwatchReachedViolates", "stopwatch.txt", "A[] not P.B", false, true},
    {"StopwatchKeepsStoppedClock", "stopwatch.txt", "E<> P.B and y > 0", false, true},
    {"StopwatchStoppedClockInvariant", "stopwatch.txt", "A[] P.B imply y == 0", true, true},
};

// The loop and robust checkers search depth first whatever the order, and give no optimal trace:
// they run with the search cases without a criterion.
const VerdictRow loopAndRobustRows[] = {
    // Loops: E[], A<> and -->.
    {"MutexIdleForEver", "mutex_holds.txt", "E[] not P1.cs", true},
    {"MutexNeverEntersCs", "mutex_holds.txt", "A<> P1.cs", false},
    {"MutexRequestNeedNotBeServed", "mutex_holds.txt", "P1.req --> P1.cs", false},
    {"DeadlockInvariantForcesB", "deadlock.txt", "A<> P.B", true},
    {"DeadlockCannotStayInA", "deadlock.txt", "E[] P.A", false},
    {"DeadlockALeadsToB", "deadlock.txt", "P.A --> P.B", true},
    {"DeadlockStaysInB", "deadlock.txt", "E[] P.A or P.B", true},
    // Robust searches: A[]* and E<>*.
    {"MutexRobustlyReachesCs", "mutex_holds.txt", "E<>* P1.cs", true},
    {"MutexRobustIdInRange", "mutex_holds.txt", "A[]* id <= 2", true},
    {"MutexFailsRobustly", "mutex_fails.txt", "A[]* not (P1.cs and P2.cs)", false},
    {"MutexFailsBothInCsRobustly", "mutex_fails.txt", "E<>* P1.cs and P2.cs", true},
};

/// A search order with the trace options it runs with.
struct SearchCase
{
    const char* name;
    int order;
    int traceKind;
    int criterion;
};

/// Shown by name when gtest prints a parameter.
void PrintTo(const SearchCase& row, std::ostream* out) { *out << row.name; }

const SearchCase searchCases[] = {
    {"BreadthFirst", 0, 0, 0},
    {"DepthFirst", 1, 0, 0},
    {"RandomDepthFirst", 2, 0, 0},
    {"BreadthFirstSomeTrace", 0, 1, 0},
    {"DepthFirstSomeTrace", 1, 1, 0},
    {"RandomDepthFirstSomeTrace", 2, 1, 0},
    {"BreadthFirstShortest", 0, 2, 3},
    {"DepthFirstFastest", 1, 2, 1},
    {"SmallestCostFirstShortest", 3, 2, 3},
    {"CheapestSuccessorFirstShortest", 4, 2, 3},
    {"SmallestCostFirstFastest", 3, 2, 1},
};

const SearchCase plainSearchCases[] = {
    {"BreadthFirst", 0, 0, 0},        {"DepthFirst", 1, 0, 0},
    {"RandomDepthFirst", 2, 0, 0},    {"BreadthFirstSomeTrace", 0, 1, 0},
    {"DepthFirstSomeTrace", 1, 1, 0}, {"RandomDepthFirstSomeTrace", 2, 1, 0},
};

/// Whether the query's checker searches for a counter-example: A[], A<>, -->, A[]* and A[]+.
bool searchesCounterExample(const VerdictRow& row)
{
    const std::string query = row.query;
    return query[0] == 'A' || query.find("-->") != std::string::npos;
}

bool isLeadsTo(const VerdictRow& row) { return std::string(row.query).find("-->") != std::string::npos; }

/// Whether the search finds its goal: a witness of E<> or E[], a counter-example of A[] or A<>.
bool goalFound(const VerdictRow& row) { return searchesCounterExample(row) ? !row.holds : row.holds; }

/// The verdict letter under a representation. A goal found by the convex hull or through a
/// stopwatch is only possibly real ("M" for E<>, "N" for A[]); no goal under bit-state hashing
/// may mean the search missed it ("N" for E<>, "M" for A[]).
char expectedLetter(const VerdictRow& row, int representation)
{
    const bool reversed = searchesCounterExample(row);
    if (goalFound(row)) {
        if (representation == convexHullRepresentation || row.stopwatch) return reversed ? 'N' : 'M';
        return reversed ? 'F' : 'T';
    }
    if (representation == bitStateRepresentation) return reversed ? 'M' : 'N';
    return reversed ? 'T' : 'F';
}

using verifiertest::RepresentationCase;

const RepresentationCase representationCases[] = {verifiertest::exactCase, verifiertest::compactCase,
                                                  verifiertest::bitStateCase, verifiertest::convexHullCase};

using VerdictParam = std::tuple<VerdictRow, RepresentationCase, SearchCase>;

class VerdictTable : public ::testing::TestWithParam<VerdictParam>
{};

TEST_P(VerdictTable, GivesTheVerdictOfTheRepresentationAndAReplayableTrace)
{
    const auto& [row, representationCase, search] = GetParam();
    const int representation = representationCase.representation;
    ModelCheckerOptions options = exactOptions();
    options.representation = representation;
    options.searchOrder = search.order;
    options.traceKind = search.traceKind;
    options.traceCriterion = search.criterion;
    Session session(row.model, options);
    Counted<RecordingJob> job = session.run(row.query);
    EXPECT_EQ(statusLetter(job->status), expectedLetter(row, representation));

    const bool exactGoal = goalFound(row) && representation != 3 && !row.stopwatch;
    EXPECT_EQ(job->path.get() != nullptr, exactGoal && search.traceKind != 0)
        << "a trace goes with an exact witness or counter-example, and only when asked for";
    // A drift search widens zones beyond what an exact replay reaches (its deadlock can lie in
    // the widening), so only exact searches are replayed.
    const bool drift = std::string(row.query).find('+') != std::string::npos;
    if (job->path && !drift) {
        // A loop goes on from the end of the path; a leads-to loop need not end in p or q.
        const Counted<Trace> whole = job->loop ? concatTraces(job->path, job->loop) : job->path;
        const Counted<Expression> goal =
            isLeadsTo(row) ? Counted<Expression>() : session.checker->makePropertyExpression(job.get());
        EXPECT_TRUE(session.replayTrace(whole, goal)) << "the trace does not replay to the goal";
    }
}

std::string verdictName(const ::testing::TestParamInfo<VerdictParam>& info)
{
    const auto& [row, representation, search] = info.param;
    return std::string(row.name) + "_" + representation.name + "_" + search.name;
}

INSTANTIATE_TEST_SUITE_P(ModelChecker, VerdictTable,
                         ::testing::Combine(::testing::ValuesIn(verdictRows),
                                            ::testing::ValuesIn(representationCases),
                                            ::testing::ValuesIn(searchCases)),
                         verdictName);

INSTANTIATE_TEST_SUITE_P(Loops, VerdictTable,
                         ::testing::Combine(::testing::ValuesIn(loopAndRobustRows),
                                            ::testing::ValuesIn(representationCases),
                                            ::testing::ValuesIn(plainSearchCases)),
                         verdictName);

// ---------------------------------------------------------------------------------------------
// Optimal traces.

/// The least time at the end of job's trace, replayed exactly (the replay does not extrapolate).
int replayedTime(Session& session, RecordingJob* job)
{
    Counted<Path> last = session.replay(job);
    if (!last) return -1;
    return timeCost(last->getState());
}

struct OptimalCase
{
    const char* name;
    int order;
    int criterion;
    int extrapolation;
    const char* model;
    int transitions;
    int time;
};

/// Shown by name when gtest prints a parameter.
void PrintTo(const OptimalCase& row, std::ostream* out) { *out << row.name; }

// shortest_fastest: G in one transition at time 7, or in three at time 3. fastest_after_resets:
// G at time 7 in five transitions, or in four after three rounds that reset x at time 9 or later.
// fastest_beside_period: G at time 4 in three transitions (one of them the periodic tick), under
// every extrapolation.
const OptimalCase optimalCases[] = {
    {"ShortestBreadthFirst", 0, 3, 0, "shortest_fastest.txt", 1, 7},
    {"ShortestDepthFirst", 1, 3, 0, "shortest_fastest.txt", 1, 7},
    {"ShortestSmallestCostFirst", 3, 3, 0, "shortest_fastest.txt", 1, 7},
    {"ShortestCheapestSuccessorFirst", 4, 3, 0, "shortest_fastest.txt", 1, 7},
    {"FastestBreadthFirst", 0, 1, 0, "shortest_fastest.txt", 3, 3},
    {"FastestDepthFirst", 1, 1, 0, "shortest_fastest.txt", 3, 3},
    {"FastestSmallestCostFirst", 3, 1, 0, "shortest_fastest.txt", 3, 3},
    {"FastestAfterResetsAutomaticExtrapolation", 0, 1, 0, "fastest_after_resets.txt", 5, 7},
    {"FastestAfterResetsNoExtrapolation", 0, 1, 1, "fastest_after_resets.txt", 5, 7},
    {"FastestAfterResetsLocalExtrapolation", 0, 1, 3, "fastest_after_resets.txt", 5, 7},
    {"FastestAfterResetsLowerUpperExtrapolation", 0, 1, 4, "fastest_after_resets.txt", 5, 7},
    {"FastestAfterResetsLowerUpperDepthFirst", 1, 1, 4, "fastest_after_resets.txt", 5, 7},
    {"FastestAfterResetsDifferenceExtrapolation", 0, 1, 2, "fastest_after_resets.txt", 5, 7},
    {"FastestBesidePeriodAutomaticExtrapolation", 0, 1, 0, "fastest_beside_period.txt", 3, 4},
    {"FastestBesidePeriodNoExtrapolation", 0, 1, 1, "fastest_beside_period.txt", 3, 4},
    {"FastestBesidePeriodDifferenceExtrapolation", 0, 1, 2, "fastest_beside_period.txt", 3, 4},
    {"FastestBesidePeriodLocalExtrapolation", 0, 1, 3, "fastest_beside_period.txt", 3, 4},
    {"FastestBesidePeriodLowerUpperExtrapolation", 0, 1, 4, "fastest_beside_period.txt", 3, 4},
    {"FastestBesidePeriodDifferenceDepthFirst", 1, 1, 2, "fastest_beside_period.txt", 3, 4},
};

class OptimalTrace : public ::testing::TestWithParam<OptimalCase>
{};

TEST_P(OptimalTrace, IsTheLeastUnderItsCriterion)
{
    const OptimalCase& row = GetParam();
    ModelCheckerOptions options = exactOptions();
    options.searchOrder = row.order;
    options.traceKind = 2;
    options.traceCriterion = row.criterion;
    options.extrapolation = row.extrapolation;
    Session session(row.model, options);
    Counted<RecordingJob> job = session.run("E<> P.G");
    EXPECT_EQ(statusLetter(job->status), 'T');
    ASSERT_TRUE(job->path);
    EXPECT_EQ(job->path->size(), row.transitions);
    if (row.criterion == 1) {
        EXPECT_EQ(replayedTime(session, job.get()), row.time);
    }
}

INSTANTIATE_TEST_SUITE_P(ModelChecker, OptimalTrace, ::testing::ValuesIn(optimalCases),
                         [](const ::testing::TestParamInfo<OptimalCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Reuse of a set-up between queries.

ModelCheckerOptions reuseOptions(bool reuse)
{
    ModelCheckerOptions options = exactOptions();
    options.reuse = reuse;
    options.progress = true;  // the job counts the explored states
    return options;
}

TEST(ModelCheckerReuse, SecondQueryIsAnsweredFromTheStoredStates)
{
    Session session("mutex_holds.txt", reuseOptions(true));
    Counted<RecordingJob> first = session.run("E<> P1.cs");
    const Counted<System> compiled = session.checker->getSystem();
    EXPECT_EQ(statusLetter(first->status), 'T');
    EXPECT_GT(first->explored, 0);

    // P1.wait comes before P1.cs: the first search stored it.
    Counted<RecordingJob> second = session.run("E<> P1.wait");
    EXPECT_EQ(statusLetter(second->status), 'T');
    EXPECT_EQ(session.checker->getSystem().get(), compiled.get()) << "compiled again";
    EXPECT_EQ(second->explored, 0) << "searched again instead of reading the stored states";

    // Not stored by either search: the reused set-up still explores to decide it.
    Counted<RecordingJob> third = session.run("E<> P1.cs and P2.cs");
    EXPECT_EQ(statusLetter(third->status), 'F');
    EXPECT_EQ(session.checker->getSystem().get(), compiled.get());
}

// A robust query is set up without the fastest trace's clock "#tau"; the reachability queries
// around it must still be set up with it, reuse or not.
TEST(ModelCheckerReuse, RobustQueryBetweenFastestQueriesLeavesThemFastest)
{
    ModelCheckerOptions options = reuseOptions(true);
    options.traceKind = 2;
    options.traceCriterion = 1;
    Session session("shortest_fastest.txt", options);
    for (const char* query : {"E<> P.G", "E<>* P.G", "E<> P.G"}) {
        SCOPED_TRACE(query);
        Counted<RecordingJob> job = session.run(query);
        EXPECT_EQ(statusLetter(job->status), 'T');
        ASSERT_TRUE(job->path);
        if (query[3] != '*') {
            EXPECT_EQ(job->path->size(), 3);
            EXPECT_EQ(replayedTime(session, job.get()), 3);
        }
    }
}

TEST(ModelCheckerReuse, WithoutTheOptionEveryQueryCompilesAndSearches)
{
    Session session("mutex_holds.txt", reuseOptions(false));
    session.run("E<> P1.cs");
    const Counted<System> compiled = session.checker->getSystem();
    Counted<RecordingJob> second = session.run("E<> P1.wait");
    EXPECT_EQ(statusLetter(second->status), 'T');
    EXPECT_NE(session.checker->getSystem().get(), compiled.get());
    EXPECT_GT(second->explored, 0);
}

TEST(ModelCheckerReuse, ModelWithDifferenceConstraintCompilesForEveryQuery)
{
    Session session("difference.txt", reuseOptions(true));
    EXPECT_EQ(statusLetter(session.run("E<> P.C")->status), 'T');
    const Counted<System> compiled = session.checker->getSystem();
    EXPECT_EQ(statusLetter(session.run("E<> P.C")->status), 'T');
    EXPECT_NE(session.checker->getSystem().get(), compiled.get());
}

// A run-time fault of the model ends the search as a model error (status 5, no exception).
// The jobs are made first: the builder refuses queries on a model with errors.
TEST(ModelCheckerReuse, FailedSearchLeavesNoStatesToReuse)
{
    Session session("deep_error.txt", reuseOptions(true));
    Counted<RecordingJob> failing = session.job("E<> i == 5");
    Counted<RecordingJob> again = session.job("E<> i == 5");
    Counted<RecordingJob> early = session.job("E<> P.C");

    session.checker->run(failing.get());
    EXPECT_EQ(failing->status, jobError);
    EXPECT_EQ(fixtures::errorsOf(session.model), "Index out of range\n");

    // Answering from the stored states would miss the fault and say "F".
    session.checker->run(again.get());
    EXPECT_EQ(again->status, jobError);
    EXPECT_EQ(session.model.getErrors().size(), 2u);

    // B and C lie before the fault in breadth-first order.
    session.checker->run(early.get());
    EXPECT_EQ(statusLetter(early->status), 'T');
}

// ---------------------------------------------------------------------------------------------
// Every checker reports its explored states to the job, which may end the search (the server's
// job does when its client has gone).

/// A recording job whose tick at cancelAt throws, as the server's job does on a closed output.
class CancellingJob : public RecordingJob
{
public:
    CancellingJob(const RecordingJob& like, long cancelAt)
        : RecordingJob(like.type, like.property), cancelAt(cancelAt)
    {}
    void tick() override
    {
        RecordingJob::tick();
        if (explored == cancelAt) throw std::runtime_error("cancelled");
    }

private:
    long cancelAt;
};

struct LoopOrRobustQuery
{
    const char* name;
    const char* query;
    char letter;
};

/// Shown by name when gtest prints a parameter.
void PrintTo(const LoopOrRobustQuery& row, std::ostream* out) { *out << row.name; }

// On mutex_holds.txt.
const LoopOrRobustQuery loopAndRobustQueries[] = {
    {"AlwaysPath", "E[] not P1.cs", 'T'},         {"Eventually", "A<> P1.cs", 'F'},
    {"LeadsTo", "P1.req --> P1.cs", 'F'},          {"RobustInvariant", "A[]* id <= 2", 'T'},
    {"RobustReachability", "E<>* P1.cs", 'T'},
};

class ExploredStates : public ::testing::TestWithParam<LoopOrRobustQuery>
{
protected:
    ModelCheckerOptions progressOptions()
    {
        ModelCheckerOptions options = exactOptions();
        options.progress = true;
        return options;
    }
};

// The cancelling job throws at the last state the full search explored, deep in the search.
TEST_P(ExploredStates, TickTheJobWhichMayEndTheSearch)
{
    const LoopOrRobustQuery& row = GetParam();
    Session session("mutex_holds.txt", progressOptions());
    Counted<RecordingJob> full = session.run(row.query);
    EXPECT_EQ(statusLetter(full->status), row.letter);
    ASSERT_GT(full->explored, 0);

    Counted<CancellingJob> cancelling(new CancellingJob(*session.job(row.query), full->explored));
    EXPECT_THROW(session.checker->run(cancelling.get()), std::runtime_error);
    EXPECT_EQ(cancelling->status, jobError);
    EXPECT_EQ(statusLetter(session.run(row.query)->status), row.letter) << "after the cancelled search";
}

INSTANTIATE_TEST_SUITE_P(Checkers, ExploredStates, ::testing::ValuesIn(loopAndRobustQueries),
                         [](const ::testing::TestParamInfo<LoopOrRobustQuery>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Refused queries and failing searches.

struct ConstructionRefusal
{
    const char* name;
    const char* model;
    int order;
    int traceKind;
    int criterion;
    const char* message;
};

/// Shown by name when gtest prints a parameter.
void PrintTo(const ConstructionRefusal& row, std::ostream* out) { *out << row.name; }

const ConstructionRefusal constructionRefusals[] = {
    {"FastestWithDifferenceConstraint", "difference.txt", 0, 2, 1,
     "Cannot find slowest or fastest trace for models with difference constraints."},
    {"SmallestCostFirstWithoutCriterion", "mutex_holds.txt", 3, 0, 0,
     "Cannot use search order based on an optimality criterion without an optimality criterion."},
    {"CheapestSuccessorFirstWithoutCriterion", "mutex_holds.txt", 4, 1, 0,
     "Cannot use search order based on an optimality criterion without an optimality criterion."},
    {"OptimalTraceWithoutCriterion", "mutex_holds.txt", 0, 2, 0,
     "Cannot find an optimal trace without an optimality criterion."},
    // Criteria without a cost function: the query filter called a null one.
    {"OptimalTraceBySlowest", "mutex_holds.txt", 0, 2, 2,
     "Cannot search by optimality criterion 2: it has no cost function."},
    {"OptimalTraceByUnknownCriterion", "mutex_holds.txt", 0, 2, 99,
     "Cannot search by optimality criterion 99: it has no cost function."},
    {"SmallestCostFirstBySlowest", "mutex_holds.txt", 3, 1, 2,
     "Cannot search by optimality criterion 2: it has no cost function."},
    {"ClosestToTargetByNegativeCriterion", "mutex_holds.txt", 5, 1, -5,
     "Cannot search by optimality criterion -5: it has no cost function."},
};

class RefusedOptions : public ::testing::TestWithParam<ConstructionRefusal>
{};

TEST_P(RefusedOptions, RaiseFromTheFirstSetUp)
{
    const ConstructionRefusal& row = GetParam();
    ModelCheckerOptions options = exactOptions();
    options.searchOrder = row.order;
    options.traceKind = row.traceKind;
    options.traceCriterion = row.criterion;
    try {
        Session session(row.model, options);
        ADD_FAILURE() << "no exception";
    } catch (const SystemException& error) {
        EXPECT_STREQ(error.what(), row.message);
    }
}

INSTANTIATE_TEST_SUITE_P(ModelChecker, RefusedOptions, ::testing::ValuesIn(constructionRefusals),
                         [](const ::testing::TestParamInfo<ConstructionRefusal>& info) {
                             return info.param.name;
                         });

// The check tool's help lists the criteria that takesCriterion accepts: the set-up refuses
// exactly the others, for every trace kind and search order.
TEST(ModelCheckerRefusal, SetUpRefusesExactlyTheCriteriaASearchDoesNotTake)
{
    for (int kind = noTrace; kind <= optimalTrace; ++kind) {
        for (int order = breadthFirst; order <= closestToTargetFirst; ++order) {
            for (int criterion = -1; criterion <= shortestTrace + 1; ++criterion) {
                ModelCheckerOptions options = exactOptions();
                options.traceKind = kind;
                options.searchOrder = order;
                options.traceCriterion = criterion;
                bool refused = false;
                try {
                    Session session("mutex_holds.txt", options);
                } catch (const SystemException&) {
                    refused = true;
                }
                EXPECT_EQ(refused, !takesCriterion(kind, order, criterion))
                    << "trace " << kind << ", order " << order << ", criterion " << criterion;
            }
        }
    }
}

TEST(ModelCheckerRefusal, FastestTraceForDifferenceInThePropertyFailsTheRun)
{
    ModelCheckerOptions options = exactOptions();
    options.traceKind = 2;
    options.traceCriterion = 1;
    Session session("mutex_holds.txt", options);
    Counted<RecordingJob> job = session.job("E<> P1.cs and P1.x - P2.x > 1");
    EXPECT_THROW(
        {
            try {
                session.checker->run(job.get());
            } catch (const SystemException& error) {
                EXPECT_STREQ(error.what(),
                             "Cannot find slowest or fastest trace for models with difference constraints.");
                throw;
            }
        },
        SystemException);
    EXPECT_EQ(job->status, jobError);
}

struct UnderApproximationCase
{
    const char* name;
    const char* model;
    int extrapolation;
    const char* query;
};

/// Shown by name when gtest prints a parameter.
void PrintTo(const UnderApproximationCase& row, std::ostream* out) { *out << row.name; }

// Bit-state hashing cannot be combined with a search whose answer is an over-approximation.
const UnderApproximationCase underApproximationCases[] = {
    {"LocalExtrapolationWithDifference", "difference.txt", 3, "E<> P.C"},
    {"LowerUpperExtrapolationWithDifference", "difference.txt", 4, "E<> P.C"},
    {"LowerUpperExtrapolationWithDeadlock", "mutex_holds.txt", 4, "A[] not deadlock"},
};

class UnderApproximation : public ::testing::TestWithParam<UnderApproximationCase>
{};

TEST_P(UnderApproximation, WithApproximateSearchIsAJobError)
{
    const UnderApproximationCase& row = GetParam();
    ModelCheckerOptions options = exactOptions();
    options.representation = 2;
    options.extrapolation = row.extrapolation;
    Session session(row.model, options);
    Counted<RecordingJob> job;
    EXPECT_EQ(
        session.runFailing(row.query, job),
        "Cannot use under-approximation for system with expressions over clock differences and non-zero "
        "assignments to clocks.");
    EXPECT_EQ(job->status, jobError);
}

INSTANTIATE_TEST_SUITE_P(ModelChecker, UnderApproximation, ::testing::ValuesIn(underApproximationCases),
                         [](const ::testing::TestParamInfo<UnderApproximationCase>& info) {
                             return info.param.name;
                         });

struct PriorityRefusal
{
    const char* name;
    const char* query;
    const char* message;
};

/// Shown by name when gtest prints a parameter.
void PrintTo(const PriorityRefusal& row, std::ostream* out) { *out << row.name; }

const PriorityRefusal priorityRefusals[] = {
    {"AlwaysPath", "E[] S.A", "Cannot handle A<>, E[] and --> formula for models with priorities."},
    {"Eventually", "A<> S.C", "Cannot handle A<>, E[] and --> formula for models with priorities."},
    {"LeadsTo", "S.A --> S.C", "Cannot handle A<>, E[] and --> formula for models with priorities."},
    {"RobustReachability", "E<>* S.C", "Cannot handle robust formula for models with priorities."},
    {"RobustInvariance", "A[]* not S.B", "Cannot handle robust formula for models with priorities."},
    {"Deadlock", "E<> deadlock", "Cannot handle deadlock predicate for models with priorities."},
};

class PriorityQueries : public ::testing::TestWithParam<PriorityRefusal>
{};

TEST_P(PriorityQueries, AreRefusedByThePropertyBuilder)
{
    const PriorityRefusal& row = GetParam();
    Session session("priorities.txt", exactOptions());
    try {
        session.job(row.query);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(ModelChecker, PriorityQueries, ::testing::ValuesIn(priorityRefusals),
                         [](const ::testing::TestParamInfo<PriorityRefusal>& info) {
                             return info.param.name;
                         });

TEST(ModelCheckerRefusal, PropertyThatCannotBeEvaluatedIsAModelError)
{
    Session session("deadlock.txt", exactOptions());
    Counted<RecordingJob> job;
    EXPECT_EQ(session.runFailing("E<> P.x < 1073741823", job), "");
    EXPECT_EQ(job->status, jobError);
    EXPECT_NE(fixtures::errorsOf(session.model).find("Clock bound out of range"), std::string::npos)
        << fixtures::errorsOf(session.model);
}

struct FailingSearch
{
    const char* name;
    const char* model;
    int extrapolation;
    const char* query;
    const char* message;
};

/// Shown by name when gtest prints a parameter.
void PrintTo(const FailingSearch& row, std::ostream* out) { *out << row.name; }

const FailingSearch failingSearches[] = {
    {"BroadcastOverflow", "broadcast_overflow.txt", 0, "E<> S.B", "Combinatorial explosion caused overflow!"},
    {"LocalExtrapolationWithDiagonal", "difference.txt", 3, "E<> P.C",
     "Local extrapolation is used with diagonal constraints."},
};

class FailingSearches : public ::testing::TestWithParam<FailingSearch>
{};

TEST_P(FailingSearches, EndTheRunWithAnExceptionTheCallerCatches)
{
    const FailingSearch& row = GetParam();
    ModelCheckerOptions options = exactOptions();
    options.extrapolation = row.extrapolation;
    Session session(row.model, options);
    Counted<RecordingJob> job;
    const std::string message = session.runFailing(row.query, job);
    EXPECT_NE(message.find(row.message), std::string::npos) << message;
    EXPECT_EQ(job->status, jobError);
}

INSTANTIATE_TEST_SUITE_P(ModelChecker, FailingSearches, ::testing::ValuesIn(failingSearches),
                         [](const ::testing::TestParamInfo<FailingSearch>& info) { return info.param.name; });

}  // namespace
