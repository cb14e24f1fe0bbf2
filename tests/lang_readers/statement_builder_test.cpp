// Black-box tests of the statement builder: declarations, types, functions and the statements
// assembled from its callbacks.

#include "lang/readers/statement_builder.h"

#include "lang/core/expression.h"
#include "lang/core/statement.h"
#include "lang/core/system.h"
#include "lang/core/type.h"
#include "lang/readers/not_supported_exception.h"

#include "type_description.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using VELK::expression_t;
using VELK::frame_t;
using VELK::source_range_t;
using VELK::symbol_t;
using VELK::type_t;
namespace E = VELK::ExprKind;
namespace T = VELK::TypeKind;

using typedescription::describe;

// Declares into the globals, or into the function whose body is being built; a query-like
// block without function can be opened, as the query builder does.
class Builder : public VELK::StatementBuilder
{
public:
    using StatementBuilder::StatementBuilder;

    // Inside a function, declarations go into the innermost open scope of that function. With no
    // function they go straight into the system's globals, even when a query block's scope is
    // open.
    VELK::variable_t* addVariable(type_t type, const char* name, expression_t init) override
    {
        if (currentFunction != nullptr) {
            return system->addVariableToFunction(currentFunction, scopes.back(), type, name, init);
        }
        return system->addVariable(&system->getGlobals(), type, name, init);
    }

    bool addFunction(type_t type, const char* name) override
    {
        // Every function is added to the globals, whether or not another is being built;
        // currentFunction is passed on unchanged.
        return system->getGlobals().addFunction(type, name, currentFunction);
    }

    // Opens a block of its own outside any function, and closes it again.
    void openQueryBlock()
    {
        // The block is built on the scope that pushScope opens. queryBlock owns it so the test can
        // inspect it after closing, while blocks holds only a plain pointer to it.
        queryBlock = std::make_unique<VELK::BlockStatement>(pushScope());
        blocks.push_back(queryBlock.get());
    }
    void closeQueryBlock()
    {
        // Undoes openQueryBlock: the block leaves the builder's stack before its scope is popped,
        // and queryBlock keeps owning it.
        blocks.pop_back();
        popScope();
    }

    std::unique_ptr<VELK::BlockStatement> queryBlock;
    // These expose the builder's protected stacks so tests can check what each callback left
    // behind.
    std::vector<type_t>& types() { return typeStack; }
    size_t scopeCount() const { return scopes.size(); }
    size_t blockCount() const { return blocks.size(); }
};

class StatementBuilderTest : public ::testing::Test
{
protected:
    VELK::TimedAutomataSystem system;
    Builder builder{&system};

    // Every test starts with one position registered, before any callback can report an error.
    StatementBuilderTest() { builder.addPosition(0, 0, 1, "test"); }

    std::vector<std::string> errors() const
    {
        std::vector<std::string> messages;
        // Only the messages are compared; the ranges of the errors are not.
        for (const auto& error : system.getErrors()) {
            messages.push_back(error.message);
        }
        return messages;
    }

    symbol_t lookup(const char* name) const
    {
        // resolve leaves symbol empty when the name is not visible from the open scopes; tests use
        // this to check that a local has gone.
        symbol_t symbol;
        builder.resolve(name, symbol);
        return symbol;
    }

    // Declares a variable x of the type that build pushes, initialised with 1 when asked.
    void declare(const std::function<void()>& build, const char* name, bool initialised)
    {
        // build pushes the type, and the initialiser 1 goes onto the expression stack. declVar
        // then takes both, as the empty stacks checked after each declaration show.
        build();
        if (initialised) {
            builder.exprNar(1);
        }
        builder.declVar(name, initialised);
    }

    // Starts a function of the return type (int or void) with one int parameter p.
    void beginFunction(const char* name, bool returnsInt)
    {
        // The parameter's type and declaration come before the return type. declFuncBegin then
        // takes the return type from the top of the type stack, and p is declared by value.
        builder.typeInt(0);
        builder.declParameter("p", false);
        returnsInt ? builder.typeInt(0) : builder.typeVoid();
        builder.declFuncBegin(name);
    }

