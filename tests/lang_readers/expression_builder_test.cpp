// Black-box tests of the expression builder: the types, expressions, scopes and diagnostics
// that its callbacks leave behind.

#include "lang/readers/expression_builder.h"

#include "lang/core/expression.h"
#include "lang/core/system.h"
#include "lang/core/type.h"

#include "type_description.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using VELK::expression_t;
using VELK::frame_t;
using VELK::source_range_t;
using VELK::symbol_t;
using VELK::type_t;
using VELK::ExprKind::kind_t;
namespace E = VELK::ExprKind;
namespace T = VELK::TypeKind;

using typedescription::describe;

// The builder with its type stack and scopes in view.
class Builder : public VELK::ExpressionBuilder
{
public:
    using ExpressionBuilder::ExpressionBuilder;
    // Hands out the builder's type stack by reference, so tests can check its size and contents
    // and pass its top straight to addVariable.
    std::vector<type_t>& types() { return typeStack; }
    // Counts the open lookup scopes. The fixture starts with one, and a quantifier adds one until
    // it ends.
    size_t scopeCount() const { return scopes.size(); }
    // Copies the innermost scope. It needs at least one scope open; the quantifier test reads the
    // bound variable from it as symbol 0.
    frame_t scope() const { return scopes.back(); }
    // Reads the declarations of templ (null: leaves the template).
    void enterTemplate(VELK::template_t* templ)
    {
        // Pushing the template's frame lets identifiers such as a template constant or parameter
        // resolve while the template is current.
        if (templ != nullptr) {
            scopes.push_back(templ->frame);
        } else if (currentTemplate != nullptr) {
            // Pops only when a template was entered. Leaving with no template current therefore
            // leaves the base scope in place.
            scopes.pop_back();
        }
        // Set after the scope change. typeScalar reads this field: inside a template the scalar
        // set gets a "'T::'" label and the template records its dependencies.
        currentTemplate = templ;
    }
};

// Each test gets a fresh system and builder. The constructor declares the globals x as int[0,9], b
// as bool, a as a bool array indexed by int[0,9], s as a record with fields n and flag, f(p, q)
// returning int, and the typedef B.
class ExpressionBuilderTest : public ::testing::Test
{
protected:
    // Must be declared before builder: members are initialised in declaration order, and builder
    // is built with a pointer to system.
    VELK::TimedAutomataSystem system;
    Builder builder{&system};
    // Symbols of the fixture's globals, kept so tests can compare resolved identifiers and types
    // against them.
    symbol_t x, b, a, s, f, boolDef;

    ExpressionBuilderTest()
    {
        // Registers position 0 for a source named "test" before any callback runs.
        builder.addPosition(0, 0, 1, "test");
        // A default-constructed range, used as the position of the range bounds below.
        const source_range_t none;
        // int[0,9] is the type that pre-increment and assignment on x are expected to carry in the
        // expression table.
        const type_t intType =
            type_t::createRange(type_t::makeLeaf(T::INT), expression_t::createConstant(0, none),
                                expression_t::createConstant(9, none));
        x = global(intType, "x");
        b = global(type_t::makeLeaf(T::BOOL), "b");
        a = global(type_t::createArray(type_t::makeLeaf(T::BOOL), intType), "a");
        s = global(type_t::createRecord({intType, type_t::makeLeaf(T::BOOL)}, {"n", "flag"}), "s");
        const type_t function =
            type_t::createFunction(type_t::makeLeaf(T::INT), {intType, intType}, {"p", "q"});
        // addFunction reports the new function through this out-parameter, and its uid becomes the
        // symbol f.
        VELK::function_t* record = nullptr;
        system.getGlobals().addFunction(function, "f", record);
        f = record->uid;
        // Adding the typedef directly to the global frame is what makes isType("B") true and
        // typeName(1, "B") give "const 'B' bool".
        boolDef =
            system.getGlobals().frame.addSymbol("B", type_t::createTypedef("B", type_t::makeLeaf(T::BOOL)));
    }

    // Declares a global with no initializer and returns the uid of the variable record that
    // addVariable hands back.
    symbol_t global(const type_t& type, const std::string& name)
    {
        return system.addVariable(&system.getGlobals(), type, name, expression_t())->uid;
    }

