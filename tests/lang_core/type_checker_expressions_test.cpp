/*
 * Tests TypeChecker::checkExpression on single expressions built over one fixed set of global
 * declarations. Each Declarations object builds a fresh CheckerModel holding clocks, an int, a
 * bool, a cost, an int array, a channel, two scalar-set variables, three functions and two
 * quantified symbols, and then creates a checker over that system. Each ExpressionCase builds one
 * expression from those declarations. outcome turns the check into one string, the type text or
 * "fail" followed by every diagnostic the model collected, so a single comparison covers both the
 * type and the messages. Two plain tests cover an empty expression and checking the same
 * expression twice.
 */
#include "lang/core/type_checker.h"

#include "checker_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace VELK;
using checkerfixture::CheckerModel;
namespace K = VELK::ExprKind;

namespace {
// Global declarations that the expression cases draw on.
struct Declarations
{
    // Owns the system and builder; every error and warning the checker reports is read back
    // through m.diagnostics().
    CheckerModel m;
    symbol_t x, y, i, b, c, a, ch, sa, sv, tv, refFunction, constRefFunction, voidFunction;
    symbol_t bounded, unbounded;  // variables bound by quantifiers
    // Created at the end of the constructor, after every declaration has been added to m.system,
    // and owned by this object.
    std::unique_ptr<TypeChecker> checker;

    Declarations()
    {
        using namespace fixture;
        fixture::ModelBuilder& g = m.builder;
        x = g.global(clockType(), "x");
        y = g.global(clockType(), "y");
        i = g.global(intType(), "i");
        b = g.global(boolType(), "b");
        c = g.global(type_t::makeLeaf(TypeKind::COST), "c");
        a = g.global(arrayOf(intType(), 4), "a");
        ch = g.global(chanType(), "ch");
        // Two scalar sets of the same size from two declarations.
        const type_t s = scalarSet("S");
        const type_t t = scalarSet("T");
        // An int array indexed by the scalar set S, so its index is expected to be a value of S
        // rather than a plain int.
        sa = g.global(type_t::createArray(intType(), s), "sa");
        sv = g.global(s, "sv");
        tv = g.global(t, "tv");
        // fr takes a non-const int reference, so its argument must be a left-hand value; fc takes
        // a const reference, so a literal is accepted.
        refFunction = g.function(nullptr, voidType(), "fr", {{refOf(intType()), "r"}}).symbol();
        constRefFunction = g.function(nullptr, voidType(), "fc", {{constOf(refOf(intType())), "r"}}).symbol();
        voidFunction = g.function(nullptr, voidType(), "fv").symbol();
        // The quantifier frame is a child of the global frame. q has the bounded type 0..3, while
        // u has a plain int leaf labelled "int of u", which is the position text in the "Range
        // expected" diagnostic.
        frame_t quantified = frame_t::createFrame(m.system.getGlobals().frame);
        bounded = quantified.addSymbol("q", rangedInt(0, 3));
        unbounded = quantified.addSymbol("u", m.leaf(TypeKind::INT, "int of u"));
        checker.reset(new TypeChecker(&m.system));
    }

    // Wraps a SCALAR range 0..2 in two labels, an inner "<name>#declaration" and an outer
    // "<name>", so each call gives a separately declared set of size 3.
    static type_t scalarSet(const std::string& name)
    {
        const type_t declared = type_t::createLabel(
            type_t::createRange(type_t::makeLeaf(TypeKind::SCALAR), fixture::num(0), fixture::num(2)),
            name + "#declaration");
        return type_t::createLabel(declared, name);
    }

