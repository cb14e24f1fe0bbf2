// Tests of the priority filter: the priority relation, the survivors of each selection scheme,
// clock restrictions checked point by point, state ownership and recovery after exceptions.

#include "successor_fixture.h"

#include <cstddef>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "pipeline/priority_filter.h"
#include "pipeline/property_keys.h"
#include "runtime/system.h"

namespace {

using fixtures::SuccessorRecorder;
using Names = std::vector<std::string>;

/// Processes P, Q and R with the same edges: each entry is the body of one edge A -> A.
std::string processes(const Names& edgeBodies)
{
    std::string edges;
    for (const std::string& body : edgeBodies)
        edges += std::string(edges.empty() ? "" : ", ") + "A -> A {" + body + "}";
    std::string text;
    for (const char* name : {"P", "Q", "R"})
        text += std::string("process ") + name + "() { state A; init A; trans " + edges + "; }\n";
    return text;
}

/// Edge numbers of every process in the selection models: 0 unsynchronised, 1 a!, 2 a?, 3 b!,
/// 4 b?, 5 c!, 6 c?. The channels d, e and f only shape the priority order.
const Names syncEdges = {"", "sync a!;", "sync a?;", "sync b!;", "sync b?;", "sync c!;", "sync c?;"};

/// Makes the channel order partial without touching the channels the batches use.
const std::string partialOrder = "chan priority d, e < f;\n";

class PriorityFilterFixture : public fixtures::SuccessorFixture
{
protected:
    /// Compiles and prepares the model and connects filter -> recorder.
    void build(const std::string& text)
    {
        ASSERT_NO_FATAL_FAILURE(compile(text));
        system->finalizeProcesses();
        pipeline::sendProperty(filter, pipeline::systemKey, system.get());
        filter.connect(&recorder);
        filter.init();
    }

    /// Fills the pool with spare states, so that a balanced run leaves exactly these.
    void warmPool()
    {
        std::vector<SymbolicState*> taken;
        for (size_t i = 0; i < spareStates; ++i) taken.push_back(system->takeState());
        for (SymbolicState* state : taken) system->returnState(state);
    }

    /// The edge "P.3": edge 3 of process P, null-terminated tuples are built from these.
    const Edge* edge(const std::string& name) const
    {
        const size_t dot = name.find('.');
        Process* owner = process(name.substr(0, dot));
        return owner == nullptr ? nullptr : owner->getEdges()[std::stoul(name.substr(dot + 1))].get();
    }

    /// "R.1 P.2" as a null-terminated edge array.
    std::vector<const Edge*> tuple(const std::string& text) const
    {
        std::vector<const Edge*> edges;
        std::istringstream words(text);
        for (std::string word; words >> word;) edges.push_back(edge(word));
        edges.push_back(nullptr);
        return edges;
    }

    /// The per-transition puts of the transition filter: one per transition, all sharing s.
    void offer(SymbolicState* s, const Names& batch)
    {
        for (const std::string& text : batch) {
            std::vector<const Edge*> edges = tuple(text);
            Successor x;
            x.state = s;
            x.transition = edges.data();
            ASSERT_TRUE(filter.put(&x));
        }
    }

    /// The end marker that hands s over.
    bool handOver(SymbolicState* s)
    {
        Successor marker;
        marker.state = s;
        return filter.put(&marker);
    }

    /// Feeds s as the transition filter does: the batch, then the end marker.
    void feed(SymbolicState* s, const Names& batch)
    {
        ASSERT_NO_FATAL_FAILURE(offer(s, batch));
        ASSERT_TRUE(handOver(s));
    }

    /// Every forwarded state is a state of its own.
    void expectDistinctStates() const
    {
        std::set<SymbolicState*> states;
        for (const fixtures::RecordedSuccessor& s : recorder.successors) {
            EXPECT_TRUE(states.insert(s.state).second) << "a state forwarded twice";
        }
    }

    /// After the recorder gave its states back, the pool holds every state again.
    void expectPoolBalanced()
    {
        recorder.clear();
        EXPECT_EQ(system->pooledStates(), spareStates);
    }