    VELK::function_t* function(const char* name)
    {
        // The symbol's data is a function_effects_t pointer, cast down here to the function_t that
        // holds the body and the local variables.
        return static_cast<VELK::function_t*>(static_cast<VELK::function_effects_t*>(lookup(name).getData()));
    }
};

// Array, struct and typedef types.

struct TypeCase
{
    const char* name;
    std::function<void(Builder&)> build;
    const char* expected;
    std::vector<std::string> errors;
};

class TypeTable : public StatementBuilderTest, public ::testing::WithParamInterface<TypeCase>
{};

TEST_P(TypeTable, BuildsTheTypeOnTopOfTheStack)
{
    GetParam().build(builder);
    // Each case must leave exactly one type and consume every expression it pushed, even when it
    // is reported.
    ASSERT_EQ(builder.types().size(), 1u);
    EXPECT_EQ(describe(builder.types().back()), GetParam().expected);
    EXPECT_EQ(errors(), GetParam().errors);
    EXPECT_TRUE(builder.getExpressions().empty());
}

INSTANTIATE_TEST_SUITE_P(StatementBuilder, TypeTable,
                         ::testing::Values(
                             // The upper bound stays the unfolded expression size - 1.
                             TypeCase{"ArrayOfSize",
                                      [](Builder& b) {
                                          // exprNar(5) is the size, and the index range becomes 0
                                          // to 5 - 1 with the subtraction left unfolded.
                                          b.typeBool(0);
                                          b.exprNar(5);
                                          b.typeArrayOfSize(0);
                                      },
                                      "bool array of int[0,5 - 1]",
                                      {}},
                             TypeCase{"ArrayOverARange",
                                      [](Builder& b) {
                                          // typeBoundedInt(0) takes the bounds 2 and 4 off the
                                          // expression stack. typeArrayOfType(1) then uses that
                                          // range on top as the index and the bool below it as the
                                          // element.
                                          b.typeBool(0);
                                          b.exprNar(2);
                                          b.exprNar(4);
                                          b.typeBoundedInt(0);
                                          b.typeArrayOfType(1);
                                      },
                                      "bool array of int[2,4]",
                                      {}},
                             TypeCase{"ArrayOverAScalarSet",
                                      [](Builder& b) {
                                          // The scalar set of size 3 gives an index range of 0 to
                                          // 3 - 1 and is named '#scalarset0'.
                                          b.typeBool(0);
                                          b.exprNar(3);
                                          b.typeScalar(0);
                                          b.typeArrayOfType(1);
                                      },
                                      "bool array of '#scalarset0' scalar[0,3 - 1]",
                                      {}},
                             TypeCase{"ArrayOverBoolIsReportedAndKept",
                                      [](Builder& b) {
                                          // typeInt(1) makes the const int element. The bool index
                                          // is reported, but the array is still built, so one type
                                          // remains on the stack.
                                          b.typeInt(1);
                                          b.typeBool(0);
                                          b.typeArrayOfType(1);
                                      },
                                      "const int array of bool",
                                      {"Array must be defined over an integer range or a scalar set"}},
                             TypeCase{"ArrayOverUnrangedIntIsReported",
                                      [](Builder& b) {
                                          // An int without bounds is not a range either, const or
                                          // not.
                                          b.typeBool(0);
                                          b.typeInt(1);
                                          b.typeArrayOfType(1);
                                      },
                                      "bool array of const int",
                                      {"Array must be defined over an integer range or a scalar set"}},
                             TypeCase{"Struct",
                                      [](Builder& b) {
                                          // typeStruct(1, 2) makes a const struct over the last
                                          // two fields, in the order they were declared; the const
                                          // field is reported but kept.
                                          b.typeInt(1);
                                          b.structField("a");
                                          b.typeBool(0);
                                          b.structField("b");
                                          b.typeStruct(1, 2);
                                      },
                                      "const struct{a:const int;b:bool;}",
                                      {"Constant fields not allowed in struct"}},
                             TypeCase{"NestedStructAndArrayField",
                                      [](Builder& b) {
                                          // typeStruct takes only as many of the latest fields as
                                          // asked. The inner struct takes "inner" alone, which
                                          // leaves "outer" for the outer struct together with the
                                          // array field "nested".
                                          b.typeBool(0);
                                          b.structField("outer");
                                          b.typeBool(0);
                                          b.structField("inner");
                                          b.typeStruct(0, 1);
                                          b.exprNar(2);
                                          b.typeArrayOfSize(0);
                                          b.structField("nested");
                                          b.typeStruct(0, 2);
                                      },
                                      "struct{outer:bool;nested:struct{inner:bool;} array of int[0,2 - 1];}",
                                      {}},
                             TypeCase{"ClockFieldIsInvalid",
                                      [](Builder& b) {
                                          // The clock stays the field's type but is reported as
                                          // invalid in a structure.
                                          b.typeClock();
                                          b.structField("c");
                                          b.typeStruct(0, 1);
                                      },
                                      "struct{c:clock;}",
                                      {"Invalid type in structure"}},
                             TypeCase{"TypedefName",
                                      [](Builder& b) {
                                          // The typedef keeps its declared type, shown after the
                                          // quoted name; an int declared without bounds shows the
                                          // range -32767 to 32767.
                                          b.typeInt(0);
                                          b.declTypeDef("num");
                                          b.typeName(0, "num");
                                      },
                                      "'num' int[-32767,32767]",
                                      {}}),
                         [](const ::testing::TestParamInfo<TypeCase>& info) { return info.param.name; });

