// Extrapolation and active-clock stages: which clocks each keeps, by which bounds it
// extrapolates, and how the stages behave as pipeline components.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "pipeline/active_clock_reduction_filter.h"
#include "pipeline/extrapolation_filter.h"
#include "pipeline/hidden_clock_filter.h"
#include "pipeline/local_extrapolation_filter.h"
#include "pipeline/property_keys.h"
#include "runtime/clock_expression.h"
#include "runtime/symbolic_state.h"
#include "successor_fixture.h"

namespace {

using Stage = pipeline::Filter<Successor, Successor>;
using Point = std::vector<int32_t>;

/// A bound on one clock of a test zone: lo <= x_clock <= hi.
struct ClockRange
{
    cindex_t clock;
    int32_t lo;
    int32_t hi;
};

/// Installs the hidden clock number for one test and restores "none" afterwards.
class HiddenClockScope
{
public:
    explicit HiddenClockScope(int clock) { setHiddenClock(clock); }
    ~HiddenClockScope() { setHiddenClock(-1); }
    HiddenClockScope(const HiddenClockScope&) = delete;
    HiddenClockScope& operator=(const HiddenClockScope&) = delete;
};

/// Property bounds holding the difference constraints of x_i - x_j <= bound.
ExtrapolationInfo propertyWithDifference(int i, int j, int32_t bound)
{
    ClockTerm term;
    term.possibleClocksI = {i};
    term.possibleClocksJ = {j};
    term.boundMin = bound;
    term.boundMax = bound;
    ExtrapolationInfo info;
    Counted<Expression>(new ClockExpr(term))->accept(info);
    return info;
}

/// The stages under test; LUMerged is the LU stage with "verifier:EXTRAPOLATE_LU" false.
enum class Kind
{
    Reduction,
    Global,
    Local,
    LU,
    LUMerged
};

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Reduction:
        return "ActiveClockReduction";
    case Kind::Global:
        return "Global";
    case Kind::Local:
        return "Local";
    case Kind::LU:
        return "LowerUpper";
    case Kind::LUMerged:
        return "LowerUpperMerged";
    }
    return "?";
}

/// A new, unconfigured stage of the kind.
std::unique_ptr<Stage> newStage(Kind kind)
{
    switch (kind) {
    case Kind::Reduction:
        return std::make_unique<ActiveClockReductionFilter>();
    case Kind::Global:
        return std::unique_ptr<Stage>(dynamic_cast<Stage*>(makeExtrapolationFilter(nullptr, "")));
    case Kind::Local:
        return std::unique_ptr<Stage>(dynamic_cast<Stage*>(makeLocalExtrapolationFilter(nullptr, "")));
    case Kind::LU:
    case Kind::LUMerged:
        return std::unique_ptr<Stage>(dynamic_cast<Stage*>(makeLULocalExtrapolationFilter(nullptr, "")));
    }
    return nullptr;
}

class ExtrapolationStageTest : public fixtures::SuccessorFixture
{
protected:
    /// Compiles the model and completes its processes as the model checker's set-up does,
    /// first adding the hidden clock when asked; answers the hidden clock's number (or -1).
    int prepare(const std::string& text, bool withHiddenClock = false)
    {
        compile(text);
        int hidden = -1;
        if (withHiddenClock && system) {
            hidden = static_cast<int>(system->dimension());
            system->addClock("#tau");
        }
        if (system) system->finalizeProcesses();
        return hidden;
    }

    /// A stage of the kind on the compiled system with the property's bounds (when given),
    /// initialised and connected to the recorder.
    std::unique_ptr<Stage> stage(Kind kind, ExtrapolationInfo* property = nullptr)
    {
        std::unique_ptr<Stage> filter = configured(kind, property);
        filter->init();
        filter->connect(&recorder);
        return filter;
    }

    /// A stage of the kind with the system and the property's bounds (when given) sent.
    std::unique_ptr<Stage> configured(Kind kind, ExtrapolationInfo* property = nullptr)
    {
        std::unique_ptr<Stage> filter = newStage(kind);
        pipeline::sendProperty(*filter, pipeline::systemKey, system.get());
        if (property != nullptr) pipeline::sendProperty(*filter, pipeline::expressionInfoKey, property);
        bool separate = kind != Kind::LUMerged;  // senders pass the address of a local
        pipeline::sendProperty(*filter, pipeline::extrapolateLUKey, &separate);
        return filter;
    }

