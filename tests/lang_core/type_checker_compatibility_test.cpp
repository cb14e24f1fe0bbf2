/*
 * Tests TypeChecker's predicates on types and expressions directly, without visiting a system.
 * Parameterised tables pair types with the expected answers for equivalence (asked both ways),
 * equality and inline-if compatibility, and assignment compatibility. Further tables pair
 * arguments with the parameter types they must fit, and expressions with whether each is a left
 * value, a modifiable one and a unique reference. The Places fixture declares the shared globals
 * and only then builds the checker, and smaller tests cover compile-time computability, no-effect
 * warnings and the boolean condition check.
 */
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
// A scalar set of three values as its declaration makes it: the label is the
// declaration's own, so two declarations never share one.
type_t scalarDeclaration(const std::string& declaration = "S#1")
{
    return type_t::createLabel(type_t::createRange(type_t::makeLeaf(TypeKind::SCALAR), num(0), num(2)),
                               declaration);
}

type_t named(const type_t& type, const std::string& name) { return type_t::createLabel(type, name); }

type_t record(const std::vector<std::string>& names)
{
    // Every field is a plain int, so two records differ only in their field names and order.
    return type_t::createRecord(std::vector<type_t>(names.size(), intType()), names);
}

type_t chan(std::vector<int> prefixes)
{
    // Prefixes wrap the channel in list order, so the last one given is outermost.
    type_t type = chanType();
    for (int prefix : prefixes) {
        type = type_t::createPrefix(type, prefix);
    }
    return type;
}

struct TypePairCase
{
    const char* name;
    // Receives the constant N = 5 so that a case can use it as a range bound.
    std::function<std::pair<type_t, type_t>(const symbol_t& constant)> make;
    bool equivalent;
    bool eqCompatible;  // also the inline-if test
    bool assignable;    // second to first
};

void PrintTo(const TypePairCase& c, std::ostream* os) { *os << c.name; }

class TypePairs : public testing::TestWithParam<TypePairCase>
{};

TEST_P(TypePairs, AnswerEveryPredicate)
{
    CheckerModel m;
    const symbol_t constant = m.builder.global(constOf(intType()), "N", num(5));
    TypeChecker checker(&m.system);
    const auto types = GetParam().make(constant);
    EXPECT_EQ(GetParam().equivalent, checker.areEquivalent(types.first, types.second));
    // Equivalence is asserted in both argument orders, so each row also checks that it is
    // symmetric.
    EXPECT_EQ(GetParam().equivalent, checker.areEquivalent(types.second, types.first));
    EXPECT_EQ(GetParam().eqCompatible, checker.areEqCompatible(types.first, types.second));
    EXPECT_EQ(GetParam().eqCompatible, checker.areInlineIfCompatible(types.first, types.second));
    EXPECT_EQ(GetParam().assignable, checker.areAssignmentCompatible(types.first, types.second));
}