    // Keeps only the message texts, dropping ranges, so tests can compare whole lists of
    // diagnostics with one EXPECT_EQ.
    std::vector<std::string> errors() const
    {
        std::vector<std::string> messages;
        for (const auto& error : system.getErrors()) {
            messages.push_back(error.message);
        }
        return messages;
    }

    // Returns the last element of the expression stack by value, so the stack must not be empty.
    expression_t top() { return builder.getExpressions().back(); }
};

// Types.

struct TypeCase
{
    // Used as the test-name suffix, so it must be unique and a valid identifier.
    const char* name;
    // Runs builder callbacks that should leave exactly one type on the stack.
    std::function<void(Builder&)> build;
    // The text that describe must produce for that type.
    const char* expected;
};

class TypeTable : public ExpressionBuilderTest, public ::testing::WithParamInterface<TypeCase>
{};

// Each case must leave a single type with no diagnostics. A callback that forgot to consume its
// size or bound expressions would still pass this, because only the type stack is checked.
TEST_P(TypeTable, BuildsTheTypeOnTopOfTheStack)
{
    GetParam().build(builder);
    ASSERT_EQ(builder.types().size(), 1u);
    EXPECT_EQ(describe(builder.types().back()), GetParam().expected);
    EXPECT_TRUE(errors().empty());
}

// The prefix code passed to typeInt and typeChannel picks the modifiers: 0 gives a plain int with
// the default range -32767..32767, 1 gives const with no range, and 8 gives meta with the range
// kept. For channels, 2 gives urgent, 4 broadcast, and 6 both.
INSTANTIATE_TEST_SUITE_P(
    ExpressionBuilder, TypeTable,
    ::testing::Values(TypeCase{"PlainInt", [](Builder& b) { b.typeInt(0); }, "int[-32767,32767]"},
                      TypeCase{"ConstIntHasNoRange", [](Builder& b) { b.typeInt(1); }, "const int"},
                      TypeCase{"MetaInt", [](Builder& b) { b.typeInt(8); }, "meta int[-32767,32767]"},
                      TypeCase{"BoundedInt",
                               [](Builder& b) {
                                   // The lower and upper bounds are pushed as expressions in
                                   // order. typeBoundedInt(1) then takes both and applies the
                                   // const prefix, giving int[1,5].
                                   b.exprNar(1);
                                   b.exprNar(5);
                                   b.typeBoundedInt(1);
                               },
                               "const int[1,5]"},
                      TypeCase{"Bool", [](Builder& b) { b.typeBool(0); }, "bool"},
                      TypeCase{"UrgentChan", [](Builder& b) { b.typeChannel(2); }, "urgent chan"},
                      TypeCase{"BroadcastChan", [](Builder& b) { b.typeChannel(4); }, "broadcast chan"},
                      TypeCase{"UrgentBroadcastChan", [](Builder& b) { b.typeChannel(6); },
                               "broadcast urgent chan"},
                      // Committed is a location prefix: as a type prefix code it changes nothing.
                      TypeCase{"UnknownPrefixCode", [](Builder& b) { b.typeChannel(3); }, "chan"},
                      TypeCase{"Clock", [](Builder& b) { b.typeClock(); }, "clock"},
                      TypeCase{"Void", [](Builder& b) { b.typeVoid(); }, "void"},
                      TypeCase{"ScalarSet",
                               [](Builder& b) {
                                   // A size of 4 becomes the range 0..4 - 1, left unevaluated. The
                                   // label '#scalarset0' shows that this is the first scalar set
                                   // made on a fresh builder.
                                   b.exprNar(4);
                                   b.typeScalar(1);
                               },
                               "'#scalarset0' const scalar[0,4 - 1]"},
                      TypeCase{"TypedefName", [](Builder& b) { b.typeName(1, "B"); }, "const 'B' bool"}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return info.param.name; });

// Only a typedef counts as a type name. typeName on a variable or an unknown name throws, but it
// first pushes a void type with an empty range, so each loop pass pops it to keep the stack
// balanced.
TEST_F(ExpressionBuilderTest, TypeNamesAndTheirFailures)
{
    EXPECT_TRUE(builder.isType("B"));
    EXPECT_FALSE(builder.isType("x"));
    EXPECT_FALSE(builder.isType("nothing"));

    for (const char* name : {"x", "nothing"}) {
        try {
            builder.typeName(0, name);
            // Reached only if typeName returns without throwing.
            FAIL() << name;
        } catch (const VELK::TypeException& e) {
            EXPECT_STREQ(e.what(), "Identifier is undeclared or not a type name");
        }
        // The stack must not be empty, which shows the placeholder type was pushed before the
        // throw.
        ASSERT_FALSE(builder.types().empty());
        EXPECT_EQ(builder.types().back().getKind(), T::VOID);
        EXPECT_EQ(builder.types().back().getPosition(), source_range_t());
        builder.typePop();
    }
}