    /// A state of the system in the given local location of each process (in process order),
    /// whose zone is the box of ranges (every other clock only non-negative).
    SymbolicState* stateAt(const std::vector<int>& localLocations, const std::vector<ClockRange>& ranges)
    {
        SymbolicState* state = system->makeInitialState();
        for (size_t p = 0; p < localLocations.size(); ++p)
            state->locations[p] =
                system->getProcesses()[p]->getLocations()[static_cast<size_t>(localLocations[p])];
        state->zone.setInit();
        for (const ClockRange& range : ranges) {
            state->zone.constrain(range.clock, 0, dbm::rawWeak(range.hi));
            state->zone.constrain(0, range.clock, dbm::rawWeak(-range.lo));
        }
        return state;
    }

    /// The zone the stage forwards for state (which it takes over).
    const dbm::fed_t& forwarded(Stage& filter, SymbolicState* state)
    {
        recorder.clear();
        Successor x;
        x.state = state;
        EXPECT_TRUE(filter.put(&x));
        EXPECT_EQ(recorder.successors.size(), 1u);
        return recorder.successors.back().state->zone;
    }

    /// The number of the clock declared under name.
    cindex_t clock(const std::string& name) const
    {
        auto* variable = dynamic_cast<ClockVariable*>(system->findVariable(name));
        EXPECT_NE(variable, nullptr) << name;
        return variable == nullptr ? 0 : static_cast<cindex_t>(variable->getClock());
    }

    fixtures::SuccessorRecorder recorder;
};

bool holds(const dbm::fed_t& zone, const Point& point)
{
    return zone.containsInt(point.data(), static_cast<cindex_t>(point.size()));
}

/// True when every integer point of small's with clock values up to 12 is in large.
bool includesSmallPoints(const dbm::fed_t& large, const dbm::fed_t& small)
{
    const cindex_t dim = small.getDimension();
    Point p(dim, 0);
    while (true) {
        if (holds(small, p) && !holds(large, p)) return false;
        cindex_t k = 1;
        while (k < dim && p[k] == 12) p[k++] = 0;
        if (k >= dim) return true;
        ++p[k];
    }
}

// ---- Active clocks -----------------------------------------------------------------------

// P bounds x in a (until a -> b resets it); c is reached from nowhere and compares the clocks
// y and z with each other, so z is active only there; w appears nowhere in the model.
const char* const activeClockModel =
    "clock x, y, z, w;\n"
    "process P() { state a, b, c; init a;\n"
    "  trans a -> b { guard x < 5; assign x = 0; }, c -> c { guard y - z < 3; }; }\n"
    "system P;";

TEST_F(ExtrapolationStageTest, ClocksAreKeptOnlyWhereTheCurrentLocationCanCompareThem)
{
    prepare(activeClockModel);
    std::unique_ptr<Stage> filter = stage(Kind::Reduction);
    const std::vector<ClockRange> box{{1, 2, 2}, {2, 2, 2}, {3, 2, 2}, {4, 2, 2}};
    // A freed clock admits any value: probe each clock with 9 while the others stay at 2.
    auto probe = [](cindex_t clockNumber) {
        Point p(5, 2);
        p[0] = 0;
        p[clockNumber] = 9;
        return p;
    };

    const dbm::fed_t& atA = forwarded(*filter, stateAt({0}, box));
    EXPECT_FALSE(holds(atA, probe(clock("x")))) << "x is compared in a";
    EXPECT_TRUE(holds(atA, probe(clock("y"))));
    EXPECT_TRUE(holds(atA, probe(clock("z"))));
    EXPECT_TRUE(holds(atA, probe(clock("w"))));

    const dbm::fed_t& atC = forwarded(*filter, stateAt({2}, box));
    EXPECT_TRUE(holds(atC, probe(clock("x"))));
    EXPECT_FALSE(holds(atC, probe(clock("y"))));
    EXPECT_FALSE(holds(atC, probe(clock("z")))) << "z takes part in c's difference constraint only";
    EXPECT_TRUE(holds(atC, probe(clock("w"))));
}

TEST_F(ExtrapolationStageTest, AClockBoundedOnlyByThePropertyStaysActiveEverywhere)
{
    prepare(activeClockModel);
    ExtrapolationInfo property;
    property.addUpperBound(clock("w"), 7);
    std::unique_ptr<Stage> filter = stage(Kind::Reduction, &property);
    for (int location : {0, 1, 2}) {
        const dbm::fed_t& zone = forwarded(*filter, stateAt({location}, {{clock("w"), 3, 3}}));
        EXPECT_TRUE(holds(zone, {0, 0, 0, 0, 3})) << "location " << location;
        EXPECT_FALSE(holds(zone, {0, 0, 0, 0, 4})) << "location " << location;
    }
}

