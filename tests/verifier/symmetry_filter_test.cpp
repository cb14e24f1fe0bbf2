// The symmetry reduction: canonical forms of states under permutations of scalarset elements.
#include "verifier/symmetry_filter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/start_up_switches.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor_fixture.h"
#include "runtime/exceptions.h"
#include "runtime/location.h"
#include "runtime/variable.h"

namespace {

/// A sink that keeps every state it is given and answers from a script (true once the script
/// is used up).
class KeepingSink : public pipeline::Sink<Successor>
{
public:
    ~KeepingSink() override
    {
        for (SymbolicState* state : states) state->release();
    }
    bool put(Successor* successor) override
    {
        states.push_back(successor->state);
        transitions.push_back(successor->transition);
        const size_t call = states.size() - 1;
        return call < answers.size() ? answers[call] : true;
    }
    std::vector<bool> answers;
    std::vector<SymbolicState*> states;
    std::vector<EdgeTuple> transitions;
};

class SymmetryFixture : public fixtures::SuccessorFixture
{
protected:
    void TearDown() override
    {
        filter.reset();
        fixtures::SuccessorFixture::TearDown();
    }

    /// Compiles text and sets the filter up on it, with sink behind it.
    void prepare(const std::string& text)
    {
        ASSERT_NO_FATAL_FAILURE(compile(text));
        filter->setProperty(pipeline::scalarsetInfoKey,
                            pipeline::scalarsetInfoKey.wrap(&compiler->getScalarsetInfo()));
        filter->setProperty(pipeline::systemKey, pipeline::systemKey.wrap(system.get()));
        filter->connect(&sink);
        filter->init();
    }

    Variable* variable(const std::string& name) const
    {
        Variable* found = system->findVariable(name);
        EXPECT_NE(found, nullptr) << "no variable " << name;
        return found;
    }
    int32_t value(SymbolicState* state, const std::string& name) const
    {
        return variable(name)->getValue(state);
    }
    void set(SymbolicState* state, const std::string& name, int32_t v) const
    {
        variable(name)->setValue(state, v);
    }
    cindex_t clock(const std::string& name) const { return static_cast<cindex_t>(variable(name)->getSlot()); }

    /// Moves process to its location of that local number.
    void moveTo(SymbolicState* state, const std::string& name, int local)
    {
        Process* p = process(name);
        state->locations[p->getNumber()] = p->getLocations()[static_cast<size_t>(local)];
    }
    int localOf(SymbolicState* state, const std::string& name)
    {
        return state->locations[process(name)->getNumber()]->getLocalNumber();
    }

    /// Hands state to the filter and answers what left it last (the filter's own successor).
    SymbolicState* canonical(SymbolicState* state)
    {
        Successor successor;
        successor.state = state;
        filter->put(&successor);
        return sink.states.back();
    }

    /// Same locations, integer and meta vectors, and zone.
    static void expectSameState(SymbolicState* a, SymbolicState* b)
    {
        EXPECT_TRUE(a->equalDiscrete(*b));
        const int metaCount = static_cast<int>(a->system->getMetaVariables().size());
        EXPECT_TRUE(
            std::equal(a->getMetaVariables(), a->getMetaVariables() + metaCount, b->getMetaVariables()));
        EXPECT_EQ(a->zone.relation(b->zone), dbm::Equal);
    }