// typeDuplicate pushes a copy equal to the top. Two pops then empty the stack, so duplicate added
// exactly one entry.
TEST_F(ExpressionBuilderTest, DuplicateAndPopWorkOnTheCurrentType)
{
    builder.typeClock();
    builder.typeDuplicate();
    ASSERT_EQ(builder.types().size(), 2u);
    EXPECT_EQ(builder.types()[0], builder.types()[1]);
    builder.typePop();
    builder.typePop();
    EXPECT_TRUE(builder.types().empty());
}

// Builds global M = 2 and a template constant N = M + 1, then makes one scalar set outside T and
// one inside it.
TEST_F(ExpressionBuilderTest, ScalarSetsAreNumberedAndInsideATemplateCarryItsName)
{
    // const int M = 2; inside T: const int N = M + 1; scalar[N]
    VELK::declarations_t& globals = system.getGlobals();
    const type_t constInt = type_t::createPrefix(type_t::makeLeaf(T::INT), T::CONST);
    const symbol_t m = system.addVariable(&globals, constInt, "M", expression_t::createConstant(2, {}))->uid;
    // The template starts with an empty parameter frame. N is added to it as a template
    // declaration.
    VELK::template_t* templ = system.addTemplate("T", frame_t::createFrame());
    const symbol_t n =
        system
            .addVariable(templ, constInt, "N",
                         expression_t::createBinary(E::PLUS, expression_t::createIdentifier(m, {}),
                                                    expression_t::createConstant(1, {}), {}))
            ->uid;

    // Outside any template the size expression is used as written, giving the range 0..3 - 1 with
    // no template label.
    builder.exprNar(3);
    builder.typeScalar(0);
    builder.enterTemplate(templ);
    // N resolves only because enterTemplate pushed T's frame. Without it, exprId would throw
    // "Unknown identifier".
    builder.exprId("N");
    builder.typeScalar(0);

    ASSERT_EQ(builder.types().size(), 2u);
    EXPECT_EQ(describe(builder.types()[0]), "'#scalarset0' scalar[0,3 - 1]");
    // The counter is shared across templates, so the second set is #scalarset1. Inside T the label
    // gets the "'T::'" prefix and the size stays the symbolic N.
    EXPECT_EQ(describe(builder.types()[1]), "'T::' '#scalarset1' scalar[0,N - 1]");
    // The dependencies hold both N and M, which reaches the size only through N's initializer.
    EXPECT_EQ(templ->arrayDependencies, (std::set<symbol_t>{m, n}));
    // typeScalar consumed both size expressions, so no expression is left behind.
    EXPECT_TRUE(builder.getExpressions().empty());
}

// Expressions.

struct ExpressionCase
{
    // Used as the test-name suffix, so each must be unique.
    const char* name;
    std::function<void(Builder&)> build;
    // Expected node kind, kept as an int so it compares against getKind.
    int kind;
    std::vector<const char*> operands;  // texts of the operands in order
    const char* type;                   // described type of the node
};

class ExpressionTable : public ExpressionBuilderTest, public ::testing::WithParamInterface<ExpressionCase>
{};

// setPosition(3, 8) comes before any callback, so every node built afterwards must carry that
// range.
TEST_P(ExpressionTable, BuildsTheNodeOnTopOfTheStack)
{
    builder.setPosition(3, 8);
    GetParam().build(builder);
    ASSERT_EQ(builder.getExpressions().size(), 1u);
    const expression_t node = top();
    EXPECT_EQ(node.getKind(), GetParam().kind);
    // The operand count must match before indexing, so a short node fails here instead of being
    // read out of range.
    ASSERT_EQ(node.getSize(), static_cast<int>(GetParam().operands.size()));
    for (size_t i = 0; i < GetParam().operands.size(); ++i) {
        EXPECT_EQ(node[static_cast<int>(i)].toString(), GetParam().operands[i]) << i;
    }
    // Cases expect "-" from describe for nodes the builder leaves untyped, such as negation,
    // post-increment and binary minus.
    EXPECT_EQ(describe(node.getType()), GetParam().type);
    EXPECT_EQ(node.getPosition(), source_range_t(3, 8));
    EXPECT_TRUE(errors().empty());
}