TEST_F(StatementBuilderTest, ArrayDepthNamesTheElementBelowTheTop)
{
    // The depth argument counts down from the top of the type stack. Here 1 picks the clock under
    // the bool, and the bool on top is left untouched.
    builder.typeClock();
    builder.typeBool(0);
    builder.exprNar(3);
    builder.typeArrayOfSize(1);  // the clock, one below the top, becomes the array
    ASSERT_EQ(builder.types().size(), 2u);
    EXPECT_EQ(describe(builder.types()[0]), "clock array of int[0,3 - 1]");
    EXPECT_EQ(describe(builder.types()[1]), "bool");
}

TEST_F(StatementBuilderTest, TypedefIsATypeNameAndMayBeRedefined)
{
    // The second declTypeDef replaces the first without an error, and typeName resolves to the
    // latest one, the clock.
    builder.typeBool(0);
    builder.declTypeDef("t");
    builder.typeClock();
    builder.declTypeDef("t");
    EXPECT_TRUE(builder.isType("t"));
    builder.typeName(0, "t");
    EXPECT_EQ(describe(builder.types().back()), "'t' clock");
    EXPECT_TRUE(errors().empty());
}

// Variables.

struct DeclarationCase
{
    const char* name;
    std::function<void(Builder&)> type;
    bool initialised;
    bool insideFunction;
    std::vector<std::string> errors;
};

class DeclarationTable : public StatementBuilderTest, public ::testing::WithParamInterface<DeclarationCase>
{};

