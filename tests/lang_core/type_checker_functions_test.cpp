/*
 * Tests checking of a whole system through TypeChecker as a visitor, covering what it records on
 * function records, which return types it allows, how it treats global initialisers and which
 * statement messages it reports. check runs one checker over the system; its results are read
 * afterwards from the records, the system's error and warning lists and the stored initialisers.
 * Functions and their blocks are built with the fixture's FunctionBuilder, and loop adds iteration
 * statements with their own frame and loop variable.
 */
#include "lang/core/statement.h"
#include "lang/core/type_checker.h"

#include "checker_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

using namespace VELK;
using namespace fixture;
using checkerfixture::CheckerModel;
namespace K = VELK::ExprKind;

namespace {
// Sorts the symbol names through a std::set<string> and joins them with single spaces, giving a
// stable text; for example {h, g} becomes "g h", and an empty set gives "".
std::string names(const std::set<symbol_t>& symbols)
{
    std::set<std::string> sorted;
    for (const symbol_t& symbol : symbols) {
        sorted.insert(symbol.getName());
    }
    std::string text;
    for (const std::string& name : sorted) {
        text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

// The checker lives only for this call; the tests read its results from the system and the records
// it filled in.
void check(TimedAutomataSystem& system)
{
    TypeChecker checker(&system);
    system.accept(checker);
}

// Declares a loop over a variable of the given type in the current block of f.
IterationStatement* loop(CheckerModel& m, FunctionBuilder& f, const type_t& type, const std::string& name,
                         Statement* body)
{
    // The loop variable lives in a new frame whose parent is the current block's frame and is
    // registered on the function record, so it counts as local to f.
    const frame_t frame = frame_t::createFrame(f.current()->frame);
    const symbol_t variable =
        m.system.addVariableToFunction(f.record(), frame, type, name, expression_t())->uid;
    return new IterationStatement(variable, frame, body);
}

// f reads h, writes g from its parameter and a local, reads g into an inner block's local k, and
// loops over q. Only the global g counts as changed and only g and h as read; the parameter,
// locals and loop variable are left out. caller picks up f's sets and also names f itself among
// its reads.
TEST(Functions, KeepOnlyTheOutsideSymbolsTheyChangeAndRead)
{
    CheckerModel m;
    const symbol_t g = m.builder.global(intType(), "g");
    const symbol_t h = m.builder.global(intType(), "h");
    FunctionBuilder f = m.builder.function(nullptr, voidType(), "f", {{intType(), "p"}});
    const symbol_t l = f.local(intType(), "l");
    f.add(new ExprStatement(m.binary(K::ASSIGN, m.id(l), m.id(h))));
    f.add(new ExprStatement(m.binary(K::ASSIGN, m.id(g), m.binary(K::PLUS, m.id(f.parameter(0)), m.id(l)))));
    f.open();
    const symbol_t k = f.local(intType(), "k", m.id(g));
    f.add(new ExprStatement(m.unary(K::POST_INCREMENT, m.id(k))));
    f.close();
    // The body starts as nullptr because it must refer to the loop's own symbol, which exists only
    // once loop has created it.
    f.add(loop(m, f, rangedInt(0, 3), "q", nullptr));
    // The statement just added is the last one in the current block, so back() returns the new
    // loop.
    auto* iteration = static_cast<IterationStatement*>(f.current()->back());
    iteration->body = new ExprStatement(m.binary(K::ASSIGN, m.id(l), m.id(iteration->symbol)));
    FunctionBuilder caller = m.builder.function(nullptr, voidType(), "caller");
    caller.add(new ExprStatement(m.call(f.symbol(), {m.num(1)})));
    check(m.system);

    EXPECT_TRUE(m.diagnostics().empty()) << testing::PrintToString(m.diagnostics());
    EXPECT_EQ("g", names(f.record()->changes));
    EXPECT_EQ("g h", names(f.record()->depends));
    EXPECT_EQ("g", names(caller.record()->changes));
    EXPECT_EQ("f g h", names(caller.record()->depends));
}

// A chain f2 -> f1 -> f0 where only f0 reads g: each set names the function called by name and
// the variables read below it, never the functions further down (a chain of 20,000 functions
// made these sets hold every function below, 9 GB in all).
TEST(Functions, NameInTheirReadsOnlyTheFunctionsTheyCall)
{
    CheckerModel m;
    const symbol_t g = m.builder.global(intType(), "g");
    FunctionBuilder f0 = m.builder.function(nullptr, intType(), "f0");
    f0.add(new ReturnStatement(m.id(g)));
    FunctionBuilder f1 = m.builder.function(nullptr, intType(), "f1");
    f1.add(new ReturnStatement(m.call(f0.symbol(), {})));
    FunctionBuilder f2 = m.builder.function(nullptr, intType(), "f2");
    f2.add(new ReturnStatement(m.binary(K::PLUS, m.call(f1.symbol(), {}), m.call(f0.symbol(), {}))));
    FunctionBuilder f3 = m.builder.function(nullptr, intType(), "f3");
    f3.add(new ReturnStatement(m.call(f2.symbol(), {})));
    check(m.system);

    EXPECT_TRUE(m.diagnostics().empty()) << testing::PrintToString(m.diagnostics());
    EXPECT_EQ("f0 g", names(f1.record()->depends));
    EXPECT_EQ("f0 f1 g", names(f2.record()->depends));  // f0 is also called by name
    // f3 names only f2 and the global g; g still reaches f3 through the chain, but f1 and f0 do
    // not appear.
    EXPECT_EQ("f2 g", names(f3.record()->depends));
}

// valid false means exactly one error, "Invalid return type @ result"; the types that can carry a
// label are labelled "result" so the message's position reads that way.
struct ReturnCase
{
    const char* name;
    std::function<type_t(CheckerModel&)> result;
    bool valid;
};

void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.name; }

class ReturnTypes : public testing::TestWithParam<ReturnCase>
{};

// Only the function's declaration is built, with no body, so the only message can come from its
// return type.
TEST_P(ReturnTypes, AreValueTypesWithoutPrefixes)
{
    CheckerModel m;
    m.builder.function(nullptr, GetParam().result(m), "f");
    check(m.system);
    const std::vector<std::string> expected = GetParam().valid
                                                  ? std::vector<std::string>{}
                                                  : std::vector<std::string>{"Invalid return type @ result"};
    EXPECT_EQ(expected, m.errors());
}

using M = CheckerModel&;
// Accepted returns are void, int, bool, a bounded int, a scalar range and a record of ints; a
// clock, an array and a const-prefixed int are rejected.
const ReturnCase returnTypes[] = {
    {"void", [](M m) { return m.leaf(TypeKind::VOID, "result"); }, true},
    {"int", [](M m) { return m.leaf(TypeKind::INT, "result"); }, true},
    {"bool", [](M m) { return m.leaf(TypeKind::BOOL, "result"); }, true},
    {"bounded int", [](M m) { return m.range(intType(), num(0), num(3), "result"); }, true},
    {"scalar set", [](M m) { return m.range(type_t::makeLeaf(TypeKind::SCALAR), num(0), num(3), "result"); },
     true},
    {"record of ints",
     [](M) {
         return type_t::createRecord({intType(), rangedInt(0, 1)}, {"a", "b"});
     },
     true},
    {"clock", [](M m) { return m.leaf(TypeKind::CLOCK, "result"); }, false},
    {"array", [](M m) { return m.array(intType(), rangedInt(0, 1), "result"); }, false},
    {"const int", [](M m) { return m.prefix(TypeKind::CONST, intType(), "result"); }, false},
};
INSTANTIATE_TEST_SUITE_P(Functions, ReturnTypes, testing::ValuesIn(returnTypes));

// touch has no body; g is put into its changes set by hand, so calling it counts as an effect. An
// initialiser reading g is not computable at compile time, a call to touch has an effect, while
// pure called on the constant N passes. The local in f reads g without any error, so only global
// initialisers are held to these rules.
TEST(Variables, GlobalInitialisersMustBeComputableAndFreeOfEffects)
{
    CheckerModel m;
    ModelBuilder& d = m.builder;
    const symbol_t g = d.global(intType(), "g");
    const symbol_t n = d.global(constOf(intType()), "N", m.num(2));
    // A function known to change g without reading anything.
    function_t* touching = nullptr;
    // addFunction fills touching through its last argument, so the pointer is set before it is
    // used on the next line.
    m.system.getGlobals().addFunction(type_t::createFunction(intType(), {}, {}), "touch", touching);
    touching->changes.insert(g);
    FunctionBuilder pure = d.function(nullptr, intType(), "pure", {{intType(), "v"}});
    pure.add(new ReturnStatement(m.binary(K::PLUS, m.id(pure.parameter(0)), m.num(1))));
    d.global(intType(), "fromVariable", m.id(g));
    d.global(intType(), "fromEffect", m.call(touching->uid, {}));
    const expression_t pureCall = m.call(pure.symbol(), {m.id(n)});
    const symbol_t fromPure = d.global(intType(), "fromPure", pureCall);
    const type_t pair = type_t::createRecord({intType(), intType()}, {"a", "b"});
    d.global(pair, "record", m.list({{"b", m.num(2)}, {"a", m.num(1)}}));
    FunctionBuilder f = d.function(nullptr, voidType(), "f");
    f.local(intType(), "local", m.id(g));

    // Checking writes "g\n" to stderr in this setup; capturing it keeps that text out of the test
    // log and pins it down.
    testing::internal::CaptureStderr();
    check(m.system);
    EXPECT_EQ("g\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ((std::vector<std::string>{"Must be computable at compile time @ g",
                                        "Initialiser must be side-effect free @ touch()"}),
              m.errors());
    // An initialiser that needs no rewrite is kept as the very same expression.
    EXPECT_TRUE(static_cast<const variable_t*>(fromPure.getData())->init == pureCall);
    // The last global variable, record, holds its named list re-ordered into field order.
    EXPECT_EQ("{ 1, 2 }", m.system.getGlobals().variables.back().init.toString());
}