// Pre-increment, pre-decrement and compound assignment take the operand's type int[0,9], while the
// post forms stay untyped. Comma takes its second operand's type, an inline if takes its first
// branch's type, and a call takes the function's result type.
INSTANTIATE_TEST_SUITE_P(ExpressionBuilder, ExpressionTable,
                         ::testing::Values(ExpressionCase{"Negation",
                                                          [](Builder& b) {
                                                              b.exprId("x");
                                                              b.exprUnary(E::MINUS);
                                                          },
                                                          E::NEGATE,
                                                          {"x"},
                                                          "-"},
                                           ExpressionCase{"Not",
                                                          [](Builder& b) {
                                                              b.exprId("b");
                                                              b.exprUnary(E::NOT);
                                                          },
                                                          E::NOT,
                                                          {"b"},
                                                          "-"},
                                           ExpressionCase{"PostIncrement",
                                                          [](Builder& b) {
                                                              b.exprId("x");
                                                              b.exprPostIncrement();
                                                          },
                                                          E::POST_INCREMENT,
                                                          {"x"},
                                                          "-"},
                                           ExpressionCase{"PreIncrement",
                                                          [](Builder& b) {
                                                              b.exprId("x");
                                                              b.exprPreIncrement();
                                                          },
                                                          E::PRE_INCREMENT,
                                                          {"x"},
                                                          "int[0,9]"},
                                           ExpressionCase{"PostDecrement",
                                                          [](Builder& b) {
                                                              b.exprId("x");
                                                              b.exprPostDecrement();
                                                          },
                                                          E::POST_DECREMENT,
                                                          {"x"},
                                                          "-"},
                                           ExpressionCase{"PreDecrement",
                                                          [](Builder& b) {
                                                              b.exprId("x");
                                                              b.exprPreDecrement();
                                                          },
                                                          E::PRE_DECREMENT,
                                                          {"x"},
                                                          "int[0,9]"},
                                           ExpressionCase{"Binary",
                                                          [](Builder& b) {
                                                              b.exprId("x");
                                                              b.exprNar(2);
                                                              b.exprBinary(E::MINUS);
                                                          },
                                                          E::MINUS,
                                                          {"x", "2"},
                                                          "-"},
                                           ExpressionCase{"Assignment",
                                                          [](Builder& b) {
                                                              b.exprId("x");
                                                              b.exprNar(2);
                                                              b.exprAssignment(E::ASSPLUS);
                                                          },
                                                          E::ASSPLUS,
                                                          {"x", "2"},
                                                          "int[0,9]"},
                                           ExpressionCase{"CommaTakesTheSecondType",
                                                          [](Builder& b) {
                                                              b.exprId("x");
                                                              b.exprId("b");
                                                              b.exprComma();
                                                          },
                                                          E::COMMA,
                                                          {"x", "b"},
                                                          "bool"},
                                           ExpressionCase{"InlineIfTakesTheFirstBranchType",
                                                          [](Builder& b) {
                                                              b.exprId("b");
                                                              b.exprId("x");
                                                              b.exprNar(1);
                                                              b.exprInlineIf();
                                                          },
                                                          E::INLINE_IF,
                                                          {"b", "x", "1"},
                                                          "int[0,9]"},
                                           ExpressionCase{"TernaryWithAllOperands",
                                                          [](Builder& b) {
                                                              // All three operands come off the stack in push
                                                              // order, so the node lists b, b and the true
                                                              // constant as 1.
                                                              b.exprId("b");
                                                              b.exprId("b");
                                                              b.exprTrue();
                                                              b.exprTernary(E::UNTIL, false);
                                                          },
                                                          E::UNTIL,
                                                          {"b", "b", "1"},
                                                          "-"},
                                           ExpressionCase{"TernaryWhoseFirstIsTrue",
                                                          [](Builder& b) {
                                                              // Only two operands are pushed. The true flag makes
                                                              // exprTernary supply a constant 1 as the first
                                                              // operand, giving 1, b, 0.
                                                              b.exprId("b");
                                                              b.exprFalse();
                                                              b.exprTernary(E::WEAK_UNTIL, true);
                                                          },
                                                          E::WEAK_UNTIL,
                                                          {"1", "b", "0"},
                                                          "-"},
                                           ExpressionCase{"ArrayElement",
                                                          [](Builder& b) {
                                                              b.exprId("a");
                                                              b.exprNar(1);
                                                              b.exprArray();
                                                          },
                                                          E::ARRAY,
                                                          {"a", "1"},
                                                          "bool"},
                                           ExpressionCase{"IndexingANonArray",
                                                          [](Builder& b) {
                                                              // Indexing an int still yields an ARRAY node,
                                                              // untyped and with no diagnostic.
                                                              b.exprId("x");
                                                              b.exprNar(1);
                                                              b.exprArray();
                                                          },
                                                          E::ARRAY,
                                                          {"x", "1"},
                                                          "-"},
                                           ExpressionCase{"Call",
                                                          [](Builder& b) {
                                                              // exprCallEnd(2) takes the two arguments and the
                                                              // callee pushed below them, and builds a
                                                              // three-operand CALL typed by f's int result.
                                                              b.exprId("f");
                                                              b.exprCallBegin();
                                                              b.exprNar(1);
                                                              b.exprId("x");
                                                              b.exprCallEnd(2);
                                                          },
                                                          E::CALL,
                                                          {"f", "1", "x"},
                                                          "int"},
                                           ExpressionCase{"StructField",
                                                          [](Builder& b) {
                                                              // The DOT node keeps only the record as an operand,
                                                              // and its type is the flag field's bool.
                                                              b.exprId("s");
                                                              b.exprDot("flag");
                                                          },
                                                          E::DOT,
                                                          {"s"},
                                                          "bool"}),
                         [](const ::testing::TestParamInfo<ExpressionCase>& info) {
                             return info.param.name;
                         });

