// The runtime system's builder operations, lookup and printing.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/system.h"
#include "runtime_fixtures.h"

namespace {

using fixtures::PointState;

// Each process gets the next number, and a constant variable holding that number is added. Here
// the first process's constant is also the first variable, so its index is 0.
TEST(RuntimeSystem, AddProcessNumbersItAndAddsItsNumberAsAConstant)
{
    System system;
    Counted<Process> first(new Process(1, "P"));
    Counted<Process> second(new Process(1, "Q"));
    Variable* a = system.addProcess(first);
    Variable* b = system.addProcess(second);
    EXPECT_EQ(first->getNumber(), 0);
    EXPECT_EQ(second->getNumber(), 1);
    EXPECT_EQ(a->getValue(nullptr), 0);
    EXPECT_EQ(b->getValue(nullptr), 1);
    EXPECT_EQ(a->getIndex(), 0u);
    EXPECT_EQ(system.processCount(), 2);
}

// Constant 7 takes variable 0, t(0) variable 1, i variable 2 and x variable 3. `getClocks` lists
// those variable indices, `dimension` counts the two clocks, and a clock's value is its clock
// index. `collectClocks` maps variable indices to clock indices and drops 0, 2 and 99, which are
// not clocks.
TEST(RuntimeSystem, ClocksRecordTheIndexOfTheirVariable)
{
    System system;
    system.addConstant(7);
    Variable* zero = system.addClock("t(0)");
    system.addStateVariable("i", 0, 3, 1);
    Variable* x = system.addClock("x");
    ASSERT_EQ(system.getClocks(), (std::vector<int>{1, 3}));
    EXPECT_EQ(system.dimension(), 2u);
    EXPECT_EQ(zero->getValue(nullptr), 0);
    EXPECT_EQ(x->getValue(nullptr), 1);
    EXPECT_EQ(system.collectClocks({0, 1, 2, 3, 99}), (std::set<int>{0, 1}));
    EXPECT_TRUE(x->getReadVariables().count(3));
}

// State variables a and b take integer slots 0 and 1, while m takes meta slot 0. The lists hold
// variable indices: a is 0, m is 1, b is 2 and s is 3. The static variable s has no slot and is
// not in the initialised list.
TEST(RuntimeSystem, StateAndMetaVariablesTakeConsecutiveSlotsAndAreInitialised)
{
    System system;
    system.addStateVariable("a", 0, 3, 1);
    system.addMetaVariable("m", 0, 3, 2);
    system.addStateVariable("b", 0, 3, 0);
    system.addStaticVariable("s", 4, 9);
    EXPECT_EQ(system.getIntegerCount(), 2);
    EXPECT_EQ(system.getMetaCount(), 1);
    EXPECT_EQ(system.getStateVariables(), (std::vector<int>{0, 2}));
    EXPECT_EQ(system.getMetaVariables(), (std::vector<int>{1}));
    EXPECT_EQ(system.getInitialised(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(system.getVariable(3)->getValue(nullptr), 4);
}

// 33 flags pack into two 32-bit words, so the integer count is 1 + 2. Each element also gets its
// own variable view, giving 1 + 33 variables.
TEST(RuntimeSystem, ABitArrayOfThirtyThreeElementsUsesTwoWords)
{
    System system;
    system.addStateVariable("before", 0, 1, 0);
    std::vector<bool> initial(33, false);
    initial[32] = true;
    const Variable* flags = system.addStateBitArray("flags", initial);
    ASSERT_NE(flags, nullptr);
    ASSERT_EQ(system.getVariables().size(), 34u);
    EXPECT_EQ(flags, system.getVariable(1));
    Variable* last = system.getVariable(33);
    EXPECT_EQ(system.getIntegerCount(), 3);
    EXPECT_EQ(system.getVariable(1)->getName(), "flags[0]");
    EXPECT_EQ(last->getName(), "flags[32]");

    PointState state({0}, 3, 0);
    state.integers = {0, 0, 0};
    for (const int index : system.getInitialised()) {
        Variable* v = system.getVariable(static_cast<size_t>(index));
        v->setValue(&state, v->getInitialValue());
    }
    EXPECT_EQ(state.integers[1], 0);
    EXPECT_EQ(state.integers[2], 1);  // element 32 is bit 0 of the second word
    // Variable 32 is flags[31], the top bit of the first word, so setting it gives 0x80000000.
    ASSERT_TRUE(system.getVariable(32)->setValue(&state, 1));
    EXPECT_EQ(static_cast<uint32_t>(state.integers[1]), 0x80000000u);
    // An empty bit array adds nothing and returns null.
    EXPECT_EQ(system.addMetaBitArray("none", {}), nullptr);
    EXPECT_EQ(system.getMetaCount(), 0);
}

// The three elements take variables 1 to 3 and integer slots 1 to 3, with values 1, 2 and 3, and m
// follows at variable 4.
TEST(RuntimeSystem, AnArrayIsOneRecordWithAViewPerElementAskedFor)
{
    System system;
    system.addStateVariable("x", 0, 1, 0);
    Variable* a = system.addStateVariables(system.elementNames("a", 1), 0, 9, {1, 2, 3});
    system.addMetaVariable("m", 0, 1, 0);
    ASSERT_EQ(system.getVariables().size(), 5u);
    EXPECT_EQ(system.getIntegerCount(), 4);
    EXPECT_EQ(system.getStateVariables(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(system.getInitialised(), (std::vector<int>{0, 1, 2, 3, 4}));
    std::ostringstream layout;
    system.printVariables(layout);
    EXPECT_EQ(layout.str(), "0:var:0:1:0:0:x\n1:var:0:9:1:1:a[1]\n2:var:0:9:2:2:a[2]\n3:var:0:9:3:3:a[3]\n"
                            "4:meta:0:1:0:0:m\n");

    EXPECT_EQ(system.getVariable(1), a);
    Variable* last = system.getVariable(3);
    EXPECT_EQ(system.getVariable(3), last);  // made once
    EXPECT_EQ(last->getIndex(), 3u);
    EXPECT_EQ(last->getName(), "a[3]");
    EXPECT_EQ(system.findVariable("a[2]"), system.getVariable(2));
    EXPECT_EQ(system.findVariable("m"), system.getVariable(4));
    EXPECT_EQ(system.nameOf(2), "a[2]");

    PointState state({0}, 4, 1);
    ASSERT_TRUE(last->setValue(&state, 7));
    EXPECT_EQ(state.integers[3], 7);
    EXPECT_EQ(system.valueOf(3, &state), 7);
    // 10 lies outside a's range 0..9 and is refused; 9 is accepted.
    EXPECT_FALSE(system.setValueOf(2, &state, 10));
    EXPECT_TRUE(system.setValueOf(2, &state, 9));
    EXPECT_EQ(last->getReadVariables(), std::set<int>{3});

    // Truncating to 1 drops every variable from index 1 on, so a[2] is no longer found and the
    // next constant reuses index 1.
    system.truncateVariables(1);
    EXPECT_EQ(system.findVariable("a[2]"), nullptr);
    EXPECT_EQ(system.addConstant(5)->getIndex(), 1u);
    EXPECT_EQ(system.getVariable(1)->getValue(nullptr), 5);
}

// A second call of either adder adds nothing: the system ends with two variables and two meta
// slots. Depth was added first, so the after-update increments meta slot 0 once, from 5 to 6.
TEST(RuntimeSystem, InternalVariablesAreAddedOnce)
{
    System system;
    system.addDepthCounter();
    system.addDepthCounter();
    system.addDistanceVariable();
    system.addDistanceVariable();
    EXPECT_EQ(system.getVariables().size(), 2u);
    EXPECT_EQ(system.getMetaCount(), 2);
    Variable* depth = system.findVariable("#depth");
    ASSERT_NE(depth, nullptr);
    EXPECT_NE(system.findVariable("#dist"), nullptr);
    EXPECT_EQ(system.findVariable("#none"), nullptr);

    PointState state({0}, 0, 2);
    state.meta = {5, 0};
    system.getAfterUpdate()->evaluate(&state);
    EXPECT_EQ(state.meta[0], 6);  // one increment, not two
}

TEST(RuntimeSystem, UpdatesRunInTheOrderTheyWereAdded)
{
    System system;
    Variable* v = system.addStateVariable("v", -1000, 1000, 0);
    // v := v * 10 + k for k = 1, 2, 3 gives 123 only in call order.
    class Append : public TrivialExpression
    {
    public:
        Append(Variable* v, int k) : v(v), k(k) {}
        void accept(ExpressionVisitor&) override {}
        int32_t evaluate(PublicState* s) override { return v->setValue(s, v->getValue(s) * 10 + k); }
        Variable* v;
        int k;
    };
    // The before-updates are chained in the order added.
    for (int k = 1; k <= 3; ++k) system.addBeforeUpdate(Counted<Expression>(new Append(v, k)));
    PointState state({0}, 1, 0);
    state.integers = {0};
    system.getBeforeUpdate()->evaluate(&state);
    EXPECT_EQ(state.integers[0], 123);
    // With no after-update added, `getAfterUpdate` yields nothing.
    EXPECT_FALSE(system.getAfterUpdate());
}

TEST(RuntimeSystem, TruncateReleasesTheTailAndKeepsTheLists)
{
    System system;
    system.addStateVariable("a", 0, 1, 0);
    system.addConstant(1);
    system.addConstant(2);
    // Truncation removes the two constants but keeps a in the state-variable list.
    system.truncateVariables(1);
    EXPECT_EQ(system.getVariables().size(), 1u);
    EXPECT_EQ(system.getStateVariables().size(), 1u);
    EXPECT_EQ(system.addConstant(3)->getIndex(), 1u);
    // A size beyond the current count changes nothing.
    system.truncateVariables(5);
    EXPECT_EQ(system.getVariables().size(), 2u);
}

TEST(RuntimeSystem, PrintsTheLayoutOfEveryVariableInIndexOrder)
{
    System system;
    system.addConstant(4);
    system.addStaticVariable("s", 1, 2);
    std::ostringstream out;
    system.printVariables(out);
    // A constant prints as index, kind and value; a static variable prints as index, kind, its two
    // numbers and its name.
    EXPECT_EQ(out.str(), "0:const:4\n1:static:1:2:s\n");
}

TEST(RuntimeSystem, VisitorSeesProcessesBeforeTheSystem)
{
    struct Order : ModelVisitor
    {
        std::string seen;
        void visitSystem(System*) override { seen += "S"; }
        void visitProcess(Process*) override { seen += "P"; }
    } order;
    System system;
    system.addProcess(Counted<Process>(new Process(0, "A")));
    system.addProcess(Counted<Process>(new Process(0, "B")));
    // `accept` visits each process in order, then the system.
    system.accept(order);
    EXPECT_EQ(order.seen, "PPS");
}

}  // namespace

namespace {

// `append(i, n)` adds the n consecutive indices starting at i and merges them with a run they
// continue; `append(i)` adds one index. The size here is 1 + 1000000 + 0 + 2 + 1 = 1000004.
// Position 1000000 is 1000003, the last index of the first run, 3..1000003.
TEST(IndexRuns, KeepConsecutiveIndicesAsOneRunAndReadThemBack)
{
    IndexRuns list;
    list.append(3);
    list.append(4, 1000000);  // extends the run of 3
    list.append(9, 0);        // nothing
    list.append(2000000, 2);
    list.append(7);
    EXPECT_EQ(list.size(), 1000004u);
    struct Row
    {
        size_t position;
        int index;
    };
    for (const Row& row : {Row{0, 3}, Row{1, 4}, Row{1000000, 1000003}, Row{1000001, 2000000}, Row{1000002, 2000001},
                           Row{1000003, 7}}) {
        EXPECT_EQ(list[row.position], row.index) << row.position;
    }
    std::vector<int> tail;
    // Iteration yields the indices in position order, run after run.
    for (int index : list)
        if (index > 1000002) tail.push_back(index);
    EXPECT_EQ(tail, (std::vector<int>{1000003, 2000000, 2000001}));
    EXPECT_TRUE(IndexRuns().empty());
    EXPECT_TRUE(IndexRuns() == std::vector<int>{});
}

}  // namespace