TEST_F(ExtrapolationStageTest, TheHiddenClockIsNeverFreed)
{
    const cindex_t tau = static_cast<cindex_t>(
        prepare("process P() { state a, b; init a; trans a -> b {}; }\nsystem P;", true));
    HiddenClockScope hidden(static_cast<int>(tau));
    std::unique_ptr<Stage> filter = stage(Kind::Reduction);
    for (int location : {0, 1}) {
        const dbm::fed_t& zone = forwarded(*filter, stateAt({location}, {{tau, 3, 3}}));
        EXPECT_TRUE(holds(zone, {0, 3})) << "at " << location;
        EXPECT_FALSE(holds(zone, {0, 4})) << "at " << location;
    }
}

// ---- Extrapolation bounds -------------------------------------------------------------------

// a compares x with 4 and b with 10 (a -> b resets x, so b's bound does not reach a); Q's c
// compares y with 6 and d compares nothing.
const char* const twoProcessModel =
    "clock x, y;\n"
    "process P() { state a, b; init a;\n"
    "  trans a -> b { guard x >= 4; assign x = 0; }, b -> a { guard x >= 10; assign x = 0; }; }\n"
    "process Q() { state c, d; init c; trans c -> d { guard y >= 6; assign y = 0; }; }\n"
    "system P, Q;";

// Only a lower-bound guard on x in a, and only an upper-bound guard in b.
const char* const oneSidedModel =
    "clock x;\n"
    "process P() { state a, b, c; init a; trans a -> c { guard x >= 3; }, b -> c { guard x <= 5; }; }\n"
    "system P;";

// The global stage may not cross x - y < 3 when it extrapolates x beyond 3.
const char* const differenceModel = "clock x, y;\n"
                                    "process P() { state a, b; init a; trans a -> b { guard x - y < 3; }; }\n"
                                    "system P;";

struct BoundsCase
{
    const char* name;
    const char* model;
    Kind kind;
    std::vector<int> locations;
    std::vector<ClockRange> zone;
    std::vector<Point> inside;
    std::vector<Point> outside;
};

class ExtrapolationBoundsTest : public ExtrapolationStageTest,
                                public ::testing::WithParamInterface<BoundsCase>
{};

TEST_P(ExtrapolationBoundsTest, ForwardsTheZoneExtrapolatedByItsBounds)
{
    const BoundsCase& c = GetParam();
    prepare(c.model);
    std::unique_ptr<Stage> filter = stage(c.kind);
    SymbolicState* state = stateAt(c.locations, c.zone);
    const dbm::fed_t original = state->zone;
    const dbm::fed_t& zone = forwarded(*filter, state);
    for (const Point& p : c.inside) EXPECT_TRUE(holds(zone, p)) << ::testing::PrintToString(p);
    for (const Point& p : c.outside) EXPECT_FALSE(holds(zone, p)) << ::testing::PrintToString(p);
    if (c.kind != Kind::Reduction) {
        EXPECT_TRUE(includesSmallPoints(zone, original)) << "only adds valuations";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtrapolationBoundsTest,
    ::testing::Values(
        // x == 7 in a: the local stage knows only a's bound 4, the global one the model's 10.
        BoundsCase{"LocalUsesTheCurrentLocationsBound",
                   twoProcessModel,
                   Kind::Local,
                   {0, 0},
                   {{1, 7, 7}, {2, 1, 1}},
                   {{0, 100, 1}},
                   {{0, 4, 1}, {0, 7, 2}}},
        BoundsCase{"GlobalUsesTheModelWideBound",
                   twoProcessModel,
                   Kind::Global,
                   {0, 0},
                   {{1, 7, 7}, {2, 1, 1}},
                   {{0, 7, 1}},
                   {{0, 8, 1}, {0, 100, 1}}},
        // y == 3 in (a, d): no current location bounds y, so the local stage frees it.
        BoundsCase{"LocalFreesAClockNoCurrentLocationBounds",
                   twoProcessModel,
                   Kind::Local,
                   {0, 1},
                   {{1, 2, 2}, {2, 3, 3}},
                   {{0, 2, 0}, {0, 2, 100}},
                   {{0, 3, 3}}},
        BoundsCase{"LocalKeepsAClockWithinTheBoundOfAnotherProcessesLocation",
                   twoProcessModel,
                   Kind::Local,
                   {0, 0},
                   {{1, 2, 2}, {2, 3, 3}},
                   {{0, 2, 3}},
                   {{0, 2, 4}, {0, 2, 2}}},
        // The lower-bound guard x >= 3 bounds which upper bounds are kept: x <= 2 must stay.
        BoundsCase{"LowerUpperKeepsTheUpperBoundBelowALowerBoundGuard",
                   oneSidedModel,
                   Kind::LU,
                   {0},
                   {{1, 1, 2}},
                   {{0, 0}},
                   {{0, 3}}},
        // The upper-bound guard x <= 5 bounds which lower bounds are kept: x >= 7 stays > 5.
        BoundsCase{"LowerUpperKeepsTheLowerBoundAboveAnUpperBoundGuard",
                   oneSidedModel,
                   Kind::LU,
                   {1},
                   {{1, 7, 7}},
                   {{0, 6}, {0, 100}},
                   {{0, 5}}},
        BoundsCase{"MergedLowerUpperUsesTheLargerBoundOnBothSides",
                   oneSidedModel,
                   Kind::LUMerged,
                   {0},
                   {{1, 1, 2}},
                   {},
                   {{0, 0}, {0, 3}}},
        BoundsCase{"LocalUsesTheLargerBoundOnBothSides",
                   oneSidedModel,
                   Kind::Local,
                   {0},
                   {{1, 1, 2}},
                   {{0, 1}, {0, 2}},
                   {{0, 0}, {0, 3}}},
        // x == 10, y == 8 lies on the side x - y < 3; extrapolating x must not leave it.
        BoundsCase{"GlobalNeverCrossesADifferenceConstraint",
                   differenceModel,
                   Kind::Global,
                   {0},
                   {{1, 10, 10}, {2, 8, 8}},
                   {{0, 10, 8}, {0, 12, 10}},
                   {{0, 11, 8}, {0, 20, 10}}},
        // x == 12 and y == 8 in (a, d): both beyond the model's 10 and 6, then y is freed.
        BoundsCase{"GlobalWithoutDifferencesExtrapolatesAndFreesInactiveClocks",
                   twoProcessModel,
                   Kind::Global,
                   {0, 1},
                   {{1, 12, 12}, {2, 8, 8}},
                   {{0, 11, 0}, {0, 100, 50}},
                   {{0, 10, 3}}}),
    [](const ::testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.name); });