    KeepingSink sink;
    std::unique_ptr<SymmetryFilter> filter{new SymmetryFilter()};
};

// ---- The order and the exchanges.

// Three elements alike but for a scalarset-typed variable declared first: it ends up pointing
// at element 0 (and so does a meta variable that pointed at the same element).
TEST_F(SymmetryFixture, APointerAtTheLastOfThreeLikeElementsPointsAtTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(prepare("typedef scalar[3] S; S turn; int[0,3] v[S]; meta S seen;\n"
                                    "process P(const S i) { state A, B; init A; }\nsystem P;"));
    SymbolicState* state = initialState();
    set(state, "turn", 2);
    set(state, "seen", 2);
    SymbolicState* result = canonical(state);
    EXPECT_EQ(value(result, "turn"), 0);
    EXPECT_EQ(value(result, "seen"), 0);
    for (const char* name : {"v[0]", "v[1]", "v[2]"}) EXPECT_EQ(value(result, name), 0) << name;
}

// Element k is (local location, v, exact clock value); owner points at one element. Every
// permutation of the elements must reach the canonical form of the identity: the locations
// tie for elements 0 and 2, the variables too, and their clocks decide.
TEST_F(SymmetryFixture, EveryPermutationOfAStateReachesOneCanonicalForm)
{
    ASSERT_NO_FATAL_FAILURE(
        prepare("typedef scalar[3] S; S owner; int[0,9] v[S]; clock x[S]; meta int m[S];\n"
                "process P(const S i) { state A, B, C; init A; }\nsystem P;"));
    struct Element
    {
        int location;
        int v;
        int clock;
        int meta;
    };
    const std::array<Element, 3> elements{{{1, 4, 3, 7}, {0, 5, 1, 8}, {1, 4, 2, 9}}};
    const int owner = 1;
    std::array<int, 3> permutation{0, 1, 2};
    SymbolicState* first = nullptr;
    do {
        SymbolicState* state = initialState();
        state->zone.setInit();
        for (int k = 0; k < 3; ++k) {
            const Element& e = elements[static_cast<size_t>(permutation[static_cast<size_t>(k)])];
            const std::string index = "[" + std::to_string(k) + "]";
            moveTo(state, "P(" + std::to_string(k) + ")", e.location);
            set(state, "v" + index, e.v);
            set(state, "m" + index, e.meta);
            state->zone.constrainClock(clock("x" + index), e.clock);
            if (permutation[static_cast<size_t>(k)] == owner) set(state, "owner", k);
        }
        SymbolicState* result = canonical(state);
        SCOPED_TRACE(::testing::Message() << permutation[0] << permutation[1] << permutation[2]);
        if (first == nullptr) {
            first = result;
            // Ordered: location A first, then the two in B by clock value.
            EXPECT_EQ(localOf(result, "P(0)"), 0);
            EXPECT_EQ(value(result, "v[0]"), 5);
            EXPECT_EQ(value(result, "m[1]"), 9);
            EXPECT_EQ(value(result, "owner"), 0);
            EXPECT_TRUE(result->zone.satisfies(clock("x[2]"), 0, dbm::rawWeak(3)));
            EXPECT_TRUE(result->zone.satisfies(0, clock("x[2]"), dbm::rawWeak(-3)));
        } else {
            expectSameState(result, first);
        }
    } while (std::next_permutation(permutation.begin(), permutation.end()));
}

TEST_F(SymmetryFixture, ACanonicalStateIsItsOwnCanonicalForm)
{
    ASSERT_NO_FATAL_FAILURE(prepare("typedef scalar[3] S; int[0,9] v[S]; clock x[S];\n"
                                    "process P(const S i) { state A, B; init A; }\nsystem P;"));
    SymbolicState* state = initialState();
    state->zone.setInit();
    set(state, "v[0]", 5);
    set(state, "v[1]", 5);
    set(state, "v[2]", 2);
    state->zone.constrainClock(clock("x[0]"), 4);
    moveTo(state, "P(1)", 1);
    SymbolicState* once = canonical(state);
    SymbolicState* copy = once->clone();
    SymbolicState* twice = canonical(copy);
    expectSameState(twice, sink.states[0]);
    // The sort did work on the first pass: v[2] = 2 comes first among those in A.
    EXPECT_EQ(value(sink.states[0], "v[0]"), 2);
    EXPECT_EQ(localOf(sink.states[0], "P(2)"), 1);
}

// Elements pointing into their own scalarset compare by what they point at once exchanged:
// with every element pointing at element 1, exchanging makes every element point at 0; two
// elements pointing at each other tie, and the pointer at element 0 decides before w does.
TEST_F(SymmetryFixture, ElementVariablesOfTheScalarsetTypeAreRemapped)
{
    ASSERT_NO_FATAL_FAILURE(prepare("typedef scalar[2] S; S succ[S]; int[0,9] w[S];\n"
                                    "process P() { state A; init A; }\nsystem P;"));
    struct Case
    {
        std::array<int, 4> before;  // succ[0], succ[1], w[0], w[1]
        std::array<int, 4> after;
    };
    const char* const names[] = {"succ[0]", "succ[1]", "w[0]", "w[1]"};
    for (const Case& c : {Case{{1, 1, 0, 0}, {0, 0, 0, 0}}, Case{{0, 0, 0, 0}, {0, 0, 0, 0}},
                          Case{{1, 0, 5, 3}, {1, 0, 5, 3}}, Case{{0, 1, 5, 3}, {0, 1, 3, 5}}}) {
        SCOPED_TRACE(::testing::Message() << c.before[0] << c.before[1] << c.before[2] << c.before[3]);
        SymbolicState* state = initialState();
        for (size_t i = 0; i < 4; ++i) set(state, names[i], c.before[i]);
        SymbolicState* result = canonical(state);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(value(result, names[i]), c.after[i]) << names[i];
    }
}

// Two elements alike in locations and variables are ordered by their clocks alone.
struct ClockCase
{
    const char* name;
    std::vector<dbm::ClockConstraint> zone;  // on clocks 1 (x[0]) and 2 (x[1])
    bool exchanged;
};

class ClockOrder : public SymmetryFixture, public ::testing::WithParamInterface<ClockCase>
{};

TEST_P(ClockOrder, TheElementWhoseClockIsNeverAboveComesFirst)
{
    ASSERT_NO_FATAL_FAILURE(prepare("typedef scalar[2] S; clock x[S];\n"
                                    "process P() { state A; init A; }\nsystem P;"));
    ASSERT_EQ(clock("x[0]"), 1u);
    ASSERT_EQ(clock("x[1]"), 2u);
    SymbolicState* state = initialState();
    state->zone.setInit();
    ASSERT_TRUE(state->zone.constrainN(GetParam().zone.data(), GetParam().zone.size()));
    dbm::fed_t expected = state->zone;
    if (GetParam().exchanged) expected.swapClocks(1, 2);
    EXPECT_EQ(canonical(state)->zone.relation(expected), dbm::Equal);
}

INSTANTIATE_TEST_SUITE_P(SymmetryFilter, ClockOrder,
                         ::testing::Values(ClockCase{"Unrelated", {}, false},
                                           ClockCase{"Equal", {{1, 2, 1}, {2, 1, 1}}, false},
                                           ClockCase{"FirstNeverAbove", {{1, 2, dbm::rawWeak(0)}}, false},
                                           ClockCase{"SecondNeverAbove", {{2, 1, dbm::rawWeak(0)}}, true},
                                           ClockCase{"SecondAlwaysBelow", {{2, 1, dbm::rawStrict(-1)}}, true},
                                           ClockCase{"BoundedDifferenceBothWays",
                                                     {{1, 2, dbm::rawWeak(2)}, {2, 1, dbm::rawWeak(1)}},
                                                     false}),
                         [](const ::testing::TestParamInfo<ClockCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SymmetryFixture, ASingleElementScalarsetLeavesTheStateAlone)
{
    ASSERT_NO_FATAL_FAILURE(prepare("typedef scalar[1] S; S s; int[0,3] v[S];\n"
                                    "process P(const S i) { state A, B; init A; }\nsystem P;"));
    SymbolicState* state = initialState();
    set(state, "v[0]", 3);
    moveTo(state, "P(0)", 1);
    SymbolicState* result = canonical(state);
    EXPECT_EQ(value(result, "v[0]"), 3);
    EXPECT_EQ(localOf(result, "P(0)"), 1);
}

// ---- The successors that leave the filter.

TEST_F(SymmetryFixture, EachZoneLeavesAsASuccessorOfItsOwnTheFirstLast)
{
    ASSERT_NO_FATAL_FAILURE(prepare("typedef scalar[2] S; clock x[S]; int[0,3] v[S];\n"
                                    "process P() { state A; init A; }\nsystem P;"));
    SymbolicState* state = initialState();
    set(state, "v[0]", 3);
    state->zone.setEmpty();
    // Zone z holds x[0] = z exactly, x[1] = 0 (canonical after the exchange: x[1] = z).
    for (int z = 1; z <= 3; ++z) {
        dbm::fed_t zone(state->zone.getDimension());
        zone.setInit();
        zone.constrainClock(1, z);
        zone.constrainClock(2, 0);
        state->zone.appendEnd(zone);
    }
    ASSERT_EQ(state->zone.size(), 3u);
    const EdgeTuple transition = emptyEdgeTuple;
    Successor successor;
    successor.state = state;
    successor.transition = transition;
    sink.answers = {false, false, false};
    EXPECT_FALSE(filter->put(&successor));
    ASSERT_EQ(sink.states.size(), 3u);
    EXPECT_EQ(sink.states[2], state);
    const std::array<int, 3> clockValues{2, 3, 1};
    for (size_t i = 0; i < 3; ++i) {
        SymbolicState* out = sink.states[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(out->zone.size(), 1u);
        EXPECT_EQ(sink.transitions[i], transition);
        EXPECT_EQ(value(out, "v[1]"), 3);
        EXPECT_TRUE(out->zone.satisfies(2, 0, dbm::rawWeak(clockValues[i])));
        EXPECT_TRUE(out->zone.satisfies(0, 2, dbm::rawWeak(-clockValues[i])));
    }
    EXPECT_NE(sink.states[0], sink.states[1]);
}

// The answer is true when the next stage took at least one of the pieces.
TEST_F(SymmetryFixture, ThePutAnswersWhetherAnyPieceWasTaken)
{
    ASSERT_NO_FATAL_FAILURE(prepare("typedef scalar[2] S; clock x[S];\n"
                                    "process P() { state A; init A; }\nsystem P;"));
    for (const std::vector<bool>& answers :
         {std::vector<bool>{true, false}, std::vector<bool>{false, true}}) {
        SymbolicState* state = initialState();
        state->zone.setEmpty();
        for (int z = 1; z <= 2; ++z) {
            dbm::fed_t zone(state->zone.getDimension());
            zone.setInit();
            zone.constrainClock(1, z);
            state->zone.appendEnd(zone);
        }
        sink.answers = answers;
        sink.answers.insert(sink.answers.begin(), sink.states.size(), true);
        Successor successor;
        successor.state = state;
        EXPECT_TRUE(filter->put(&successor));
    }
}

// ---- Set-up.

TEST(SymmetrySwitch, TheFactoryFollowsTheEnvironment)
{
    std::unique_ptr<pipeline::Connectable> made(makeSymmetryFilter(nullptr, "symmetry-filter"));
    if (std::getenv("QUORVA_DISABLE_SYMMETRY") != nullptr) {
        EXPECT_TRUE(startUpSwitches().disableSymmetry);
        EXPECT_EQ(made.get(), nullptr);
    } else {
        EXPECT_FALSE(startUpSwitches().disableSymmetry);
        EXPECT_NE(dynamic_cast<SymmetryFilter*>(made.get()), nullptr);
    }
}

TEST_F(SymmetryFixture, TheDumpListsEveryRecord)
{
    ASSERT_NO_FATAL_FAILURE(prepare("typedef scalar[2] S; S s; int[0,3] v[S]; clock x[S];\n"
                                    "process P() { state A; init A; }\nsystem P;"));
    std::ostringstream out;
    filter->print(out);
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("*** Compiled Scalarset Info ***\nNumber of scalarsets = 1\n0:\tsize =     2\n", 0),
              0u)
        << text;
    EXPECT_NE(text.find("  \tdata =     {s}\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  \t\t1:  \tlocations: {}\n  \t\t\tvariables: {v[1]}\n"), std::string::npos) << text;
}

TEST_F(SymmetryFixture, InitWithoutASystemIsABug)
{
    ASSERT_NO_FATAL_FAILURE(
        compile("typedef scalar[2] S; S s;\nprocess P() { state A; init A; }\nsystem P;"));
    SymmetryFilter bare;
    bare.setProperty(pipeline::scalarsetInfoKey,
                     pipeline::scalarsetInfoKey.wrap(&compiler->getScalarsetInfo()));
    EXPECT_THROW(bare.init(), Bug);
}

}  // namespace