    static constexpr size_t spareStates = 16;
    PriorityFilter filter;
    SuccessorRecorder recorder;
};

// ---- The priority relation.

struct RelationCase
{
    std::string name;
    std::string model;  // priority declarations and the system line
    std::string a;
    std::string b;
    bool aOverB;
    bool bOverA;
};

std::ostream& operator<<(std::ostream& out, const RelationCase& c) { return out << c.name; }

class PriorityRelation : public PriorityFilterFixture, public ::testing::WithParamInterface<RelationCase>
{};

TEST_P(PriorityRelation, RanksBothWays)
{
    const RelationCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(build("chan a, b, c, d, e, f;\n" + processes(syncEdges) + c.model));
    SymbolicState* s = initialState();
    std::vector<const Edge*> a = tuple(c.a);
    std::vector<const Edge*> b = tuple(c.b);
    EXPECT_EQ(filter.hasPriority(s, a.data(), b.data()), c.aOverB);
    EXPECT_EQ(filter.hasPriority(s, b.data(), a.data()), c.bOverA);
    s->release();
}

// Process levels from "system P < Q < R": P 0, Q 1, R 2.
INSTANTIATE_TEST_SUITE_P(
    PriorityFilter, PriorityRelation,
    ::testing::Values(
        RelationCase{"UnrelatedChannelsAndEqualLevels", "chan priority a < b;\nsystem P, Q, R;", "P.1 Q.2",
                     "Q.5 R.6", false, false},
        RelationCase{"ChannelAboveChannel", "chan priority a < b;\nsystem P, Q, R;", "P.3 Q.4", "Q.1 R.2",
                     true, false},
        RelationCase{"ChannelAboveDefaultBeatsUnsynchronised", "chan priority default < b;\nsystem P, Q, R;",
                     "P.3 Q.4", "R.0", true, false},
        RelationCase{"UnsynchronisedTransitionsShareChannelZero",
                     "chan priority default < b;\nsystem P, Q, R;", "P.0", "R.0", false, false},
        RelationCase{"ChannelDecidesBeforeLevels", "chan priority a < b;\nsystem P < Q < R;", "P.3 Q.4",
                     "R.1 Q.2", true, false},
        RelationCase{"HigherLevelWins", "system P < Q < R;", "R.0", "Q.0", true, false},
        RelationCase{"LevelsTwoZeroBeatOne", "system P < Q < R;", "R.1 P.2", "Q.0", true, false},
        RelationCase{"LevelsTwoZeroLoseToTwoOne", "system P < Q < R;", "R.1 P.2", "R.3 Q.4", false, true},
        RelationCase{"ReceiverLevelCountsToo", "system P < Q < R;", "P.1 R.2", "Q.3 P.4", true, false},
        RelationCase{"EqualPrefixTies", "system P < Q < R;", "R.0", "R.1 Q.2", false, false},
        RelationCase{"EqualLevelsInAnotherOrderTie", "system P < Q < R;", "R.1 Q.2", "Q.3 R.4", false, false},
        RelationCase{"SameTupleNever", "system P < Q < R;", "R.1 P.2", "R.1 P.2", false, false}),
    [](const ::testing::TestParamInfo<RelationCase>& info) { return info.param.name; });

// ---- Survivors of the four selections.

struct SurvivorCase
{
    std::string name;
    std::string priorities;  // channel priority declarations
    std::string systemLine;
    Names batch;
    Names survivors;  // in batch order
};

std::ostream& operator<<(std::ostream& out, const SurvivorCase& c) { return out << c.name; }

enum class Scheme
{
    total,
    pairwise
};
enum class Clocks
{
    none,
    one
};

std::string schemeName(Scheme scheme) { return scheme == Scheme::total ? "_Total" : "_Pairwise"; }
std::string clocksName(Clocks clocks) { return clocks == Clocks::one ? "_Clocks" : "_NoClocks"; }
std::ostream& operator<<(std::ostream& out, Scheme scheme) { return out << schemeName(scheme).substr(1); }
std::ostream& operator<<(std::ostream& out, Clocks clocks) { return out << clocksName(clocks).substr(1); }

class Survivors : public PriorityFilterFixture,
                  public ::testing::WithParamInterface<std::tuple<SurvivorCase, Scheme, Clocks>>
{};

// With clock guards that always hold, a dominated transition is restricted to nothing, so
// every scheme keeps the same survivors; those carry no condition.
TEST_P(Survivors, AreTheTransitionsNothingOutranks)
{
    const auto& [c, scheme, clocks] = GetParam();
    const std::string declarations = std::string("chan a, b, c, d, e, f;\n") +
                                     (clocks == Clocks::one ? "clock x;\n" : "") + c.priorities +
                                     (scheme == Scheme::pairwise ? partialOrder : "");
    ASSERT_NO_FATAL_FAILURE(build(declarations + processes(syncEdges) + c.systemLine));
    ASSERT_TRUE(system->getHasPriorities());
    ASSERT_EQ(system->getTotalPriorityOrder(), scheme == Scheme::total);
    warmPool();

    SymbolicState* s = initialState();
    ASSERT_NO_FATAL_FAILURE(feed(s, c.batch));

    EXPECT_EQ(recorder.transitions(), c.survivors);
    for (const fixtures::RecordedSuccessor& forwarded : recorder.successors) {
        EXPECT_FALSE(forwarded.condition) << "an undominated transition is not restricted";
    }
    expectDistinctStates();
    expectPoolBalanced();
}

const std::string threeLevels = "system P < Q < R;";
const std::string oneLevel = "system P, Q, R;";

INSTANTIATE_TEST_SUITE_P(
    PriorityFilter, Survivors,
    ::testing::Combine(
        ::testing::Values(
            SurvivorCase{"EqualPrioritiesAllSurvive",
                         "chan priority default < b;\n",
                         oneLevel,
                         {"P.0", "Q.1 R.2", "Q.5 P.6"},
                         {"P.0", "Q.1 R.2", "Q.5 P.6"}},
            SurvivorCase{"UnsynchronisedLoseToChannelAboveDefault",
                         "chan priority default < b;\n",
                         oneLevel,
                         {"P.0", "Q.3 R.4", "R.0"},
                         {"Q.3 R.4"}},
            SurvivorCase{"HighestChannelOnly",
                         "chan priority default < a < b;\n",
                         oneLevel,
                         {"P.1 Q.2", "R.0", "Q.3 R.4", "R.5 P.6"},
                         {"Q.3 R.4"}},
            SurvivorCase{"LevelsTwoZeroBeatOne", "", threeLevels, {"Q.0", "R.1 P.2"}, {"R.1 P.2"}},
            SurvivorCase{"LevelsTwoZeroLoseToTwoOne", "", threeLevels, {"R.1 P.2", "R.3 Q.4"}, {"R.3 Q.4"}},
            SurvivorCase{"ChainOfLevels", "", threeLevels, {"P.0", "Q.0", "R.0"}, {"R.0"}},
            // {2, 0} loses to {2, 1}, while {2} ties with both: not a strict weak order.
            SurvivorCase{
                "NotAStrictWeakOrder", "", threeLevels, {"R.1 P.2", "R.0", "R.3 Q.4"}, {"R.0", "R.3 Q.4"}},
            SurvivorCase{"NotAStrictWeakOrderReversed",
                         "",
                         threeLevels,
                         {"R.3 Q.4", "R.0", "R.1 P.2"},
                         {"R.3 Q.4", "R.0"}},
            SurvivorCase{"EmptyBatchGivesTheStateBack", "", threeLevels, {}, {}}),
        ::testing::Values(Scheme::total, Scheme::pairwise), ::testing::Values(Clocks::none, Clocks::one)),
    [](const ::testing::TestParamInfo<std::tuple<SurvivorCase, Scheme, Clocks>>& info) {
        return std::get<0>(info.param).name + schemeName(std::get<1>(info.param)) +
               clocksName(std::get<2>(info.param));
    });

// ---- Clock restrictions, checked on sampled valuations of x.

/// The clock models' edges; their numbers are listed with the restriction cases.
const Names guardedEdges = {"",
                            "guard x > 2;",
                            "guard x >= 1 && x < 4;",
                            "guard x >= 0;",
                            "guard x > 2; sync a!;",
                            "guard x < 5; sync a?;"};

using Region = std::function<bool(double)>;

const Region everywhere = [](double) { return true; };
const Region dropped;

/// What becomes of one transition of the batch: the part of x >= 0 its successor keeps
/// (dropped when nothing is left).
struct Outcome
{
    std::string transition;
    Region kept;
};

struct RestrictionCase
{
    std::string name;
    Names batch;
    std::vector<Outcome> outcomes;  // one per transition of the batch
};

std::ostream& operator<<(std::ostream& out, const RestrictionCase& c) { return out << c.name; }

class Restrictions : public PriorityFilterFixture,
                     public ::testing::WithParamInterface<std::tuple<RestrictionCase, Scheme>>
{
protected:
    const fixtures::RecordedSuccessor* find(const std::string& transition) const
    {
        const Names texts = recorder.transitions();
        for (size_t i = 0; i < texts.size(); ++i) {
            if (texts[i] == transition) return &recorder.successors[i];
        }
        return nullptr;
    }

    /// The zone holds x = v exactly where region holds, for v = 0, 0.5, ..., 7.
    static void expectRegion(const SymbolicState& state, const Region& region, const std::string& what)
    {
        for (int halves = 0; halves <= 14; ++halves) {
            const double point[2] = {0.0, halves / 2.0};
            EXPECT_EQ(state.zone.containsReal(point, 2), region(point[1])) << what << " at x = " << point[1];
        }
    }

    /// The condition, evaluated on a state with x >= 0, keeps the region too.
    void expectConditionKeeps(Expression& condition, const Region& region, const std::string& what)
    {
        SymbolicState* check = system->makeInitialState();
        check->zone.setInit();
        EXPECT_NE(condition.evaluate(check), 0) << what;
        expectRegion(*check, region, "the condition of " + what);
        check->release();
    }
};

// A dominated transition keeps exactly the valuations in which every transition with priority
// over it is disabled by the clock guard of one of its edges, and its condition says so; an
// undominated one keeps the whole zone and has no condition.
TEST_P(Restrictions, ExcludeWhereADominatingGuardHolds)
{
    const auto& [c, scheme] = GetParam();
    const std::string declarations =
        "chan a, d, e, f;\nclock x;\n" + (scheme == Scheme::pairwise ? partialOrder : "");
    ASSERT_NO_FATAL_FAILURE(build(declarations + processes(guardedEdges) + "system P < Q < R;"));
    ASSERT_EQ(system->getTotalPriorityOrder(), scheme == Scheme::total);
    warmPool();

    SymbolicState* s = initialState();
    s->zone.setInit();
    ASSERT_NO_FATAL_FAILURE(feed(s, c.batch));

    size_t kept = 0;
    for (const Outcome& outcome : c.outcomes) {
        const fixtures::RecordedSuccessor* forwarded = find(outcome.transition);
        if (!outcome.kept) {
            EXPECT_EQ(forwarded, nullptr) << outcome.transition << " is left with nothing and dropped";
            continue;
        }
        ++kept;
        ASSERT_NE(forwarded, nullptr) << outcome.transition;
        expectRegion(*forwarded->state, outcome.kept, outcome.transition);
        if (outcome.kept(0) && outcome.kept(3.5) && outcome.kept(7)) {
            EXPECT_FALSE(forwarded->condition) << outcome.transition;
        } else {
            ASSERT_TRUE(forwarded->condition) << outcome.transition;
            expectConditionKeeps(*forwarded->condition, outcome.kept, outcome.transition);
        }
    }
    EXPECT_EQ(recorder.successors.size(), kept);
    expectDistinctStates();
    expectPoolBalanced();
}

// Edge numbers of every process in the clock models: 0 unguarded, 1 x > 2, 2 1 <= x < 4,
// 3 x >= 0, 4 a! with x > 2, 5 a? with x < 5. Levels: P 0, Q 1, R 2.
INSTANTIATE_TEST_SUITE_P(
    PriorityFilter, Restrictions,
    ::testing::Combine(
        ::testing::Values(
            RestrictionCase{
                "OneGuard", {"P.0", "Q.1"}, {{"P.0", [](double x) { return x <= 2; }}, {"Q.1", everywhere}}},
            RestrictionCase{"BandLeavesTwoPieces",
                            {"P.0", "Q.2"},
                            {{"P.0", [](double x) { return x < 1 || x >= 4; }}, {"Q.2", everywhere}}},
            RestrictionCase{
                "TwoDominatorsBothExcluded",
                {"P.0", "Q.1", "Q.2"},
                {{"P.0", [](double x) { return x < 1; }}, {"Q.1", everywhere}, {"Q.2", everywhere}}},
            RestrictionCase{"SynchronisationIsDisabledByEitherEdge",
                            {"P.0", "R.4 Q.5"},
                            {{"P.0", [](double x) { return x <= 2 || x >= 5; }}, {"R.4 Q.5", everywhere}}},
            RestrictionCase{
                "DroppedWhenNothingIsLeft", {"P.0", "Q.3"}, {{"P.0", dropped}, {"Q.3", everywhere}}},
            RestrictionCase{"ChainOfLevels",
                            {"P.0", "Q.2", "R.1"},
                            {{"P.0", [](double x) { return x < 1; }},
                             {"Q.2", [](double x) { return x <= 2; }},
                             {"R.1", everywhere}}},
            RestrictionCase{
                "ChainStopsWhenALevelTakesAll",
                {"P.0", "Q.3", "R.1"},
                {{"P.0", dropped}, {"Q.3", [](double x) { return x <= 2; }}, {"R.1", everywhere}}},
            // {2, 0} loses to {2, 1} but ties with {2}: only the guards of {2, 1} restrict it.
            RestrictionCase{"NotAStrictWeakOrder",
                            {"R.4 P.5", "R.1", "R.4 Q.5"},
                            {{"R.4 P.5", [](double x) { return x <= 2 || x >= 5; }},
                             {"R.1", everywhere},
                             {"R.4 Q.5", everywhere}}}),
        ::testing::Values(Scheme::total, Scheme::pairwise)),
    [](const ::testing::TestParamInfo<std::tuple<RestrictionCase, Scheme>>& info) {
        return std::get<0>(info.param).name + schemeName(std::get<1>(info.param));
    });

// ---- Exceptions from the next stage.

/// Throws at the put numbered throwAt (from 0), after giving that put's state back as a stage
/// that fails before handing a state on does.
class FailingSink : public pipeline::Sink<Successor>
{
public:
    bool put(Successor* x) override
    {
        if (puts++ == throwAt) {
            x->state->release();
            throw std::runtime_error("next stage failed");
        }
        return forwardTo->put(x);
    }