TEST_F(ExtrapolationStageTest, MergedLowerUpperKeepsTheHiddenClocksSeparateBounds)
{
    const cindex_t tau = static_cast<cindex_t>(prepare(oneSidedModel, true));
    HiddenClockScope hidden(static_cast<int>(tau));
    // Fastest traces ask for exact lower bounds of "#tau": a large upper-bound constant.
    ExtrapolationInfo property;
    property.addUpperBound(tau, 0x3fffffff);
    std::unique_ptr<Stage> filter = stage(Kind::LUMerged, &property);
    const dbm::fed_t& zone = forwarded(*filter, stateAt({0}, {{1, 1, 2}, {tau, 3, 3}}));
    EXPECT_TRUE(holds(zone, {0, 2, 100})) << "no lower-bound constant: upper bounds of #tau are dropped";
    EXPECT_FALSE(holds(zone, {0, 2, 2})) << "its lower bound stays exact";
    EXPECT_FALSE(holds(zone, {0, 0, 3})) << "x's bounds are merged: its lower bound stays";
}

// What the fastest-trace set-up sends: an infinite bound for "#tau" in the map the lower/upper
// stage reads as upper-bound constants. Every stage a fastest-trace search may run with then
// keeps the lower bound of "#tau" (the time the cost reads) and drops its upper bounds, so that
// the rounds of a periodic model, which only raise "#tau", are covered by the first one.
TEST_F(ExtrapolationStageTest, EveryFastestTraceStageDropsOnlyTheUpperBoundsOfTheHiddenClock)
{
    const cindex_t tau = static_cast<cindex_t>(prepare(oneSidedModel, true));
    HiddenClockScope hidden(static_cast<int>(tau));
    ExtrapolationInfo property;
    property.addUpperBound(tau, 0x3fffffff);
    std::vector<std::pair<std::string, std::unique_ptr<Stage>>> stages;
    for (Kind kind : {Kind::Global, Kind::LU, Kind::LUMerged})
        stages.emplace_back(kindName(kind), stage(kind, &property));
    stages.emplace_back("HiddenClock", std::unique_ptr<Stage>(dynamic_cast<Stage*>(
                                           makeHiddenClockFilter(nullptr, ""))));
    stages.back().second->connect(&recorder);
    for (auto& [name, filter] : stages) {
        const dbm::fed_t& zone = forwarded(*filter, stateAt({0}, {{1, 1, 2}, {tau, 3, 3}}));
        EXPECT_TRUE(holds(zone, {0, 2, 100})) << name << ": the upper bounds of #tau are dropped";
        EXPECT_FALSE(holds(zone, {0, 2, 2})) << name << ": its lower bound stays exact";
    }
}