TEST_P(DeclarationTable, ReportsAndDeclaresAllTheSame)
{
    // Each case runs either at global level or inside a void function f, and must leave both
    // stacks empty whether or not it is reported.
    const DeclarationCase& c = GetParam();
    if (c.insideFunction) {
        beginFunction("f", false);
    }
    declare([&] { c.type(builder); }, "v", c.initialised);
    EXPECT_EQ(errors(), c.errors);
    // A reported declaration is still made, so v resolves in every case.
    ASSERT_FALSE(lookup("v").empty());
    auto* variable = static_cast<VELK::variable_t*>(lookup("v").getData());
    // init is empty exactly when no initialiser was given. That includes the cases where an
    // initialiser is reported but kept.
    EXPECT_EQ(variable->init.empty(), !c.initialised);
    EXPECT_TRUE(builder.types().empty());
    EXPECT_TRUE(builder.getExpressions().empty());
    if (c.insideFunction) {
        builder.declFuncEnd();
        EXPECT_TRUE(lookup("v").empty());  // the local went with the body's scope
        // The local stays recorded among the function's variables after its scope has closed.
        EXPECT_EQ(function("f")->variables.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    StatementBuilder, DeclarationTable,
    ::testing::Values(
        DeclarationCase{"InitialisedInt", [](Builder& b) { b.typeInt(0); }, true, false, {}},
        DeclarationCase{"ConstWithoutInitialiser",
                        [](Builder& b) { b.typeInt(1); },
                        false,
                        false,
                        {"Constants must have an initialiser"}},
        DeclarationCase{"StructWithConstFieldWithoutInitialiser",
                        [](Builder& b) {
                            // Besides the field error, the declaration without an initialiser is
                            // reported as a constant lacking one.
                            b.typeInt(1);
                            b.structField("k");
                            b.typeStruct(0, 1);
                        },
                        false,
                        false,
                        {"Constant fields not allowed in struct", "Constants must have an initialiser"}},
        DeclarationCase{
            "InitialisedClock", [](Builder& b) { b.typeClock(); }, true, false, {"Cannot have initialiser"}},
        DeclarationCase{"InitialisedArrayOverScalarSet",
                        [](Builder& b) {
                            // An array indexed by a scalar set may not have an initialiser, while
                            // the int array sized by an expression in the next case may.
                            b.typeInt(0);
                            b.exprNar(2);
                            b.typeScalar(0);
                            b.typeArrayOfType(1);
                        },
                        true,
                        false,
                        {"Cannot have initialiser"}},
        DeclarationCase{"InitialisedIntArray",
                        [](Builder& b) {
                            b.typeInt(0);
                            b.exprNar(2);
                            b.typeArrayOfSize(0);
                        },
                        true,
                        false,
                        {}},
        DeclarationCase{"LocalInt", [](Builder& b) { b.typeInt(0); }, false, true, {}},
        DeclarationCase{"LocalClock",
                        [](Builder& b) { b.typeClock(); },
                        false,
                        true,
                        {"Type is not allowed in functions"}},
        DeclarationCase{"LocalChannel",
                        [](Builder& b) { b.typeChannel(0); },
                        false,
                        true,
                        {"Type is not allowed in functions"}},
        DeclarationCase{"LocalScalarSet",
                        [](Builder& b) {
                            // A scalar set needs only its size expression, here 2.
                            b.exprNar(2);
                            b.typeScalar(0);
                        },
                        false,
                        true,
                        {"Type is not allowed in functions"}}),
    [](const ::testing::TestParamInfo<DeclarationCase>& info) { return info.param.name; });

TEST_F(StatementBuilderTest, InitialiserListsCarryTheFieldNames)
{
    // Each declFieldInit names the expression just pushed, and an empty name leaves the field
    // unnamed. Each declInitialieserList(2) folds the last two elements into one LIST. Its value
    // is the element count, and its type is a struct of the element types.
    builder.exprNar(1);
    builder.declFieldInit("");
    builder.exprTrue();
    builder.declFieldInit("");
    builder.declInitialieserList(2);
    builder.exprNar(3);
    builder.declFieldInit("a");
    builder.exprFalse();
    builder.declFieldInit("b");
    builder.declInitialieserList(2);

    auto& stack = builder.getExpressions();
    // Index 0 is the list built last, with fields a and b and first element 3, and index 1 is the
    // first list, so the stack is indexed from its top.
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[1].getKind(), E::LIST);
    EXPECT_EQ(stack[1].getValue(), 2);
    EXPECT_EQ(describe(stack[1].getType()), "struct{:int;:bool;}");
    EXPECT_EQ(describe(stack[0].getType()), "struct{a:int;b:bool;}");
    EXPECT_EQ(describe(stack[0][0].getType()), "int");
    EXPECT_EQ(describe(stack[0][1].getType()), "bool");
    EXPECT_EQ(stack[0][0].getValue(), 3);
}

// Functions.

TEST_F(StatementBuilderTest, FunctionDeclaresItsTypeParametersAndBody)
{
    // Both parameters are declared before the function begins: p by value, and q by reference,
    // which the function type shows as ref bool.
    builder.typeInt(0);
    builder.declParameter("p", false);
    builder.typeBool(0);
    builder.declParameter("q", true);
    builder.typeVoid();
    builder.declFuncBegin("f");
    // Inside the body there are two scopes, the globals and the function's own.
    EXPECT_EQ(builder.scopeCount(), 2u);
    EXPECT_EQ(lookup("q").getName(), "q");
    builder.returnStatement(false);
    builder.declFuncEnd();

    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(builder.scopeCount(), 1u);
    EXPECT_EQ(builder.blockCount(), 0u);
    EXPECT_EQ(describe(lookup("f").getType()), "void(p:int[-32767,32767];q:ref bool;)");
    VELK::BlockStatement* body = function("f")->body;
    ASSERT_NE(body, nullptr);
    // The body's frame holds the two parameters, and its only statement is the return.
    EXPECT_EQ(body->frame.getSize(), 2u);
    EXPECT_EQ(body->statements.size(), 1u);

    // The parameters were consumed: the next function has none.
    builder.typeVoid();
    builder.declFuncBegin("g");
    builder.declFuncEnd();
    EXPECT_EQ(describe(lookup("g").getType()), "void()");
}

TEST_F(StatementBuilderTest, DuplicateFunctionIsReportedAndDeclared)
{
    beginFunction("f", false);
    builder.declFuncEnd();
    // first is kept to show that the later lookup finds the second function instead.
    const symbol_t first = lookup("f");
    beginFunction("f", false);
    builder.declFuncEnd();
    // The duplicate is reported once but still added, so both functions are in the globals and f
    // now names the later one.
    EXPECT_EQ(errors(), std::vector<std::string>{"Duplicate definition"});
    EXPECT_NE(lookup("f"), first);
    EXPECT_EQ(system.getGlobals().functions.size(), 2u);
}

TEST_F(StatementBuilderTest, OnlyDirectRecursionIsReported)
{
    beginFunction("g", false);
    builder.declFuncEnd();
    beginFunction("f", false);
    // Each call pushes the callee, opens the call, passes p and closes it with one argument. Both
    // calls of f are reported; the call of g, which was defined earlier, is not.
    for (const char* callee : {"f", "g", "f"}) {
        builder.exprId(callee);
        builder.exprCallBegin();
        builder.exprId("p");
        builder.exprCallEnd(1);
        builder.exprStatement();
    }
    builder.declFuncEnd();
    EXPECT_EQ(errors(), (std::vector<std::string>{"recursion is not allowed", "recursion is not allowed"}));
}

struct ReturnCase
{
    const char* name;
    bool returnsInt;
    std::function<void(Builder&)> body;
    std::vector<std::string> errors;
};

class ReturnTable : public StatementBuilderTest, public ::testing::WithParamInterface<ReturnCase>
{};

TEST_P(ReturnTable, ReportsTheReturnFaults)
{
    // Each case builds f with one int parameter, and returnsInt picks int or void as its return
    // type.
    beginFunction("f", GetParam().returnsInt);
    GetParam().body(builder);
    builder.declFuncEnd();
    EXPECT_EQ(errors(), GetParam().errors);
    EXPECT_TRUE(builder.getExpressions().empty());
}

INSTANTIATE_TEST_SUITE_P(
    StatementBuilder, ReturnTable,
    ::testing::Values(ReturnCase{"IntReturningAValue",
                                 true,
                                 [](Builder& b) {
                                     b.exprNar(1);
                                     b.returnStatement(true);
                                 },
                                 {}},
                      ReturnCase{
                          "VoidReturningNothing", false, [](Builder& b) { b.returnStatement(false); }, {}},
                      ReturnCase{"VoidWithoutReturn", false, [](Builder&) {}, {}},
                      ReturnCase{"VoidReturningAValue",
                                 false,
                                 [](Builder& b) {
                                     // The value of a void function's return is reported, yet
                                     // still consumed, as the empty stack checked after each case
                                     // shows.
                                     b.exprNar(1);
                                     b.returnStatement(true);
                                 },
                                 {"'return' with a value, in function returning void"}},
                      ReturnCase{"IntReturningNothing",
                                 true,
                                 [](Builder& b) { b.returnStatement(false); },
                                 {"`return' with no value, in function returning non-void"}},
                      ReturnCase{"IntWithEmptyBody", true, [](Builder&) {}, {"Return statement expected"}},
                      ReturnCase{"IntEndingInAWhileLoop",
                                 true,
                                 [](Builder& b) {
                                     // whileEnd wraps the pushed condition and the return into a
                                     // loop. A return inside a loop does not count as the final
                                     // return of an int function.
                                     b.exprTrue();
                                     b.exprNar(1);
                                     b.returnStatement(true);
                                     b.whileEnd();
                                 },
                                 {"Return statement expected"}},
                      ReturnCase{"IntReturningOnBothBranches",
                                 true,
                                 [](Builder& b) {
                                     // ifEnd(true) takes the condition and both returns as the
                                     // then and else branches. With a return on each branch, the
                                     // body counts as returning.
                                     b.exprTrue();
                                     b.exprNar(1);
                                     b.returnStatement(true);
                                     b.exprNar(2);
                                     b.returnStatement(true);
                                     b.ifEnd(true);
                                 },
                                 {}}),
    [](const ::testing::TestParamInfo<ReturnCase>& info) { return info.param.name; });

TEST_F(StatementBuilderTest, ReturnValuesAreKeptInTheirStatements)
{
    beginFunction("f", false);
    // The void function's reported return still keeps its value 7, while the int function's return
    // without a value holds an empty one.
    builder.exprNar(7);
    builder.returnStatement(true);
    builder.declFuncEnd();
    beginFunction("g", true);
    builder.returnStatement(false);
    builder.declFuncEnd();

    // back() is the last statement of each body, which is the return built there.
    auto* withValue = dynamic_cast<VELK::ReturnStatement*>(function("f")->body->back());
    auto* withoutValue = dynamic_cast<VELK::ReturnStatement*>(function("g")->body->back());
    ASSERT_NE(withValue, nullptr);
    ASSERT_NE(withoutValue, nullptr);
    EXPECT_EQ(withValue->value.getValue(), 7);
    EXPECT_TRUE(withoutValue->value.empty());
}

// Statements.

TEST_F(StatementBuilderTest, StatementsAreAssembledFromTheLastOnesAdded)
{
    beginFunction("f", false);
    // if (p) p++; else ;
    builder.exprId("p");
    builder.ifBegin();
    builder.exprId("p");
    builder.exprPostIncrement();
    builder.exprStatement();
    builder.ifElse();
    builder.emptyStatement();
    builder.ifEnd(true);
    // if (true) assert(p);
    builder.exprTrue();
    builder.ifBegin();
    builder.exprId("p");
    builder.assertStatement();
    builder.ifEnd(false);
    // for (p = 0; p < 3; p++) { }
    builder.forBegin();
    builder.exprId("p");
    builder.exprNar(0);
    builder.exprAssignment(E::ASSIGN);
    builder.exprId("p");
    builder.exprNar(3);
    builder.exprBinary(E::LT);
    builder.exprId("p");
    builder.exprPostIncrement();
    builder.blockBegin();
    builder.blockEnd();
    builder.forEnd();
    // while (false) ;
    builder.whileBegin();
    builder.exprFalse();
    builder.emptyStatement();
    builder.whileEnd();
    // do ; while (p);
    builder.doWhileBegin();
    builder.emptyStatement();
    builder.exprId("p");
    builder.doWhileEnd();
    // for (i : int[0,2]) ;
    builder.exprNar(0);
    builder.exprNar(2);
    builder.typeBoundedInt(0);
    builder.iterationBegin("i");
    EXPECT_EQ(builder.scopeCount(), 3u);
    builder.emptyStatement();
    builder.iterationEnd("i");
    builder.declFuncEnd();

    EXPECT_TRUE(errors().empty());
    EXPECT_TRUE(builder.getExpressions().empty());
    EXPECT_EQ(builder.scopeCount(), 1u);
    const std::vector<VELK::Statement*>& s = function("f")->body->statements;
    // There are six statements in the order they were built: the two ifs, the for, the while, the
    // do-while and the iteration.
    ASSERT_EQ(s.size(), 6u);

    auto* ifElse = dynamic_cast<VELK::IfStatement*>(s[0]);
    ASSERT_NE(ifElse, nullptr);
    EXPECT_EQ(ifElse->cond.toString(), "p");
    EXPECT_NE(dynamic_cast<VELK::ExprStatement*>(ifElse->thenBranch), nullptr);
    EXPECT_NE(dynamic_cast<VELK::EmptyStatement*>(ifElse->elseBranch), nullptr);

    auto* ifOnly = dynamic_cast<VELK::IfStatement*>(s[1]);
    ASSERT_NE(ifOnly, nullptr);
    EXPECT_NE(dynamic_cast<VELK::AssertStatement*>(ifOnly->thenBranch), nullptr);
    // An if ended with ifEnd(false) has no else branch at all, not an empty one.
    EXPECT_EQ(ifOnly->elseBranch, nullptr);

    auto* loop = dynamic_cast<VELK::ForStatement*>(s[2]);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->init.toString(), "p = 0");
    EXPECT_EQ(loop->cond.toString(), "p < 3");
    EXPECT_EQ(loop->step.toString(), "p++");
    EXPECT_NE(dynamic_cast<VELK::BlockStatement*>(loop->body), nullptr);

    auto* whileLoop = dynamic_cast<VELK::WhileStatement*>(s[3]);
    ASSERT_NE(whileLoop, nullptr);
    // The while condition is the literal false, held as the value 0.
    EXPECT_EQ(whileLoop->cond.getValue(), 0);
    EXPECT_NE(dynamic_cast<VELK::EmptyStatement*>(whileLoop->body), nullptr);

    auto* doWhile = dynamic_cast<VELK::DoWhileStatement*>(s[4]);
    ASSERT_NE(doWhile, nullptr);
    EXPECT_EQ(doWhile->cond.toString(), "p");
    EXPECT_NE(dynamic_cast<VELK::EmptyStatement*>(doWhile->body), nullptr);

    auto* iteration = dynamic_cast<VELK::IterationStatement*>(s[5]);
    ASSERT_NE(iteration, nullptr);
    EXPECT_NE(dynamic_cast<VELK::EmptyStatement*>(iteration->body), nullptr);
    // The iteration variable is const over the given range and is the only entry in the loop's own
    // frame.
    EXPECT_EQ(describe(iteration->symbol.getType()), "const int[0,2]");
    ASSERT_EQ(iteration->frame.getSize(), 1u);
    EXPECT_EQ(iteration->frame[0], iteration->symbol);
}