// The assertions read the stack from its top: index 0 is the identifier pushed last and index 2
// the true pushed first. Unary plus adds no node, so the count stays 3.
TEST_F(ExpressionBuilderTest, ConstantsAndIdentifiers)
{
    builder.exprTrue();
    builder.exprNar(-4);
    builder.exprId("x");
    builder.exprUnary(E::PLUS);  // leaves x alone
    auto& stack = builder.getExpressions();
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[2].getValue(), 1);
    EXPECT_EQ(describe(stack[2].getType()), "bool");
    EXPECT_EQ(stack[2].getType().getPosition(), source_range_t());
    // A negative literal is accepted and typed as plain int.
    EXPECT_EQ(stack[1].getValue(), -4);
    EXPECT_EQ(describe(stack[1].getType()), "int");
    EXPECT_EQ(stack[0].getKind(), E::ID);
    EXPECT_EQ(stack[0].getSymbol(), x);
    // An identifier node takes the type of the symbol it names.
    EXPECT_EQ(stack[0].getType(), x.getType());
}

// Even though it throws, exprId first pushes a false constant typed bool, so callers that catch
// the exception still find one expression.
TEST_F(ExpressionBuilderTest, UnknownIdentifierLeavesFalseAndThrows)
{
    try {
        builder.exprId("y");
        FAIL();
    } catch (const VELK::TypeException& e) {
        EXPECT_STREQ(e.what(), "Unknown identifier: y");
    }
    ASSERT_EQ(builder.getExpressions().size(), 1u);
    EXPECT_EQ(top().getKind(), E::NAT);
    EXPECT_EQ(top().getValue(), 0);
    EXPECT_EQ(describe(top().getType()), "bool");
}

// A wrong argument count is recorded rather than thrown, and the CALL node is still built from the
// callee and its one argument. exprCallEnd works here without a preceding exprCallBegin.
TEST_F(ExpressionBuilderTest, CallsOfTheWrongShape)
{
    builder.exprId("f");
    builder.exprNar(1);
    builder.exprCallEnd(1);
    EXPECT_EQ(errors(), std::vector<std::string>{"Wrong number of arguments"});
    EXPECT_EQ(top().getKind(), E::CALL);
    EXPECT_EQ(top().getSize(), 2);
    EXPECT_EQ(top().getValue(), 2);

    builder.exprId("x");
    builder.exprNar(1);
    builder.exprCallEnd(1);
    // When the callee is not a function, it and its argument are replaced by a single false
    // constant, so the stack grows from one entry to two.
    EXPECT_EQ(errors().back(), "Function expected");
    EXPECT_EQ(top().getKind(), E::NAT);
    EXPECT_EQ(top().getValue(), 0);
    EXPECT_EQ(builder.getExpressions().size(), 2u);
}