    // Builds x' (the RATE unary) over the symbol's identifier; the cases print it as "x'".
    expression_t rate(const symbol_t& s) { return m.unary(K::RATE, m.id(s)); }
    expression_t bin(int kind, const expression_t& l, const expression_t& r) { return m.binary(kind, l, r); }
    expression_t var(const symbol_t& s) { return m.id(s); }
    expression_t n(int v) { return m.num(v); }
};

struct ExpressionCase
{
    const char* name;
    std::function<expression_t(Declarations&)> make;
    const char* expected;  // the type's text or "fail", then " | " and each diagnostic
};

// Makes gtest print only the case name in test output instead of the struct's bytes.
void PrintTo(const ExpressionCase& c, std::ostream* os) { *os << c.name; }

// Runs the check and records the type text on success or "fail" on failure, then appends " | " and
// each diagnostic in order, e.g. "fail | Type error @ x + y".
std::string outcome(Declarations& d, expression_t e)
{
    std::string result = d.checker->checkExpression(e) ? e.getType().toString() : "fail";
    for (const std::string& diagnostic : d.m.diagnostics()) {
        result += " | " + diagnostic;
    }
    return result;
}

class ExpressionTyping : public testing::TestWithParam<ExpressionCase>
{};

// A fresh Declarations per case keeps diagnostics from leaking between cases; the assert checks
// that building the declarations reported nothing, so the expected string holds only the case's
// own messages.
TEST_P(ExpressionTyping, GivesTypeOrMessages)
{
    Declarations d;
    ASSERT_TRUE(d.m.diagnostics().empty());
    EXPECT_EQ(GetParam().expected, outcome(d, GetParam().make(d)));
}

using D = Declarations;

// Clock comparisons are classed by direction: x < 5 and 5 > x are invariants, lower bounds and
// equalities are guards, and != or ! give a general constraint. Differences x - y stay invariants
// for both < and >, int + clock is a clock, and 1 - x or x + y fail. The last case nests the
// failing 1 - x inside a sum and expects only the inner message.
const ExpressionCase clockCases[] = {
    {"upper bound", [](D& d) { return d.bin(K::LT, d.var(d.x), d.n(5)); }, "(invariant)"},
    {"lower bound written left", [](D& d) { return d.bin(K::LT, d.n(5), d.var(d.x)); }, "(guard)"},
    {"lower bound", [](D& d) { return d.bin(K::GT, d.var(d.x), d.n(5)); }, "(guard)"},
    {"upper bound written left", [](D& d) { return d.bin(K::GT, d.n(5), d.var(d.x)); }, "(invariant)"},
    {"clock equality", [](D& d) { return d.bin(K::EQ, d.var(d.x), d.n(5)); }, "(guard)"},
    {"clock inequality", [](D& d) { return d.bin(K::NEQ, d.var(d.x), d.n(5)); }, "(constraint)"},
    {"two clocks unequal", [](D& d) { return d.bin(K::NEQ, d.var(d.x), d.var(d.y)); }, "(constraint)"},
    {"two clocks equal", [](D& d) { return d.bin(K::EQ, d.var(d.x), d.var(d.y)); }, "(guard)"},
    {"negated bound", [](D& d) { return d.m.unary(K::NOT, d.bin(K::LT, d.var(d.x), d.n(5))); },
     "(constraint)"},
    {"difference below", [](D& d) { return d.bin(K::LT, d.bin(K::MINUS, d.var(d.x), d.var(d.y)), d.n(3)); },
     "(invariant)"},
    {"difference above", [](D& d) { return d.bin(K::GT, d.bin(K::MINUS, d.var(d.x), d.var(d.y)), d.n(3)); },
     "(invariant)"},
    {"difference equal", [](D& d) { return d.bin(K::EQ, d.bin(K::MINUS, d.var(d.x), d.var(d.y)), d.n(3)); },
     "(guard)"},
    {"clock plus integer", [](D& d) { return d.bin(K::PLUS, d.n(1), d.var(d.x)); }, "(clock)"},
    {"integer minus clock", [](D& d) { return d.bin(K::MINUS, d.n(1), d.var(d.x)); },
     "fail | Type error @ 1 - x"},
    {"sum of clocks", [](D& d) { return d.bin(K::PLUS, d.var(d.x), d.var(d.y)); },
     "fail | Type error @ x + y"},
    {"only the innermost failure reports",
     [](D& d) { return d.bin(K::PLUS, d.bin(K::MINUS, d.n(1), d.var(d.x)), d.var(d.i)); },
     "fail | Type error @ 1 - x"},
};
// Each INSTANTIATE line runs the same GivesTypeOrMessages test once per array entry, named by
// prefix and index.
INSTANTIATE_TEST_SUITE_P(Clocks, ExpressionTyping, testing::ValuesIn(clockCases));

// AND of two invariants stays an invariant, while an invariant with a guard becomes a guard. A
// rate equation joined by AND gives the type text "(type(610))". OR keeps an invariant only when
// the bound is on the right; exists turns a bound into a constraint while forall keeps it. A
// quantifier with an effect or an unbounded variable still returns (bool) but adds a diagnostic.
// EF, AG and leads-to give (formula), except EF over a rate equation.
const ExpressionCase logicCases[] = {
    {"two upper bounds",
     [](D& d) { return d.bin(K::AND, d.bin(K::LT, d.var(d.x), d.n(5)), d.bin(K::LT, d.var(d.y), d.n(3))); },
     "(invariant)"},
    {"upper and lower bound",
     [](D& d) { return d.bin(K::AND, d.bin(K::LT, d.var(d.x), d.n(5)), d.bin(K::GT, d.var(d.y), d.n(3))); },
     "(guard)"},
    {"bound and rate",
     [](D& d) { return d.bin(K::AND, d.bin(K::LT, d.var(d.x), d.n(5)), d.bin(K::EQ, d.rate(d.x), d.n(0))); },
     "(type(610))"},
    {"boolean and rate", [](D& d) { return d.bin(K::AND, d.var(d.b), d.bin(K::EQ, d.rate(d.x), d.n(0))); },
     "(type(610))"},
    {"condition or bound", [](D& d) { return d.bin(K::OR, d.var(d.b), d.bin(K::LT, d.var(d.x), d.n(5))); },
     "(invariant)"},
    {"bound or condition", [](D& d) { return d.bin(K::OR, d.bin(K::LT, d.var(d.x), d.n(5)), d.var(d.b)); },
     "(constraint)"},
    {"bound or bound",
     [](D& d) { return d.bin(K::OR, d.bin(K::LT, d.var(d.x), d.n(5)), d.bin(K::GT, d.var(d.y), d.n(3))); },
     "(constraint)"},
    {"rate of a clock", [](D& d) { return d.rate(d.x); }, "(rate)"},
    {"rate of an integer", [](D& d) { return d.rate(d.i); }, "fail | Type error @ i'"},
    {"rate of a cost", [](D& d) { return d.rate(d.c); }, "(rate)"},
    {"rate equation", [](D& d) { return d.bin(K::EQ, d.rate(d.x), d.n(1)); }, "(type(610))"},
    {"rate equation written right", [](D& d) { return d.bin(K::EQ, d.n(2), d.rate(d.x)); }, "(type(610))"},
    {"rate bound", [](D& d) { return d.bin(K::LT, d.rate(d.x), d.n(1)); }, "fail | Type error @ x' < 1"},
    {"forall bound",
     [](D& d) { return d.bin(K::FORALL, d.var(d.bounded), d.bin(K::LT, d.var(d.x), d.var(d.bounded))); },
     "(invariant)"},
    {"exists bound",
     [](D& d) { return d.bin(K::EXISTS, d.var(d.bounded), d.bin(K::LT, d.var(d.x), d.var(d.bounded))); },
     "(constraint)"},
    {"exists over a clock", [](D& d) { return d.bin(K::EXISTS, d.var(d.bounded), d.var(d.x)); },
     "fail | Boolean expected @ x | Type error @ exists (q:(range (int) \"0\" \"3\")) x"},
    {"quantifier with an effect",
     [](D& d) { return d.bin(K::FORALL, d.var(d.bounded), d.bin(K::ASSIGN, d.var(d.i), d.n(1))); },
     "(bool) | Expression must be side-effect free @ i = 1"},
    {"quantifier over an unbounded integer",
     [](D& d) { return d.bin(K::FORALL, d.var(d.unbounded), d.var(d.b)); },
     "(bool) | Range expected @ int of u"},
    {"reachability", [](D& d) { return d.m.unary(K::EF, d.bin(K::GT, d.var(d.x), d.n(3))); }, "(formula)"},
    {"invariance of an integer", [](D& d) { return d.m.unary(K::AG, d.var(d.i)); }, "(formula)"},
    {"reachability of a rate", [](D& d) { return d.m.unary(K::EF, d.bin(K::EQ, d.rate(d.x), d.n(1))); },
     "fail | Type error @ E<> x' == 1"},
    {"leads to", [](D& d) { return d.bin(K::LEADSTO, d.var(d.b), d.var(d.i)); }, "(formula)"},
};
INSTANTIATE_TEST_SUITE_P(LogicRatesAndQueries, ExpressionTyping, testing::ValuesIn(logicCases));

// Assignments convert between int, bool and clock in the directions listed, but not clock into
// int. += on a bool reports a message yet keeps the type (bool), and -= on a bool reports nothing,
// while -= on a clock fails. A comma with a constant on the left adds a diagnostic carrying the
// "warning:" prefix, showing that warnings share the diagnostics list.
const ExpressionCase assignmentCases[] = {
    {"int from bool", [](D& d) { return d.bin(K::ASSIGN, d.var(d.i), d.var(d.b)); }, "(int)"},
    {"bool from int", [](D& d) { return d.bin(K::ASSIGN, d.var(d.b), d.var(d.i)); }, "(bool)"},
    {"clock from int", [](D& d) { return d.bin(K::ASSIGN, d.var(d.x), d.var(d.i)); }, "(clock)"},
    {"int from clock", [](D& d) { return d.bin(K::ASSIGN, d.var(d.i), d.var(d.x)); },
     "fail | Incompatible types @ i = x"},
    {"to a constant", [](D& d) { return d.bin(K::ASSIGN, d.n(5), d.var(d.i)); },
     "fail | Left hand side value expected @ 5"},
    {"cost increment", [](D& d) { return d.bin(K::ASSPLUS, d.var(d.c), d.n(2)); }, "(cost)"},
    {"bool increment", [](D& d) { return d.bin(K::ASSPLUS, d.var(d.b), d.n(1)); },
     "(bool) | Increment operator can only be used for integer and cost variables. @ b += 1"},
    {"increment of a constant", [](D& d) { return d.bin(K::ASSPLUS, d.n(3), d.n(1)); },
     "(int) | Left hand side value expected @ 3"},
    {"bool decrement", [](D& d) { return d.bin(K::ASSMINUS, d.var(d.b), d.n(1)); }, "(bool)"},
    {"clock decrement", [](D& d) { return d.bin(K::ASSMINUS, d.var(d.x), d.n(1)); },
     "fail | Non-integer types must use regular assignment operator @ x -= 1"},
    {"post increment", [](D& d) { return d.m.unary(K::POST_INCREMENT, d.var(d.i)); }, "(int)"},
    {"bool post increment", [](D& d) { return d.m.unary(K::POST_INCREMENT, d.var(d.b)); },
     "fail | Integer expected @ b++"},
    {"increment of a sum",
     [](D& d) { return d.m.unary(K::POST_INCREMENT, d.bin(K::PLUS, d.var(d.i), d.n(1))); },
     "fail | Left hand side value expected @ i + 1"},
    {"inline if", [](D& d) { return d.m.ternary(K::INLINE_IF, d.n(1), d.var(d.i), d.var(d.b)); }, "(int)"},
    {"inline if on a clock", [](D& d) { return d.m.ternary(K::INLINE_IF, d.var(d.x), d.n(1), d.n(2)); },
     "fail | First argument of inline if must be an integer @ x ? 1 : 2"},
    {"inline if of a clock and a channel",
     [](D& d) { return d.m.ternary(K::INLINE_IF, d.var(d.b), d.var(d.x), d.var(d.ch)); },
     "fail | Incompatible arguments to inline if @ b ? x : ch"},
    {"two assignments",
     [](D& d) {
         return d.bin(K::COMMA, d.bin(K::ASSIGN, d.var(d.i), d.n(1)), d.bin(K::ASSIGN, d.var(d.i), d.n(2)));
     },
     "(int)"},
    {"constant then assignment",
     [](D& d) { return d.bin(K::COMMA, d.n(1), d.bin(K::ASSIGN, d.var(d.i), d.n(2))); },
     "(int) | warning: Expression does not have any effect @ 1"},
    {"channel in a comma",
     [](D& d) { return d.bin(K::COMMA, d.var(d.ch), d.bin(K::ASSIGN, d.var(d.i), d.n(2))); },
     "fail | Incompatible type for comma expression @ ch"},
};
INSTANTIATE_TEST_SUITE_P(Assignments, ExpressionTyping, testing::ValuesIn(assignmentCases));

// Most index mismatches report "Incompatible type" at the index but still give (int); only an
// index from a different scalar set makes the whole check fail. Calls compare each argument with
// its parameter and the argument count with the parameter list.
const ExpressionCase accessCases[] = {
    {"element", [](D& d) { return d.bin(K::ARRAY, d.var(d.a), d.var(d.i)); }, "(int)"},
    {"clock index", [](D& d) { return d.bin(K::ARRAY, d.var(d.a), d.var(d.x)); },
     "(int) | Incompatible type @ x"},
    {"scalar index into an integer array", [](D& d) { return d.bin(K::ARRAY, d.var(d.a), d.var(d.sv)); },
     "(int) | Incompatible type @ sv"},
    {"integer index into a scalar array", [](D& d) { return d.bin(K::ARRAY, d.var(d.sa), d.var(d.i)); },
     "(int) | Incompatible type @ i"},
    {"scalar index of the same set", [](D& d) { return d.bin(K::ARRAY, d.var(d.sa), d.var(d.sv)); }, "(int)"},
    {"scalar index of another set", [](D& d) { return d.bin(K::ARRAY, d.var(d.sa), d.var(d.tv)); },
     "fail | Incompatible type @ tv"},
    {"index into a non-array", [](D& d) { return d.bin(K::ARRAY, d.var(d.i), d.n(0)); },
     "fail | Array expected @ i"},
    {"constant for a reference", [](D& d) { return d.m.call(d.refFunction, {d.n(5)}); },
     "fail | Inompatible argument @ 5"},
    {"variable for a reference", [](D& d) { return d.m.call(d.refFunction, {d.var(d.i)}); }, "(void)"},
    {"constant for a constant reference", [](D& d) { return d.m.call(d.constRefFunction, {d.n(5)}); },
     "(void)"},
    {"call without parameters", [](D& d) { return d.m.call(d.voidFunction, {}); }, "(void)"},
    {"call with an argument missing", [](D& d) { return d.m.call(d.refFunction, {}); },
     "fail | Wrong number of arguments @ fr()"},
};
INSTANTIATE_TEST_SUITE_P(AccessAndCalls, ExpressionTyping, testing::ValuesIn(accessCases));

// A default-constructed expression_t is accepted with no diagnostic at all.
TEST(ExpressionChecking, EmptyExpressionPassesSilently)
{
    Declarations d;
    EXPECT_TRUE(d.checker->checkExpression(expression_t()));
    EXPECT_TRUE(d.m.diagnostics().empty());
}

// Repeated checks are not deduplicated: each failing call on the same x + y appends another error
// to the system.
TEST(ExpressionChecking, CheckingTwiceReportsTwice)
{
    Declarations d;
    const expression_t e = d.bin(K::PLUS, d.var(d.x), d.var(d.y));
    EXPECT_FALSE(d.checker->checkExpression(e));
    EXPECT_FALSE(d.checker->checkExpression(e));
    EXPECT_EQ(2u, d.m.system.getErrors().size());
}
}  // namespace
