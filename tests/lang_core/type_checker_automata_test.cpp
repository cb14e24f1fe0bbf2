/*
 * Checks how TypeChecker treats the parts of an automaton model: location invariants, edge guards,
 * synchronisations, updates and selects, template instance arguments, free process parameters,
 * channel priorities, progress measures and the system's before and after updates. Each test
 * builds its model on the Automata fixture, whose constructor declares the shared globals. It then
 * runs check(), so that the system accepts a fresh checker, and compares the exact diagnostic
 * texts the CheckerModel gathered. Invariant splitting is also tested on its own: a type-checked
 * invariant goes through RateDecomposer, and parts() renders the bound part, cost rate, clock
 * rates and strict flag into one string.
 */
#include "lang/core/rate_decomposer.h"
#include "lang/core/statement.h"
#include "lang/core/type_checker.h"

#include "checker_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace VELK;
using namespace fixture;
using checkerfixture::CheckerModel;
namespace K = VELK::ExprKind;

namespace {
// A model with the global declarations the automaton cases use.
struct Automata
{
    CheckerModel m;
    // Clocks x and y, integer i, bool b, cost c, constant N = 1, plain int g, three channel kinds,
    // and an array of three plain channels.
    symbol_t x, y, i, b, c, n, g, ch, urgent, broadcast, chans;

    Automata()
    {
        ModelBuilder& d = m.builder;
        x = d.global(clockType(), "x");
        y = d.global(clockType(), "y");
        i = d.global(intType(), "i");
        b = d.global(boolType(), "b");
        c = d.global(type_t::makeLeaf(TypeKind::COST), "c");
        n = d.global(constOf(intType()), "N", num(1));
        g = d.global(intType(), "g");
        ch = d.global(chanType(), "ch");
        urgent = d.global(type_t::createPrefix(chanType(), TypeKind::URGENT), "uch");
        broadcast = d.global(type_t::createPrefix(chanType(), TypeKind::BROADCAST), "bch");
        chans = d.global(arrayOf(chanType(), 3), "chans");
    }

    expression_t var(const symbol_t& s) { return m.id(s); }
    // The rate of a clock; it prints with a trailing prime, as in x' == 1.
    expression_t rate(const symbol_t& s) { return m.unary(K::RATE, m.id(s)); }
    expression_t bin(int kind, const expression_t& l, const expression_t& r) { return m.binary(kind, l, r); }
    expression_t less(const symbol_t& s, int bound) { return bin(K::LT, var(s), m.num(bound)); }
    expression_t greater(const symbol_t& s, int bound) { return bin(K::GT, var(s), m.num(bound)); }
    expression_t rateIs(const symbol_t& s, int value) { return bin(K::EQ, rate(s), m.num(value)); }

    // A function that increments g, so that calling it has a side effect.
    symbol_t incrementing()
    {
        // Incrementing g gives every call of inc a side effect, which the instance test expects to
        // be reported as an argument error.
        FunctionBuilder f = m.builder.function(nullptr, intType(), "inc");
        f.add(new ExprStatement(m.unary(K::POST_INCREMENT, var(g))));
        f.add(new ReturnStatement(var(g)));
        return f.symbol();
    }