TEST_F(StatementBuilderTest, BlockScopesAreNestedAndClosed)
{
    beginFunction("f", false);
    // Names declared in a block are visible only until blockEnd, while p from the enclosing
    // function scope stays visible inside it.
    builder.blockBegin();
    builder.typeInt(0);
    builder.declVar("local", false);
    EXPECT_FALSE(lookup("local").empty());
    EXPECT_FALSE(lookup("p").empty());
    builder.blockEnd();
    EXPECT_TRUE(lookup("local").empty());
    builder.declFuncEnd();
}

TEST_F(StatementBuilderTest, FunctionEndDropsBlocksLeftOpen)
{
    beginFunction("f", false);
    // Two blocks and an iteration are still open when the function ends. declFuncEnd closes all
    // their scopes and discards them, so the empty statement inside is lost and the body stays
    // empty.
    builder.blockBegin();
    builder.blockBegin();
    builder.emptyStatement();
    builder.exprNar(0);
    builder.exprNar(2);
    builder.typeBoundedInt(0);
    builder.iterationBegin("i");
    builder.declFuncEnd();
    EXPECT_EQ(builder.scopeCount(), 1u);
    EXPECT_EQ(builder.blockCount(), 0u);
    EXPECT_TRUE(function("f")->body->statements.empty());

    // A builder destroyed in the middle of a body releases the blocks it holds.
    auto unfinished = std::make_unique<Builder>(&system);
    unfinished->typeVoid();
    unfinished->declFuncBegin("g");
    unfinished->blockBegin();
    unfinished->emptyStatement();
    unfinished.reset();
}