// Calling a process template that was added with free parameters i in [0,1] and j in [0,2] builds
// nested index nodes instead of a call. Each index peels one array level, ending at the process
// type.
TEST_F(ExpressionBuilderTest, CallOfAProcessWithFreeParametersIndexesIt)
{
    frame_t parameters = frame_t::createFrame();
    parameters.addSymbol("i",
                         type_t::createRange(type_t::makeLeaf(T::INT), expression_t::createConstant(0, {}),
                                             expression_t::createConstant(1, {})));
    parameters.addSymbol("j",
                         type_t::createRange(type_t::makeLeaf(T::INT), expression_t::createConstant(0, {}),
                                             expression_t::createConstant(2, {})));
    VELK::template_t* templ = system.addTemplate("P", parameters);
    system.addVariable(templ, type_t::makeLeaf(T::CLOCK), "c", expression_t());
    system.addProcess(*templ);

    builder.exprId("P");
    builder.exprNar(1);
    builder.exprNar(2);
    // Two arguments match the two free parameters, giving P[1][2].
    builder.exprCallEnd(2);
    ASSERT_TRUE(errors().empty());
    const expression_t outer = top();
    ASSERT_EQ(outer.getKind(), E::ARRAY);
    EXPECT_EQ(outer.toString(), "P[1][2]");
    EXPECT_EQ(describe(outer.getType()), "process");
    EXPECT_EQ(describe(outer[0].getType()), "process array of int[0,2]");
    EXPECT_EQ(describe(outer[0][0].getType()), "process array of int[0,2] array of int[0,1]");

    // Member lookup through the indexed process reaches the template's clock c.
    builder.exprDot("c");
    EXPECT_EQ(top().getKind(), E::DOT);
    EXPECT_EQ(describe(top().getType()), "clock");

    builder.exprId("P");
    builder.exprNar(1);
    builder.exprNar(2);
    builder.exprNar(3);
    // Too many arguments report an error, but all three indices are still applied.
    builder.exprCallEnd(3);
    EXPECT_EQ(errors(), std::vector<std::string>{"Wrong number of arguments"});
    EXPECT_EQ(top().toString(), "P[1][2][3]");
}

// Declares T(const int n) with members whose types depend on n, instantiates it as Q with n = 3,
// then checks that member types seen through Q use Q's binding.
TEST_F(ExpressionBuilderTest, ProcessMembersAreSpecificToTheProcess)
{
    // process T(const int n) { scalar[n] s; int[0,n] v; location L }  Q = T(3);
    const type_t constInt = type_t::createPrefix(type_t::makeLeaf(T::INT), T::CONST);
    frame_t parameters = frame_t::createFrame();
    const symbol_t n = parameters.addSymbol("n", constInt);
    VELK::template_t* templ = system.addTemplate("T", parameters);
    // The template is entered so that exprId("n") resolves the parameter for the scalar-set size.
    builder.enterTemplate(templ);
    builder.exprId("n");
    builder.typeScalar(0);
    // The scalar type is used straight from the top of the builder's type stack, which is left in
    // place.
    system.addVariable(templ, builder.types().back(), "s", expression_t());
    system.addVariable(templ,
                       type_t::createRange(type_t::makeLeaf(T::INT), expression_t::createConstant(0, {}),
                                           expression_t::createIdentifier(n, {})),
                       "v", expression_t());
    system.addLocation(templ, "L", expression_t());
    // Leaving the template pops its frame, so the later lookups of Q resolve in the globals.
    builder.enterTemplate(nullptr);
    VELK::instance_t* instance =
        system.addInstance("Q", *templ, frame_t::createFrame(), {expression_t::createConstant(3, {})});
    // Q has no free parameters, so addProcess takes the bound instance.
    system.addProcess(*instance);

    const std::vector<std::pair<const char*, const char*>> members = {
        {"s", "'Q::' '#scalarset0' scalar[0,3 - 1]"},  // its own label and argument
        {"v", "int[0,3]"},                             // the parameter is bound to 3
        {"L", "bool"}};                                // a location reads as a condition
    // Each pass pushes a new DOT node, so top() always checks the member from this pass.
    for (const auto& member : members) {
        builder.exprId("Q");
        builder.exprDot(member.first);
        EXPECT_EQ(top().getKind(), E::DOT) << member.first;
        EXPECT_EQ(describe(top().getType()), member.second);
    }
    EXPECT_TRUE(errors().empty());
}