using Types = std::pair<type_t, type_t>;
using S = const symbol_t&;
// Notable rows: int[0,5] and int[0,N] with N = 5 are not equivalent, though equality and
// assignment still accept them. int and int[0,5] are equivalent, and a clock takes an int
// assignment but not the reverse. Urgent and urgent broadcast channels are equivalent, and arrays
// of four elements are equivalent whatever the element bounds.
const TypePairCase typePairs[] = {
    {"bounded ints written apart", [](S) { return Types(rangedInt(0, 5), rangedInt(0, 5)); }, true, true,
     true},
    {"bounds compared as text",
     [](S n) { return Types(rangedInt(0, 5), type_t::createRange(intType(), num(0), id(n))); }, false, true,
     true},
    {"int and bounded int", [](S) { return Types(intType(), rangedInt(0, 5)); }, true, true, true},
    {"int and bool", [](S) { return Types(intType(), boolType()); }, false, true, true},
    {"clock set to int", [](S) { return Types(clockType(), intType()); }, false, false, true},
    {"int set to clock", [](S) { return Types(intType(), clockType()); }, false, false, false},
    {"urgent and urgent broadcast channel",
     [](S) {
         return Types(chan({TypeKind::URGENT}), chan({TypeKind::BROADCAST, TypeKind::URGENT}));
     },
     true, true, true},
    {"broadcast and plain channel", [](S) { return Types(chan({TypeKind::BROADCAST}), chan({})); }, false,
     false, false},
    {"records with fields reordered",
     [](S) {
         return Types(record({"a", "b"}), record({"b", "a"}));
     },
     false, false, false},
    {"records alike",
     [](S) {
         return Types(record({"a", "b"}), record({"a", "b"}));
     },
     true, true, true},
    {"arrays over the same bounds",
     [](S) { return Types(arrayOf(rangedInt(0, 9), 4), arrayOf(intType(), 4)); }, true, true, true},
    {"arrays of different sizes", [](S) { return Types(arrayOf(intType(), 4), arrayOf(intType(), 5)); },
     false, false, false},
    {"array over a scalar set and over integers",
     [](S) {
         // An array indexed by a three-value scalar set does not match an int array of size 3
         // under any predicate.
         return Types(type_t::createArray(intType(), named(scalarDeclaration(), "S")), arrayOf(intType(), 3));
     },
     false, false, false},
    {"scalar sets of two declarations",
     [](S) { return Types(named(scalarDeclaration("S#1"), "S"), named(scalarDeclaration("S#2"), "S")); },
     false, false, false},
    {"one scalar set named twice",
     [](S) {
         // Equivalence of scalar sets follows both the declaration and the name: one declaration
         // under one name matches itself, but under the names S and R it does not, and neither do
         // two declarations both named S.
         const type_t declared = scalarDeclaration();
         return Types(named(declared, "S"), named(declared, "S"));
     },
     true, true, true},
    {"one scalar set under two names",
     [](S) {
         const type_t declared = scalarDeclaration();
         return Types(named(declared, "S"), named(declared, "R"));
     },
     false, false, false},
};
INSTANTIATE_TEST_SUITE_P(Compatibility, TypePairs, testing::ValuesIn(typePairs));

// Symbols for argument, left-value and reference cases.
struct Places
{
    CheckerModel m;
    symbol_t i, j, b, x, n, a, process, plain, urgent, broadcast, function;
    std::unique_ptr<TypeChecker> checker;

    Places()
    {
        ModelBuilder& g = m.builder;
        i = g.global(intType(), "i");
        j = g.global(intType(), "j");
        b = g.global(boolType(), "b");
        x = g.global(clockType(), "x");
        n = g.global(constOf(intType()), "N", num(2));
        a = g.global(arrayOf(intType(), 4), "a");
        plain = g.global(chanType(), "plain");
        urgent = g.global(chan({TypeKind::URGENT}), "urgent");
        broadcast = g.global(chan({TypeKind::BROADCAST}), "broadcast");
        // f takes one int, so the computability test can call it with a constant and with a
        // variable.
        function = g.function(nullptr, intType(), "f", {{intType(), "v"}}).symbol();
        VELK::template_t* templ = g.templ("P");
        // field is a template local, so the process created from the template has a field for the
        // dot expression in the place table.
        g.local(templ, intType(), "field");
        process = g.process(*templ)->uid;
        // The checker is created last, after every global, the function and the process exist.
        checker.reset(new TypeChecker(&m.system));
    }

    expression_t var(const symbol_t& s) { return m.id(s); }
};

struct ArgumentCase
{
    const char* name;
    std::function<type_t()> parameter;
    std::function<expression_t(Places&)> argument;
    bool accepted;
};

void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class Arguments : public testing::TestWithParam<ArgumentCase>
{};