// The parser ends every loop it began, also when a syntax error lost the loop's body.
TEST_F(StatementBuilderTest, LoopWithoutBodyGetsTheEmptyStatement)
{
    beginFunction("f", false);
    builder.exprNar(0);
    builder.exprNar(2);
    builder.typeBoundedInt(0);
    builder.iterationBegin("i");
    // Ending the iteration right after it began gives it an empty body.
    builder.iterationEnd("i");
    // A loop never ended is given an empty body by the function's end.
    builder.exprNar(0);
    builder.exprNar(2);
    builder.typeBoundedInt(0);
    // j is never ended, yet declFuncEnd adds it to the body with an empty statement, unlike the
    // iteration inside open blocks in the previous test.
    builder.iterationBegin("j");
    builder.declFuncEnd();
    EXPECT_EQ(builder.scopeCount(), 1u);
    const std::vector<VELK::Statement*>& s = function("f")->body->statements;
    ASSERT_EQ(s.size(), 2u);
    for (VELK::Statement* statement : s) {
        auto* loop = dynamic_cast<VELK::IterationStatement*>(statement);
        ASSERT_NE(loop, nullptr);
        EXPECT_NE(dynamic_cast<VELK::EmptyStatement*>(loop->body), nullptr);
    }
}

// A return outside any function (in a query's own block) is reported and replaced by an empty
// statement, so that the enclosing statements take the right parts.
TEST_F(StatementBuilderTest, ReturnOutsideAFunctionKeepsEnclosingStatementsIntact)
{
    // Opens a block with its own scope while no function is being built, so any variable declared
    // now would still go to the globals.
    builder.openQueryBlock();
    // while (true) return 4;
    builder.whileBegin();
    builder.exprTrue();
    builder.exprNar(4);
    // The return is reported and stands as an empty statement, and its value 4 is still popped.
    // whileEnd therefore takes true as the condition and the empty statement as the body.
    builder.returnStatement(true);
    builder.whileEnd();
    // if (false) return; else ;
    builder.ifBegin();
    builder.exprFalse();
    // This return is reported too, and its empty statement becomes the then branch.
    builder.returnStatement(false);
    builder.ifElse();
    builder.emptyStatement();
    builder.ifEnd(true);
    builder.closeQueryBlock();

    // There is one report for each of the two returns.
    EXPECT_EQ(errors(), (std::vector<std::string>{"Cannot return outside of function declaration",
                                                  "Cannot return outside of function declaration"}));
    EXPECT_TRUE(builder.getExpressions().empty());
    const auto& s = builder.queryBlock->statements;
    ASSERT_EQ(s.size(), 2u);
    auto* loop = dynamic_cast<VELK::WhileStatement*>(s[0]);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->cond.getValue(), 1);
    EXPECT_NE(dynamic_cast<VELK::EmptyStatement*>(loop->body), nullptr);
    auto* branch = dynamic_cast<VELK::IfStatement*>(s[1]);
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->cond.getValue(), 0);
    EXPECT_NE(dynamic_cast<VELK::EmptyStatement*>(branch->thenBranch), nullptr);
    EXPECT_NE(dynamic_cast<VELK::EmptyStatement*>(branch->elseBranch), nullptr);
}