    void check()
    {
        // Each call makes a fresh checker; the system visits it, and the diagnostics go into the
        // CheckerModel.
        TypeChecker checker(&m.system);
        m.system.accept(checker);
    }
};

std::string parts(const RateDecomposer& d)
{
    // Fields the decomposer left empty print as nothing, so "cost= rates=" means no cost rate and
    // no clock rates.
    std::string text = "invariant=" + d.invariant.toString() + " cost=" + d.costRate.toString() + " rates=";
    for (const auto& rate : d.rates) {
        text += "(" + rate.first.toString() + "," + rate.second.toString() + ")";
    }
    // The suffix appears only when the decomposer set its strict flag.
    return text + (d.strict ? " strict" : "");
}

struct DecomposeCase
{
    const char* name;
    std::function<expression_t(Automata&)> invariant;
    const char* parts;
};

// Lets gtest name each parameterised case by its name field in its output.
void PrintTo(const DecomposeCase& c, std::ostream* os) { *os << c.name; }

class Decomposition : public testing::TestWithParam<DecomposeCase>
{};

TEST_P(Decomposition, SplitsBoundsCostRateAndRates)
{
    Automata a;
    TypeChecker checker(&a.m.system);
    const expression_t invariant = GetParam().invariant(a);
    // The invariant is checked first, and the case stops if the checker rejects it, so
    // decomposition only sees accepted expressions.
    ASSERT_TRUE(checker.checkExpression(invariant));
    RateDecomposer decomposer;
    decomposer.decompose(invariant);
    EXPECT_EQ(GetParam().parts, parts(decomposer));
}

using A = Automata&;
// In the expectations, a bound with the clock on the right, 5 > x, is kept without the strict
// flag. An integer comparison such as i < 3 sets the flag just as x < 5 does, and when c' is given
// twice the later value 2 is kept.
const DecomposeCase decompositions[] = {
    {"weak bound", [](A a) { return a.bin(K::LEQ, a.var(a.x), a.m.num(5)); },
     "invariant=x <= 5 cost= rates="},
    {"strict bound", [](A a) { return a.less(a.x, 5); }, "invariant=x < 5 cost= rates= strict"},
    {"strict bound written right", [](A a) { return a.bin(K::GT, a.m.num(5), a.var(a.x)); },
     "invariant=5 > x cost= rates="},
    {"bound and stop-watch",
     [](A a) { return a.bin(K::AND, a.bin(K::LEQ, a.var(a.x), a.m.num(5)), a.rateIs(a.y, 0)); },
     "invariant=x <= 5 cost= rates=(y,0)"},
    {"rates only",
     [](A a) { return a.bin(K::AND, a.bin(K::AND, a.rateIs(a.y, 0), a.rateIs(a.c, 3)), a.rateIs(a.x, 1)); },
     "invariant= cost=3 rates=(y,0)(x,1)"},
    {"rate written left", [](A a) { return a.bin(K::EQ, a.m.num(2), a.rate(a.x)); },
     "invariant= cost= rates=(x,2)"},
    {"later cost rate wins", [](A a) { return a.bin(K::AND, a.rateIs(a.c, 1), a.rateIs(a.c, 2)); },
     "invariant= cost=2 rates="},
    {"integer comparison", [](A a) { return a.bin(K::AND, a.less(a.i, 3), a.rateIs(a.x, 1)); },
     "invariant=i < 3 cost= rates=(x,1) strict"},
    {"parts chained to the left",
     [](A a) {
         const expression_t inner = a.bin(K::AND, a.less(a.g, 2), a.rateIs(a.x, 0));
         // Conjunctions nested to the left: the bounds i < 1, g < 2 and y <= 3 are rejoined with
         // && in their written order, while x' == 0 goes to the rates.
         return a.bin(K::AND, a.bin(K::AND, a.less(a.i, 1), inner), a.bin(K::LEQ, a.var(a.y), a.m.num(3)));
     },
     "invariant=i < 1 && g < 2 && y <= 3 cost= rates=(x,0) strict"},
};
INSTANTIATE_TEST_SUITE_P(Invariants, Decomposition, testing::ValuesIn(decompositions));

TEST(Locations, InvariantsAreCheckedSplitAndReported)
{
    Automata a;
    template_t* p = a.m.builder.templ("P");
    // x < 5 is kept as the invariant but brings a strict-invariant warning; x > 5 on the next
    // location is an error because its type is a guard's rather than an invariant's.
    location_t* strict = a.m.builder.location(p, "strict", a.less(a.x, 5));
    a.m.builder.location(p, "lower", a.greater(a.x, 5));
    // y' == 0 becomes a rate entry and leaves the invariant empty.
    location_t* stopped = a.m.builder.location(p, "stopped", a.rateIs(a.y, 0));
    // The assignment makes the whole conjunction an error; the expectations below show that a
    // rejected invariant is left as written, with no rates split off.
    const expression_t effect =
        a.bin(K::AND, a.bin(K::LEQ, a.var(a.x), a.m.num(5)), a.bin(K::ASSIGN, a.var(a.i), a.m.num(1)));
    location_t* assigning = a.m.builder.location(p, "assigning", effect);
    // Bound, cost rate and clock rate all in one invariant: x <= 5 stays, 3 becomes the cost rate
    // and y gets rate 1.
    location_t* mixed = a.m.builder.location(
        p, "mixed",
        a.bin(K::AND, a.bin(K::AND, a.bin(K::LEQ, a.var(a.x), a.m.num(5)), a.rateIs(a.c, 3)),
              a.rateIs(a.y, 1)));
    location_t* plain = a.m.builder.location(p, "plain");
    a.check();

    EXPECT_EQ((std::vector<std::string>{"Expression of type (guard) cannot be used as an invariant @ x > 5",
                                        "Invariant must be side-effect free @ x <= 5 && (i = 1)"}),
              a.m.errors());
    EXPECT_EQ(std::vector<std::string>{"Strict invariant @ x < 5"}, a.m.warnings());
    EXPECT_TRUE(a.m.system.hasStrictInvariants());
    EXPECT_TRUE(a.m.system.hasStopWatch());
    EXPECT_EQ("x < 5", strict->invariant.toString());
    EXPECT_TRUE(stopped->invariant.empty());
    ASSERT_EQ(1u, stopped->rates.size());
    EXPECT_EQ("y", stopped->rates.front().first.toString());
    EXPECT_TRUE(assigning->invariant == effect);
    EXPECT_TRUE(assigning->rates.empty());
    EXPECT_EQ("x <= 5", mixed->invariant.toString());
    EXPECT_EQ("3", mixed->costRate.toString());
    ASSERT_EQ(1u, mixed->rates.size());
    EXPECT_EQ("1", mixed->rates.front().second.toString());
    EXPECT_TRUE(plain->invariant.empty() && plain->costRate.empty() && plain->rates.empty());
}

TEST(Locations, WeakBoundsLeaveTheSystemFlagsClear)
{
    Automata a;
    template_t* p = a.m.builder.templ("P");
    // A weak bound alone gives no diagnostic and sets neither the strict-invariant flag nor the
    // stop-watch flag.
    a.m.builder.location(p, "weak", a.bin(K::LEQ, a.var(a.x), a.m.num(5)));
    a.check();
    EXPECT_TRUE(a.m.diagnostics().empty());
    EXPECT_FALSE(a.m.system.hasStrictInvariants());
    EXPECT_FALSE(a.m.system.hasStopWatch());
}

TEST(Edges, GuardsSynchronisationsAndUpdatesAreChecked)
{
    Automata a;
    template_t* p = a.m.builder.templ("P");
    location_t* l = a.m.builder.location(p, "l");
    ModelBuilder& d = a.m.builder;
    // A sync with 1 is a send and one with 0 is a receive, as the printed uch! and bch? in the
    // errors show.
    auto send = [&a](const symbol_t& s) { return a.m.sync(a.var(s), 1); };
    auto receive = [&a](const symbol_t& s) { return a.m.sync(a.var(s), 0); };
    // Edges take guard, update and synchronisation in that order. The clock guard on an urgent
    // send is an error, while the integer guard on the next edge is not; on a broadcast channel
    // only the receiver's clock guard is reported.
    d.edge(p, l, l, a.greater(a.x, 3), {}, send(a.urgent));
    d.edge(p, l, l, a.greater(a.i, 3), {}, send(a.urgent));
    d.edge(p, l, l, a.greater(a.x, 3), {}, receive(a.broadcast));
    d.edge(p, l, l, a.greater(a.x, 3), {}, send(a.broadcast));
    // Synchronising on the integer i gives Channel expected; indexing the channel array with i++
    // is reported as a side effect.
    d.edge(p, l, l, {}, {}, send(a.i));
    d.edge(p, l, l, {}, {},
           a.m.sync(a.bin(K::ARRAY, a.var(a.chans), a.m.unary(K::POST_INCREMENT, a.var(a.i))), 1));
    // A rate equation and an assignment are both rejected as guards.
    d.edge(p, l, l, a.rateIs(a.x, 1));
    d.edge(p, l, l, a.bin(K::ASSIGN, a.var(a.i), a.m.num(1)));
    // An update that only reads i draws a no-effect warning rather than an error, updating the
    // channel ch is an invalid assignment, and resetting clock x is accepted.
    d.edge(p, l, l, {}, a.var(a.i));
    d.edge(p, l, l, {}, a.var(a.ch));
    d.edge(p, l, l, {}, a.bin(K::ASSIGN, a.var(a.x), a.m.num(0)));
    edge_t* selecting = d.edge(p, l, l);
    // Select symbols must be bounded: an unranged int gives Range expected, int[0,3] passes, and a
    // clock gives Scalar set or integer expected.
    selecting->select.addSymbol("e", a.m.leaf(TypeKind::INT, "int of e"));
    selecting->select.addSymbol("f", rangedInt(0, 3));
    selecting->select.addSymbol("h", a.m.leaf(TypeKind::CLOCK, "clock of h"));
    a.check();

    EXPECT_EQ((std::vector<std::string>{
                  "Clock guards are not allowed on urgent edges @ uch!",
                  "Clock guards are not allowed on broadcast receivers @ bch?", "Channel expected @ i",
                  "Synchronisation must be side-effect free @ chans[i++]!",
                  "Expression of type (type(610)) cannot be used as a guard @ x' == 1",
                  "Guard must be side-effect free @ i = 1", "Invalid assignment expression @ ch",
                  "Range expected @ int of e", "Scalar set or integer expected @ clock of h"}),
              a.m.errors());
    EXPECT_EQ(std::vector<std::string>{"Expression does not have any effect @ i"}, a.m.warnings());
}

TEST(Instances, ArgumentsAreCheckedAgainstTheirParameters)
{
    Automata a;
    ModelBuilder& d = a.m.builder;
    const symbol_t inc = a.incrementing();
    const symbol_t values = d.global(arrayOf(intType(), 3), "values");
    // Declaring a parameter with an urgent prefix is itself an error, separate from any argument.
    const type_t urgentInt = a.m.prefix(TypeKind::URGENT, intType(), "urgent int");
    template_t* t = d.templ(
        "T", {{intType(), "v"}, {refOf(intType()), "r"}, {refOf(boolType()), "flag"}, {urgentInt, "u"}});
    // Each instance binds v, r, flag and u in that order.
    d.instance("Variable", *t, {}, {a.var(a.i), a.var(a.i), a.var(a.b), a.m.num(0)});
    // values[N] passed for the reference r is not reported, while values[i] in the Effect instance
    // is, so a reference argument indexed by a variable is rejected.
    d.instance("Constant", *t, {},
               {a.var(a.n), a.bin(K::ARRAY, a.var(values), a.var(a.n)), a.var(a.n), a.m.num(0)});
    // The call of inc, passed as v, is reported for its side effect on g.
    d.instance("Effect", *t, {},
               {a.m.call(inc, {}), a.bin(K::ARRAY, a.var(values), a.var(a.i)), a.var(a.b), a.m.num(0)});
    // A constant value parameter of a partial instance is known in its arguments; the
    // instance that binds it in turn must give a computable value.
    frame_t free = frame_t::createFrame(a.m.system.getGlobals().frame);
    const symbol_t w = free.addSymbol("w", constOf(intType()));
    instance_t* partial = a.m.system.addInstance("Partial", *t, free, {a.var(w)});
    // Binding w with the cost variable c gives the last incompatible-argument error.
    d.instance("Complete", *partial, {}, {a.var(a.c)});
    a.check();

    EXPECT_EQ((std::vector<std::string>{"Prefix only allowed for locations and channels @ urgent int",
                                        "Incompatible argument @ i", "Inompatible argument @ N",
                                        "Argument must be side-effect free @ inc()",
                                        "Incompatible argument @ values[i]", "Incompatible argument @ c"}),
              a.m.errors());
}

TEST(Processes, FreeParametersMustRangeOverFiniteSets)
{
    Automata a;
    const type_t scalar = type_t::createLabel(
        type_t::createLabel(type_t::createRange(type_t::makeLeaf(TypeKind::SCALAR), num(0), num(2)), "S#1"),
        "S");
    template_t* t =
        a.m.builder.templ("T", {{a.m.range(intType(), num(0), num(3), "int[0,3]"), "bounded"},
                                {scalar, "s"},
                                {a.m.leaf(TypeKind::INT, "int of u"), "u"},
                                {a.m.leaf(TypeKind::BOOL, "bool"), "flag"},
                                {a.m.leaf(TypeKind::CLOCK, "clock"), "z"},
                                {a.m.prefix(TypeKind::REF, rangedInt(0, 3), "ref"), "r"},
                                {a.m.range(intType(), num(0), num(3), "sizing int[0,3]"), "sized"},
                                {a.m.leaf(TypeKind::INT, "sizing int"), "unboundedSized"}});
    // Marking these parameters as used in array declarations brings the sizing error;
    // unboundedSized gets both that error and the finiteness error.
    for (const std::string name : {"sized", "unboundedSized"}) {
        t->arrayDependencies.insert(a.m.builder.lookup(t, name));
    }
    // A process made with no arguments leaves every parameter free, so each one is checked; the
    // bounded integer and the scalar set pass.
    a.m.builder.process(*t);
    a.check();

    const std::string finite = "Free process parameters must be a bounded integer or scalar.";
    const std::string sizing = "Free process parameters must not be used directly or "
                               "indirectly in an array declaration.";
    EXPECT_EQ((std::vector<std::string>{finite + " @ int of u", finite + " @ bool", finite + " @ clock",
                                        finite + " @ ref", sizing + " @ sizing int[0,3]",
                                        finite + " @ sizing int", sizing + " @ sizing int"}),
              a.m.errors());
}

TEST(Processes, WithoutFreeParametersAreNotExamined)
{
    Automata a;
    template_t* t = a.m.builder.templ("T", {{intType(), "v"}});
    // v is marked as sizing an array, but the instance binds it to N, so the process has no free
    // parameter and nothing is reported.
    t->arrayDependencies.insert(a.m.builder.lookup(t, "v"));
    instance_t* bound = a.m.builder.instance("B", *t, {}, {a.var(a.n)});
    a.m.builder.process(*bound);
    a.check();
    EXPECT_TRUE(a.m.diagnostics().empty()) << testing::PrintToString(a.m.diagnostics());
}

TEST(ChannelPriorities, EntriesMustBeChannelsAtFixedIndices)
{
    Automata a;
    // A function known to change g without reading anything: a call of it is computable
    // but has an effect.
    function_t* touching = nullptr;
    // addFunction sets touching to the new function; filling its changes set by hand is what makes
    // touch() count as having an effect.
    a.m.system.getGlobals().addFunction(type_t::createFunction(intType(), {}, {}), "touch", touching);
    touching->changes.insert(a.g);
    const symbol_t touch = touching->uid;
    TimedAutomataSystem& s = a.m.system;
    s.beginChanPriority(a.var(a.ch));
    // chans[i] is rejected as not computable at compile time, and the bare i on the next line as
    // not a channel; the empty entry, the whole array chans and chans[N] give no error.
    s.addChanPriority(',', a.bin(K::ARRAY, a.var(a.chans), a.var(a.i)));
    s.addChanPriority('<', a.var(a.i));
    s.addChanPriority('<', expression_t());
    s.addChanPriority(',', a.var(a.chans));
    // A second priority list, starting with an empty expression; only the touch() index in it is
    // reported.
    s.beginChanPriority(expression_t());
    s.addChanPriority('<', a.bin(K::ARRAY, a.var(a.chans), a.m.call(touch, {})));
    s.addChanPriority(',', a.bin(K::ARRAY, a.var(a.chans), a.var(a.n)));
    a.check();
    EXPECT_EQ((std::vector<std::string>{"Must be computable at compile time @ i", "Channel expected @ i",
                                        "Index must be side-effect free @ touch()"}),
              a.m.errors());
}

TEST(ProgressMeasures, MustEvaluateToConditionAndValue)
{
    Automata a;
    declarations_t& globals = a.m.system.getGlobals();
    // Each measure takes a scope, a condition that may be empty, and a value. b with i and the
    // empty condition with i pass; x > 1 is not a boolean condition and clock x is not a value.
    a.m.system.addProgressMeasure(&globals, a.var(a.b), a.var(a.i));
    a.m.system.addProgressMeasure(&globals, expression_t(), a.var(a.i));
    a.m.system.addProgressMeasure(&globals, a.greater(a.x, 1), a.var(a.x));
    // x + y on two clocks is a type error and is then also reported as not a value.
    a.m.system.addProgressMeasure(&globals, expression_t(), a.bin(K::PLUS, a.var(a.x), a.var(a.y)));
    template_t* p = a.m.builder.templ("P");
    // A template-scoped measure: the channel ch is rejected as its condition.
    a.m.system.addProgressMeasure(p, a.var(a.ch), a.var(a.g));
    a.check();
    EXPECT_EQ((std::vector<std::string>{"Progress measure must evaluate to a boolean @ x > 1",
                                        "Progress measure must evaluate to a value @ x", "Type error @ x + y",
                                        "Progress measure must evaluate to a value @ x + y",
                                        "Progress measure must evaluate to a boolean @ ch"}),
              a.m.errors());
}

TEST(SystemUpdates, AreCheckedWhenTheCheckerIsMade)
{
    Automata a;
    // These updates are checked when the checker is constructed, without visiting the system: i =
    // x gives Incompatible types, and the valid after update gets its type set to (int).
    a.m.system.setBeforeUpdate(a.bin(K::ASSIGN, a.var(a.i), a.var(a.x)));
    a.m.system.setAfterUpdate(a.bin(K::ASSIGN, a.var(a.g), a.m.num(1)));
    TypeChecker checker(&a.m.system);
    EXPECT_EQ(std::vector<std::string>{"Incompatible types @ i = x"}, a.m.errors());
    EXPECT_EQ("(int)", a.m.system.getAfterUpdate().getType().toString());
}

TEST(SystemUpdates, NoneGiveNoDiagnostic)
{
    Automata a;
    // With no updates set, constructing the checker reports nothing.
    TypeChecker checker(&a.m.system);
    EXPECT_TRUE(a.m.diagnostics().empty());
}
}  // namespace