TEST_P(Arguments, AreAcceptedOrReportedAtTheArgument)
{
    Places p;
    const expression_t argument = GetParam().argument(p);
    // The argument is type-checked first, and the assertion stops the case if that check alone
    // fails.
    ASSERT_TRUE(p.checker->checkExpression(argument));
    EXPECT_EQ(GetParam().accepted, p.checker->checkParameterCompatible(GetParam().parameter(), argument));
    // A rejection is expected to add exactly one error, located at the argument's printed text.
    const std::vector<std::string> expected =
        GetParam().accepted ? std::vector<std::string>{}
                            : std::vector<std::string>{"Inompatible argument @ " + argument.toString()};
    EXPECT_EQ(expected, p.m.errors());
}

// A plain channel fits a broadcast parameter and a broadcast one fits an urgent parameter, but
// neither a broadcast nor an urgent channel fits a plain one. A literal needs a constant
// reference, an int variable fits a reference to int[0,5] while a bool does not, and an integer
// fits a clock value but a clock does not fit an int.
const ArgumentCase arguments[] = {
    {"plain channel for a broadcast one", [] { return chan({TypeKind::BROADCAST}); },
     [](Places& p) { return p.var(p.plain); }, true},
    {"broadcast channel for a plain one", [] { return chan({}); },
     [](Places& p) { return p.var(p.broadcast); }, false},
    {"urgent channel for a plain one", [] { return chan({}); }, [](Places& p) { return p.var(p.urgent); },
     false},
    {"broadcast channel for an urgent one", [] { return chan({TypeKind::URGENT}); },
     [](Places& p) { return p.var(p.broadcast); }, true},
    {"constant for a reference", [] { return refOf(intType()); }, [](Places& p) { return p.m.num(5); },
     false},
    {"constant for a constant reference", [] { return constOf(refOf(intType())); },
     [](Places& p) { return p.m.num(5); }, true},
    {"variable for a reference", [] { return refOf(rangedInt(0, 5)); }, [](Places& p) { return p.var(p.i); },
     true},
    {"bool variable for an int reference", [] { return refOf(intType()); },
     [](Places& p) { return p.var(p.b); }, false},
    {"integer for a clock value", [] { return clockType(); }, [](Places& p) { return p.m.num(3); }, true},
    {"clock for an integer value", [] { return intType(); }, [](Places& p) { return p.var(p.x); }, false},
};
INSTANTIATE_TEST_SUITE_P(Parameters, Arguments, testing::ValuesIn(arguments));