// Refusals.

TEST_F(StatementBuilderTest, UnansweredOperationsKeepTheDefaultRefusals)
{
    // Each operation the builder leaves unhandled throws NotSupportedException with this message;
    // property and ssQueryBegin carry only their own name.
    const std::vector<std::pair<std::function<void()>, const char*>> refusals = {
        {[&] { builder.breakStatement(); }, "breakStatement is not supported"},
        {[&] { builder.continueStatement(); }, "continueStatement is not supported"},
        {[&] { builder.switchStatement(); }, "switchStatement is not supported"},
        {[&] { builder.switchEnd(); }, "switchEnd is not supported"},
        {[&] { builder.caseBegin(); }, "caseBegin is not supported"},
        {[&] { builder.caseEnd(); }, "caseEnd is not supported"},
        {[&] { builder.defaultBegin(); }, "defaultBegin is not supported"},
        {[&] { builder.defaultEnd(); }, "defaultEnd is not supported"},
        {[&] { builder.procBegin("P"); }, "procBegin is not supported"},
        {[&] { builder.declProgress(false); }, "declProgress is not supported"},
        {[&] { builder.property(); }, "property"},
        {[&] { builder.ssQueryBegin(); }, "ssQueryBegin"},
    };
    for (const auto& refusal : refusals) {
        try {
            refusal.first();
            // A call that returns instead of throwing fails, tagged with the message it should
            // have thrown.
            ADD_FAILURE() << refusal.second;
        } catch (const VELK::NotSupportedException& e) {
            EXPECT_STREQ(e.what(), refusal.second);
        }
    }
    // done still works after all the refusals, and no refusal has been logged as an error.
    builder.done();
    EXPECT_TRUE(errors().empty());
}

}  // namespace