    int throwAt = -1;
    int puts = 0;
    pipeline::Sink<Successor>* forwardTo = nullptr;
};

class Exceptions : public PriorityFilterFixture,
                   public ::testing::WithParamInterface<std::tuple<Scheme, Clocks, int>>
{};

// The filter gives back s and its unforwarded clones, and serves the next state with a clean batch.
TEST_P(Exceptions, LeaveNoStateBehindAndAnEmptyBatch)
{
    const auto& [scheme, clocks, throwAt] = GetParam();
    const std::string declarations =
        std::string("chan a, b, c, d, e, f;\n") + (clocks == Clocks::one ? "clock x;\n" : "") +
        "chan priority default < b;\n" + (scheme == Scheme::pairwise ? partialOrder : "");
    ASSERT_NO_FATAL_FAILURE(build(declarations + processes(syncEdges) + oneLevel));
    FailingSink failing;
    failing.throwAt = throwAt;
    failing.forwardTo = &recorder;
    filter.connect(&failing);
    warmPool();

    SymbolicState* s = initialState();
    ASSERT_NO_FATAL_FAILURE(offer(s, {"P.0", "Q.0", "R.0"}));
    EXPECT_THROW(handOver(s), std::runtime_error);
    expectPoolBalanced();

    ASSERT_NO_FATAL_FAILURE(feed(initialState(), {"Q.1 R.2"}));
    EXPECT_EQ(recorder.transitions(), Names{"Q.1 R.2"});
    expectPoolBalanced();
}

INSTANTIATE_TEST_SUITE_P(PriorityFilter, Exceptions,
                         ::testing::Combine(::testing::Values(Scheme::total, Scheme::pairwise),
                                            ::testing::Values(Clocks::none, Clocks::one),
                                            ::testing::Values(0, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<Scheme, Clocks, int>>& info) {
                             return "Put" + std::to_string(std::get<2>(info.param)) + "Fails" +
                                    schemeName(std::get<0>(info.param)) + clocksName(std::get<1>(info.param));
                         });

// A transition filter that fails halfway leaves a partial batch and never sends the marker; the
// next run's init drops it, so the stale transitions are not forwarded with a later state.
TEST_F(PriorityFilterFixture, InitDropsABatchWithoutMarker)
{
    ASSERT_NO_FATAL_FAILURE(build("chan a, b, c, d, e, f;\n" + processes(syncEdges) + oneLevel));
    SymbolicState* s = initialState();
    ASSERT_NO_FATAL_FAILURE(offer(s, {"P.0"}));
    s->release();

    filter.init();
    ASSERT_NO_FATAL_FAILURE(feed(initialState(), {"Q.0"}));
    EXPECT_EQ(recorder.transitions(), Names{"Q.0"});
}

}  // namespace