// A failed member access records an error and leaves the operand on the stack unchanged. Both
// attempts therefore leave one ID node each.
TEST_F(ExpressionBuilderTest, MemberAccessFailuresLeaveTheOperand)
{
    builder.exprId("s");
    builder.exprDot("missing");
    builder.exprId("x");
    builder.exprDot("n");
    EXPECT_EQ(errors(), (std::vector<std::string>{"s has no member named missing", "x is not a structure"}));
    ASSERT_EQ(builder.getExpressions().size(), 2u);
    EXPECT_EQ(top().getKind(), E::ID);
    EXPECT_EQ(builder.getExpressions()[1].getKind(), E::ID);
}

// Diagnostic messages are cut to 255 characters: the 300-character field name pushes the full
// message past that limit.
TEST_F(ExpressionBuilderTest, LongMessagesAreCutTo255Characters)
{
    const std::string field(300, 'f');
    builder.exprId("s");
    builder.exprDot(field.c_str());
    const std::string full = "s has no member named " + field;
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], full.substr(0, 255));

    // The argument is inserted through %s and not read as a format, so its own % sign reaches the
    // message as written.
    builder.handleErrorf("%s", "100% sure");
    EXPECT_EQ(errors().back(), "100% sure");
}

// The quantifier takes the type on top of the stack, adds const, opens a scope holding the bound
// variable, and closes that scope at the end. The variable is both operand 0 and the identifier in
// the body.
TEST_F(ExpressionBuilderTest, QuantifierDeclaresAConstVariableInItsOwnScope)
{
    builder.exprNar(0);
    builder.exprNar(3);
    builder.typeBoundedInt(0);
    builder.exprForAllBegin("x");  // shadows the global x
    ASSERT_EQ(builder.scopeCount(), 2u);
    const symbol_t bound = builder.scope()[0];
    EXPECT_EQ(describe(bound.getType()), "const int[0,3]");
    // Resolves to the bound variable, not the global x, because the quantifier scope is searched
    // first.
    builder.exprId("x");
    EXPECT_EQ(top().getSymbol(), bound);
    builder.exprForAllEnd("x");

    EXPECT_EQ(builder.scopeCount(), 1u);
    EXPECT_EQ(top().getKind(), E::FORALL);
    EXPECT_EQ(top()[0].getSymbol(), bound);
    EXPECT_EQ(top()[1].getSymbol(), bound);
    // exprForAllBegin consumed the bound type, so the type stack is empty again.
    EXPECT_TRUE(builder.types().empty());
    EXPECT_TRUE(errors().empty());

    // A clock range is rejected with an error, yet the EXISTS node is still built over a const
    // clock variable and its scope is still closed.
    builder.typeClock();
    builder.exprExistsBegin("c");
    builder.exprTrue();
    builder.exprExistsEnd("c");
    EXPECT_EQ(errors(), std::vector<std::string>{"Quantifier must range over integer or scalar set"});
    EXPECT_EQ(top().getKind(), E::EXISTS);
    EXPECT_EQ(describe(top()[0].getType()), "const clock");
    EXPECT_EQ(builder.scopeCount(), 1u);
}

// Diagnostics take the builder's current range. Before any setPosition that range is start 0, end
// -1; after setPosition(5, 9) it is 5..9.
TEST_F(ExpressionBuilderTest, DiagnosticsTakeTheCurrentRange)
{
    builder.handleError("first");
    builder.setPosition(5, 9);
    builder.handleWarning("second");
    ASSERT_EQ(system.getErrors().size(), 1u);
    EXPECT_EQ(system.getErrors()[0].start, 0);
    EXPECT_EQ(system.getErrors()[0].end, -1);
    ASSERT_EQ(system.getWarnings().size(), 1u);
    EXPECT_EQ(system.getWarnings()[0].start, 5);
    EXPECT_EQ(system.getWarnings()[0].end, 9);
    EXPECT_FALSE(builder.isPropertyBuilder());
}

}  // namespace