// ---- Difference constraints under local extrapolation ---------------------------------------

struct DifferenceCase
{
    const char* name;
    Kind kind;
    const char* model;
    bool propertyHasDifference;
};

class LocalDifferenceTest : public ExtrapolationStageTest,
                            public ::testing::WithParamInterface<DifferenceCase>
{};

TEST_P(LocalDifferenceTest, InitRaisesTheDiagonalError)
{
    const DifferenceCase& c = GetParam();
    prepare(c.model);
    ExtrapolationInfo property;
    if (c.propertyHasDifference) property = propertyWithDifference(1, 2, 2);
    std::unique_ptr<Stage> filter = configured(c.kind, &property);
    try {
        filter->init();
        ADD_FAILURE() << "the difference constraint was accepted";
    } catch (const RuntimeException& error) {
        EXPECT_STREQ(error.what(), "Local extrapolation is used with diagonal constraints.");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalDifferenceTest,
    ::testing::Values(DifferenceCase{"LocalModel", Kind::Local, differenceModel, false},
                      DifferenceCase{"LocalProperty", Kind::Local, twoProcessModel, true},
                      DifferenceCase{"LowerUpperModel", Kind::LU, differenceModel, false},
                      DifferenceCase{"LowerUpperProperty", Kind::LU, twoProcessModel, true}),
    [](const ::testing::TestParamInfo<DifferenceCase>& info) { return std::string(info.param.name); });

TEST_F(ExtrapolationStageTest, GlobalExtrapolationAcceptsDifferenceConstraints)
{
    prepare(differenceModel);
    ExtrapolationInfo property = propertyWithDifference(2, 1, 4);
    EXPECT_NO_THROW(stage(Kind::Global, &property));
}

// ---- Every stage as a pipeline component ------------------------------------------------------

class EveryStageTest : public ExtrapolationStageTest, public ::testing::WithParamInterface<Kind>
{};

TEST_P(EveryStageTest, AModelWithoutClocksForwardsTheSuccessorUnchanged)
{
    prepare("process P() { state a, b; init a; trans a -> b {}; }\nsystem P;");
    std::unique_ptr<Stage> filter = stage(GetParam());
    SymbolicState* state = system->makeInitialState();
    const dbm::fed_t original = state->zone;
    Successor x;
    x.state = state;
    EXPECT_TRUE(filter->put(&x));
    ASSERT_EQ(recorder.successors.size(), 1u);
    EXPECT_EQ(recorder.successors[0].state, state);
    EXPECT_EQ(state->zone.relation(original), dbm::Equal);
}

TEST_P(EveryStageTest, AnswersWhatTheNextStageAnswers)
{
    prepare(twoProcessModel);
    std::unique_ptr<Stage> filter = stage(GetParam());
    recorder.answer = false;
    Successor x;
    x.state = stateAt({0, 0}, {});
    EXPECT_FALSE(filter->put(&x));
    EXPECT_EQ(recorder.successors.size(), 1u) << "the state went on";
}

TEST_P(EveryStageTest, IgnoresKeysItDoesNotKnow)
{
    prepare(twoProcessModel);
    std::unique_ptr<Stage> filter = configured(GetParam());
    bool flag = true;
    const char systemText[] = "verifier:SYSTEM";  // the key's text at another address
    filter->setProperty(systemText, nullptr);
    filter->setProperty(pipeline::stopKey, &flag);
    EXPECT_NO_THROW(filter->init());
}

TEST_P(EveryStageTest, InitWithoutASystemIsABug)
{
    std::unique_ptr<Stage> filter = newStage(GetParam());
    EXPECT_THROW(filter->init(), Bug);
}

TEST_P(EveryStageTest, GivesTheStateBackWhenItsZoneDoesNotFit)
{
    prepare("process P() { state a; init a; }\nsystem P;");
    std::unique_ptr<Stage> filter = stage(GetParam());
    SymbolicState* state = system->makeInitialState();
    state->zone = dbm::fed_t(3);
    state->zone.setInit();
    const size_t pooled = system->pooledStates();
    Successor x;
    x.state = state;
    EXPECT_THROW(filter->put(&x), Bug);
    EXPECT_EQ(system->pooledStates(), pooled + 1);
    EXPECT_TRUE(recorder.successors.empty());
}

INSTANTIATE_TEST_SUITE_P(Stages, EveryStageTest,
                         ::testing::Values(Kind::Reduction, Kind::Global, Kind::Local, Kind::LU,
                                           Kind::LUMerged),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return std::string(kindName(info.param));
                         });

}  // namespace