// The messages come out in statement order. The urgent parameter reports first, then the i++
// initialiser and assertion. A plain int loop needs a range, and a clock loop is rejected. A clock
// condition in while, do-while and for is not a Boolean. Bare ch in a statement is an invalid
// assignment expression. return x of a clock gives the argument message. The list has no entry for
// the switch condition x + x, the non-void f's missing body checks, or the else branch calling
// bump.
TEST(Statements, AreCheckedInOrderWithTheirMessages)
{
    CheckerModel m;
    ModelBuilder& d = m.builder;
    const symbol_t i = d.global(intType(), "i");
    const symbol_t x = d.global(clockType(), "x");
    const symbol_t ch = d.global(chanType(), "ch");
    FunctionBuilder bump = d.function(nullptr, voidType(), "bump");
    bump.add(new ExprStatement(m.unary(K::PRE_INCREMENT, m.id(i))));
    FunctionBuilder f =
        d.function(nullptr, intType(), "f", {{m.prefix(TypeKind::URGENT, intType(), "urgent int"), "u"}});
    f.local(intType(), "effect", m.unary(K::POST_INCREMENT, m.id(i)));
    const type_t pair = type_t::createRecord({intType(), intType()}, {"a", "b"});
    const symbol_t record = f.local(pair, "r", m.list({{"b", m.num(2)}, {"a", m.num(1)}}));
    f.add(new AssertStatement(m.unary(K::POST_INCREMENT, m.id(i))));
    f.add(new AssertStatement(m.binary(K::LT, m.id(i), m.num(3))));
    f.add(new AssertStatement(m.id(i)));
    f.add(loop(m, f, m.leaf(TypeKind::INT, "int of q"), "q", new EmptyStatement()));
    f.add(loop(m, f, m.leaf(TypeKind::CLOCK, "clock of z"), "z", new EmptyStatement()));
    f.add(new WhileStatement(m.binary(K::LT, m.id(x), m.num(1)), new EmptyStatement()));
    f.add(new DoWhileStatement(new EmptyStatement(), m.id(x)));
    f.add(
        new IfStatement(m.id(i), new ExprStatement(m.id(ch)), new ExprStatement(m.call(bump.symbol(), {}))));
    f.add(new ForStatement(m.binary(K::ASSIGN, m.id(i), m.num(0)), m.binary(K::LT, m.id(i), m.num(3)),
                           m.unary(K::POST_INCREMENT, m.id(i)), new EmptyStatement()));
    // The bare i used as an init is only a warning, while its condition x is an error.
    f.add(new ForStatement(m.id(i), m.id(x), m.unary(K::PRE_INCREMENT, m.id(i)), new EmptyStatement()));
    auto* selection =
        new SwitchStatement(frame_t::createFrame(f.current()->frame), m.binary(K::PLUS, m.id(x), m.id(x)));
    selection->pushStatement(new ExprStatement(m.id(ch)));
    f.add(selection);
    f.add(new ReturnStatement(m.id(x)));
    check(m.system);

    EXPECT_EQ((std::vector<std::string>{
                  "Prefix only allowed for locations and channels @ urgent int",
                  "Initialiser must be side-effect free @ i++", "Assertion must be side-effect free @ i++",
                  "Range expected @ int of q", "Scalar set or integer expected @ clock of z",
                  "Boolean expected @ x < 1", "Boolean expected @ x", "Invalid assignment expression @ ch",
                  "Boolean expected @ x", "Invalid assignment expression @ ch", "Inompatible argument @ x"}),
              m.errors());
    EXPECT_EQ(std::vector<std::string>{"Expression does not have any effect @ i"}, m.warnings());
    // The local record's named list is re-ordered to field order and carries the declared pair
    // type.
    const auto* local = static_cast<const variable_t*>(record.getData());
    EXPECT_EQ("{ 1, 2 }", local->init.toString());
    EXPECT_TRUE(local->init.getType() == pair);
}
}  // namespace