struct PlaceCase
{
    const char* name;
    std::function<expression_t(Places&)> make;
    bool lvalue;
    bool modifiable;
    bool unique;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class StoragePlaces : public testing::TestWithParam<PlaceCase>
{};

TEST_P(StoragePlaces, AreRecognised)
{
    Places p;
    const expression_t e = GetParam().make(p);
    ASSERT_TRUE(p.checker->checkExpression(e)) << testing::PrintToString(p.m.errors());
    EXPECT_EQ(GetParam().lvalue, p.checker->isLValue(e));
    EXPECT_EQ(GetParam().modifiable, p.checker->isModifiableLValue(e));
    EXPECT_EQ(GetParam().unique, p.checker->isUniqueReference(e));
}

// Pre-increment gives back its operand as a place, while post-increment gives a value. A choice
// between i and j is a modifiable place but not a unique one, and a choice between i and b is no
// place at all. N and a process field are places that cannot be modified, a[N] is unique but a[i]
// is not, and a comma yields its last operand j as the place.
const PlaceCase places[] = {
    {"pre-increment", [](Places& p) { return p.m.unary(K::PRE_INCREMENT, p.var(p.i)); }, true, true, true},
    {"post-increment", [](Places& p) { return p.m.unary(K::POST_INCREMENT, p.var(p.i)); }, false, false,
     false},
    {"choice of equivalent places",
     [](Places& p) { return p.m.ternary(K::INLINE_IF, p.var(p.b), p.var(p.i), p.var(p.j)); }, true, true,
     false},
    {"choice of places of different types",
     [](Places& p) { return p.m.ternary(K::INLINE_IF, p.var(p.b), p.var(p.i), p.var(p.b)); }, false, false,
     false},
    {"constant", [](Places& p) { return p.var(p.n); }, true, false, true},
    {"field of a process",
     [](Places& p) { return expression_t::createDot(p.var(p.process), 0, source_range_t(), intType()); },
     true, false, true},
    {"element at a constant index", [](Places& p) { return p.m.binary(K::ARRAY, p.var(p.a), p.var(p.n)); },
     true, true, true},
    {"element at a variable index", [](Places& p) { return p.m.binary(K::ARRAY, p.var(p.a), p.var(p.i)); },
     true, true, false},
    {"last part of a comma",
     [](Places& p) {
         return p.m.binary(K::COMMA, p.m.binary(K::ASSIGN, p.var(p.i), p.m.num(1)), p.var(p.j));
     },
     true, true, true},
};
INSTANTIATE_TEST_SUITE_P(LeftValues, StoragePlaces, testing::ValuesIn(places));

TEST(CompileTimeComputable, ConstantsAndCallsOnThem)
{
    Places p;
    TypeChecker& checker = *p.checker;
    EXPECT_TRUE(checker.isCompileTimeComputable(p.m.num(3)));
    // N + 1 and f(N) are computable from the constant N, while anything that reads the variable i
    // is not.
    EXPECT_TRUE(checker.isCompileTimeComputable(p.m.binary(K::PLUS, p.var(p.n), p.m.num(1))));
    EXPECT_TRUE(checker.isCompileTimeComputable(p.m.call(p.function, {p.var(p.n)})));
    EXPECT_FALSE(checker.isCompileTimeComputable(p.m.call(p.function, {p.var(p.i)})));
    EXPECT_FALSE(checker.isCompileTimeComputable(p.var(p.i)));
}

TEST(CompileTimeComputable, ConstantValueParametersCountButReferencesDoNot)
{
    CheckerModel m;
    template_t* templ = m.builder.templ(
        "T", {{constOf(intType()), "value"}, {constOf(refOf(intType())), "ref"}, {intType(), "plain"}});
    TypeChecker checker(&m.system);
    // Only the constant value parameter counts as computable; the constant reference and the plain
    // parameter do not.
    EXPECT_TRUE(checker.isCompileTimeComputable(m.id(m.builder.lookup(templ, "value"))));
    EXPECT_FALSE(checker.isCompileTimeComputable(m.id(m.builder.lookup(templ, "ref"))));
    EXPECT_FALSE(checker.isCompileTimeComputable(m.id(m.builder.lookup(templ, "plain"))));
}

TEST(NoEffect, WarnsAtTheIneffectivePart)
{
    Places p;
    const expression_t alone = p.var(p.i);
    const expression_t assignment = p.m.binary(K::ASSIGN, p.var(p.i), p.m.num(1));
    const expression_t trailing = p.m.binary(K::COMMA, assignment, p.var(p.b));
    for (const expression_t& e : {alone, assignment, trailing}) {
        ASSERT_TRUE(p.checker->checkExpression(e));
        // Warnings are cleared before each call, so only this expression's warnings are compared.
        p.m.system.clearWarnings();
        p.checker->checkNoEffect(e);
        std::vector<std::string> expected;
        // An assignment has an effect and warns of nothing; a lone i warns at i, and the comma
        // warns only at its unused last part b.
        if (!(e == assignment)) {
            expected.push_back(std::string("Expression does not have any effect @ ") +
                               (e == alone ? "i" : "b"));
        }
        EXPECT_EQ(expected, p.m.warnings()) << e.toString();
    }
}

TEST(Condition, OnlyIntegersAndBooleansAreConditions)
{
    Places p;
    const expression_t clock = p.var(p.x);
    ASSERT_TRUE(p.checker->checkExpression(clock));
    // An int passes as a condition, while the clock is rejected with one error at x.
    EXPECT_TRUE(p.checker->checkBoolean(p.var(p.i)));
    EXPECT_FALSE(p.checker->checkBoolean(clock));
    EXPECT_EQ(std::vector<std::string>{"Boolean expected @ x"}, p.m.errors());
}
}  // namespace
