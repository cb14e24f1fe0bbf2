// The property builder: query forms and their types, refusals, state-set queries, the deadlock search.
#include "verifier/property_builder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/compiled_model_fixture.h"
#include "lang/core/type.h"

namespace {

// Two processes meeting on channel a; P sets v on the way.
const std::string plainModel = "clock x;\nint v;\nchan a, b;\n"
                               "process P() { state s0, s1; init s0;\n"
                               "  trans s0 -> s1 { guard x > 1; sync a!; assign v = 1; }; }\n"
                               "process Q() { state q; init q; trans q -> q { sync a?; }; }\n"
                               "system P, Q;";

// The same with a channel priority declaration.
const std::string priorityModel = "clock x;\nint v;\nchan a, b;\nchan priority a < b;\n"
                                  "process P() { state s0, s1; init s0;\n"
                                  "  trans s0 -> s1 { guard x > 1; sync a!; assign v = 1; }; }\n"
                                  "process Q() { state q; init q; trans q -> q { sync a?; }; }\n"
                                  "system P, Q;";

// Fixture that parses a model text and builds properties over it; read() must come before parse(),
// which uses the builder read() creates.
class PropertyBuilderTest : public fixtures::CompiledModelFixture
{
protected:
    /// Reads the model and makes a builder on it.
    void read(const std::string& text)
    {
        parseText(text);
        // Assigning to the counted handle replaces any earlier builder, so records from an earlier
        // model are not seen.
        builder = new PropertyBuilder(&model);
    }

    /// Parses the query text with the builder; the parse must not give up.
    void parse(const std::string& text, bool newSyntax = false)
    {
        // A return of 0 only means the parse ran to its end; a property refused by its type check
        // still lands in the model's errors, shown here if the check fails.
        EXPECT_EQ(builder->parse(text.c_str(), newSyntax), 0) << messages();
    }

    /// The messages of the model's errors, in order.
    std::string messages() const { return fixtures::errorsOf(model); }

    const std::vector<PropertyRecord>& records() const { return builder->getProperties(); }

    Counted<PropertyBuilder> builder;
};

struct FormCase
{
    const char* name;
    const char* query;
    // Expected record type; the forms below map to 0 through 8.
    int type;
};

// gtest prints parameters through this operator, so failure output shows the case name.
std::ostream& operator<<(std::ostream& out, const FormCase& form) { return out << form.name; }

class QueryForms : public PropertyBuilderTest, public ::testing::WithParamInterface<FormCase>
{};

TEST_P(QueryForms, GiveTheirPropertyType)
{
    read(plainModel);
    parse(GetParam().query);
    ASSERT_EQ(records().size(), 1u) << messages();
    EXPECT_EQ(records()[0].type, GetParam().type);
    EXPECT_EQ(records()[0].index, 0);
    EXPECT_EQ(records()[0].line, 1);
    // Without the new syntax and an init block, no state-set query is attached.
    EXPECT_FALSE(records()[0].query);
    EXPECT_FALSE(model.hasErrors());
}

// The last argument names each instance after its case, such as
// QueryForms.GiveTheirPropertyType/LeadsTo.
INSTANTIATE_TEST_SUITE_P(PropertyBuilder, QueryForms,
                         ::testing::Values(FormCase{"Invariant", "A[] v <= 1", 0},
                                           FormCase{"Reachability", "E<> P.s1 && x > 2", 1},
                                           FormCase{"AlwaysPath", "E[] P.s0", 2},
                                           FormCase{"Eventually", "A<> v == 1", 3},
                                           FormCase{"LeadsTo", "P.s0 --> P.s1", 4},
                                           FormCase{"RobustInvariant", "A[]* v == 0", 5},
                                           FormCase{"RobustReachability", "E<>* v == 1", 6},
                                           FormCase{"DriftInvariant", "A[]+ v == 0", 7},
                                           FormCase{"DriftReachability", "E<>+ v == 1", 8}),
                         [](const ::testing::TestParamInfo<FormCase>& info) { return info.param.name; });

TEST_F(PropertyBuilderTest, PropertiesAreNumberedInOrderWithTheLinesTheyStartOn)
{
    read(plainModel);
    parse("E<> v == 1\n\nA[] v >= 0");
    ASSERT_EQ(records().size(), 2u) << messages();
    EXPECT_EQ(records()[0].index, 0);
    EXPECT_EQ(records()[0].line, 1);
    EXPECT_EQ(records()[0].type, 1);
    EXPECT_EQ(records()[1].index, 1);
    EXPECT_EQ(records()[1].line, 3);
    EXPECT_EQ(records()[1].type, 0);
}

TEST_F(PropertyBuilderTest, SecondParseForgetsTheFirst)
{
    read(plainModel);
    parse("E<> v == 1\nA[] v >= 0");
    ASSERT_EQ(records().size(), 2u);
    // A second parse on the same builder replaces the records; numbering restarts at 0 with the
    // A<> property, type 3.
    parse("A<> v == 1");
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].index, 0);
    EXPECT_EQ(records()[0].type, 3);
}

TEST_F(PropertyBuilderTest, PropertyWithTypeErrorIsNotRecorded)
{
    read(plainModel);
    // The undeclared name fails the type check; parse still returns 0, but nothing is recorded and
    // the error goes to the model.
    parse("E<> undeclared == 1");
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(model.hasErrors());
}

// A query refused on a model with priorities, with its message; an empty message means the
// form is served there and recorded.
struct PriorityCase
{
    const char* name;
    const char* query;
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const PriorityCase& refusal) { return out << refusal.name; }

class QueriesUnderPriorities : public PropertyBuilderTest, public ::testing::WithParamInterface<PriorityCase>
{};

TEST_P(QueriesUnderPriorities, AreRefusedWhenTheCheckerCannotServeThem)
{
    read(priorityModel);
    // The refusals below depend on the priority declaration being recognised.
    ASSERT_TRUE(model.hasPriorityDeclaration());
    parse(GetParam().query);
    const std::string message = GetParam().message;
    // An empty message marks a form served under priorities: it must be recorded with no errors.
    if (message.empty()) {
        EXPECT_EQ(records().size(), 1u) << messages();
        EXPECT_FALSE(model.hasErrors());
        return;
    }
    EXPECT_TRUE(records().empty());
    // The whole error text must match, so exactly this one error is reported.
    EXPECT_EQ(messages(), message + "\n");
}

const char* const livenessRefusal = "Cannot handle A<>, E[] and --> formula for models with priorities.";
const char* const robustRefusal = "Cannot handle robust formula for models with priorities.";
const char* const deadlockRefusal = "Cannot handle deadlock predicate for models with priorities.";

// Liveness forms, both robust forms and any deadlock, even nested under || and !, are refused;
// reachability, invariant and drift reachability pass.
INSTANTIATE_TEST_SUITE_P(PropertyBuilder, QueriesUnderPriorities,
                         ::testing::Values(PriorityCase{"AlwaysPath", "E[] P.s0", livenessRefusal},
                                           PriorityCase{"Eventually", "A<> v == 1", livenessRefusal},
                                           PriorityCase{"LeadsTo", "P.s0 --> P.s1", livenessRefusal},
                                           PriorityCase{"RobustInvariant", "A[]* v == 0", robustRefusal},
                                           PriorityCase{"RobustReachability", "E<>* v == 1", robustRefusal},
                                           PriorityCase{"Deadlock", "E<> deadlock", deadlockRefusal},
                                           PriorityCase{"DeadlockInsideFormula",
                                                        "A[] v == 0 || !(P.s1 && deadlock)", deadlockRefusal},
                                           PriorityCase{"Reachability", "E<> v == 1", ""},
                                           PriorityCase{"Invariant", "A[] v <= 1", ""},
                                           PriorityCase{"DriftReachability", "E<>+ v == 1", ""}),
                         [](const ::testing::TestParamInfo<PriorityCase>& info) { return info.param.name; });

// Forms that the grammar reads but no checker decides: each is the query's error with a
// message naming it, never a failure of the server.
struct UnsupportedCase
{
    const char* name;
    const char* query;
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const UnsupportedCase& form) { return out << form.name; }

class UnsupportedForms : public PropertyBuilderTest, public ::testing::WithParamInterface<UnsupportedCase>
{};

TEST_P(UnsupportedForms, AreRefusedAsErrorsOfTheQuery)
{
    read(plainModel);
    parse(std::string("E<> v == 1\n") + GetParam().query);
    ASSERT_EQ(records().size(), 1u) << "only the first, served, query is recorded: " << messages();
    EXPECT_EQ(records()[0].type, 1);
    ASSERT_FALSE(model.getErrors().empty());
    // Only the first error's message is compared.
    EXPECT_EQ(model.getErrors()[0].message, GetParam().message);
}

// One message covers all four path quantifiers, with or without a path block in braces.
const char* const pathRefusal = "Path formulas EF, EG, AF and AG are not supported.";

INSTANTIATE_TEST_SUITE_P(
    PropertyBuilder, UnsupportedForms,
    ::testing::Values(UnsupportedCase{"EF", "EF v == 1", pathRefusal},
                      UnsupportedCase{"EG", "EG v == 0", pathRefusal},
                      UnsupportedCase{"AF", "AF v == 1", pathRefusal},
                      UnsupportedCase{"AGOverAPath", "AG {v == 0} v <= 1", pathRefusal},
                      UnsupportedCase{"Until", "A[v == 0 U v == 1]",
                                      "Until formulas (A[p U q]) are not supported."},
                      UnsupportedCase{"UntilOverAPath", "A{v == 0}[v == 0 U v == 1]",
                                      "Until formulas (A[p U q]) are not supported."},
                      UnsupportedCase{"WeakUntil", "A[v == 0 W v == 1]",
                                      "Weak until formulas (A[p W q]) are not supported."}),
    [](const ::testing::TestParamInfo<UnsupportedCase>& info) { return info.param.name; });

// The control forms and "sup"/"inf" have no keywords in query text; their callbacks are
// driven directly here, as the parser would.
TEST_F(PropertyBuilderTest, ControlFormsAreRefused)
{
    read(plainModel);
    // The recorded invariant supplies a typed expression to wrap, since no query text yields the
    // control kinds.
    parse("A[] v <= 1");
    ASSERT_EQ(records().size(), 1u);
    const VELK::expression_t invariant = records()[0].expression;
    for (int kind : {VELK::ExprKind::CONTROL, VELK::ExprKind::CONTROL_EF}) {
        // Pushing the wrapped expression and calling property() is the step the parser takes at
        // the end of a property.
        builder->getExpressions().push(
            VELK::expression_t::createUnary(kind, invariant, invariant.getPosition()));
        try {
            builder->property();
            ADD_FAILURE() << "kind " << kind << " recorded";
        } catch (const VELK::TypeException& refusal) {
            EXPECT_STREQ(refusal.what(), "Control formulas are not supported.");
        }
        // The refusal keeps the earlier record and pops the pushed expression, so the stack is
        // empty again for the next kind.
        EXPECT_EQ(records().size(), 1u);
        EXPECT_TRUE(builder->getExpressions().empty());
    }
}

TEST_F(PropertyBuilderTest, SupAndInfAreRefusedOncePerQueryAndRecordNothing)
{
    read(plainModel);
    parse("A[] v <= 1");
    const VELK::expression_t invariant = records()[0].expression;
    // The invariant is kept before an empty parse clears the records, leaving a builder to drive
    // by hand.
    parse("");
    const std::string refusal = "sup and inf formulas are not supported.";

    // "sup x, y: A[] v <= 1": refused at the first name, the inner property dropped.
    try {
        // The first parameter name throws; the second must not, so one sup/inf query gives one
        // refusal.
        builder->declParamId("x");
        ADD_FAILURE() << "first name accepted";
    } catch (const VELK::TypeException& error) {
        EXPECT_EQ(error.what(), refusal);
    }
    EXPECT_NO_THROW(builder->declParamId("y"));
    builder->getExpressions().push(invariant);
    // The inner property is recorded for now and removed when paramProperty closes the query.
    builder->property();  // the model has no errors: the parser would have recorded the refusal
    EXPECT_EQ(records().size(), 1u);
    // Closing a query with two names drops the inner record without throwing again, since the
    // first name already raised the refusal.
    EXPECT_NO_THROW(builder->paramProperty(2, 83));
    EXPECT_TRUE(records().empty());

    // Without a name reported first, the end of the query refuses it.
    EXPECT_THROW(builder->paramProperty(0, 84), VELK::TypeException);
}

TEST_F(PropertyBuilderTest, StateQueryIsAttachedToItsProperty)
{
    read(plainModel);
    // The second argument selects the new syntax, which reads the init/trans/resultset block; it
    // attaches only to the property it follows.
    parse("E<> v == 1\nA[] v >= 0 init int n = 0; trans n++; if (n > 2) n = 0; resultset n, v;", true);
    ASSERT_EQ(records().size(), 2u) << messages();
    EXPECT_FALSE(records()[0].query);
    ASSERT_TRUE(records()[1].query);
    // No results yet, since nothing has compiled the job.
    EXPECT_EQ(records()[1].query->getCodeSize(), 0);
    // A count of 1 shows the record holds the only reference to the query.
    EXPECT_EQ(records()[1].query->getReferenceCount(), 1);
}

TEST_F(PropertyBuilderTest, StateQueryMayRedeclareAnOuterName)
{
    read(plainModel);
    // The query's own v lives in an inner scope, so it shadows the global int v instead of
    // clashing with it.
    parse("E<> v == 1 init int v; trans v = 2; resultset v;", true);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_FALSE(model.hasErrors()) << messages();
    EXPECT_TRUE(records()[0].query);
}

TEST_F(PropertyBuilderTest, StateQueryDeclaringAVariableTwiceIsAnError)
{
    read(plainModel);
    // Unlike the shadowing above, two declarations of n in the same query scope are a duplicate.
    parse("E<> v == 1 init int n; bool n; trans n = 1; resultset n;", true);
    ASSERT_FALSE(model.getErrors().empty());
    EXPECT_EQ(model.getErrors()[0].message, "Duplicate definition of identifier n");
}

// The query grammar offers no function declaration in a query's block; the callback refuses
// one all the same.
TEST_F(PropertyBuilderTest, StateQueryRefusesFunctions)
{
    read(plainModel);
    // Opens the query's scope, where the parser would meet a function declaration.
    builder->ssQueryBegin();
    try {
        builder->addFunction(VELK::type_t::makeLeaf(VELK::TypeKind::VOID), "f");
        ADD_FAILURE() << "function accepted";
    } catch (const VELK::TypeException& error) {
        EXPECT_STREQ(error.what(), "Functions currently not supported in SSQL query");
    }
}

// Before the mend the query of a refused property went to the property recorded before it.
TEST_F(PropertyBuilderTest, StateQueryOfARefusedPropertyIsDropped)
{
    read(plainModel);
    // The second property fails its type check, so its block must not attach to the first, which
    // stays without a query.
    parse("E<> v == 1\nE<> undeclared == 1 init int n; trans n++; resultset n;", true);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_FALSE(records()[0].query);
    EXPECT_TRUE(model.hasErrors());
}

TEST_F(PropertyBuilderTest, StateQueryCutShortLeavesTheBuilderUsable)
{
    read(plainModel);
    // -1 means the parse gave up in the cut-off block; a later parse must still open a fresh query
    // scope.
    EXPECT_EQ(builder->parse("E<> v == 1 init int n; trans { n++; while (n < 3) { n", true), -1);
    EXPECT_TRUE(model.hasErrors());
    // Errors are cleared so the later parse is judged on its own.
    model.clearErrors();
    parse("A[] v <= 1 init int m; trans m = 1; resultset m;", true);
    ASSERT_EQ(records().size(), 1u) << messages();
    EXPECT_TRUE(records()[0].query);
}

TEST_F(PropertyBuilderTest, ContainsDeadlockSearchesEveryOperand)
{
    read(plainModel);
    // Deadlock nested under || and &&, no deadlock, and deadlock under negation: every operand is
    // searched whatever the operator.
    parse("E<> v == 1 || (P.s1 && (x > 2 || deadlock))\nA[] v <= 1\nE<> !deadlock");
    ASSERT_EQ(records().size(), 3u) << messages();
    EXPECT_TRUE(containsDeadlock(records()[0].expression));
    EXPECT_FALSE(containsDeadlock(records()[1].expression));
    EXPECT_TRUE(containsDeadlock(records()[2].expression));
    // An empty expression gives false.
    EXPECT_FALSE(containsDeadlock(VELK::expression_t()));
}

TEST(ContainsDeadlock, FindsTheKeywordFarBelowTheRoot)
{
    const VELK::source_range_t nowhere;
    VELK::expression_t chain = VELK::expression_t::createDeadlock(nowhere);
    VELK::expression_t clean = VELK::expression_t::createConstant(1, nowhere);
    // Each step puts a constant left and the chain right, so after 100000 levels the deadlock leaf
    // sits at the bottom of the right side, and the ! chain holds only a constant.
    for (int i = 0; i < 100000; ++i) {
        chain = VELK::expression_t::createBinary(
            VELK::ExprKind::OR, VELK::expression_t::createConstant(i, nowhere), chain, nowhere);
        clean = VELK::expression_t::createUnary(VELK::ExprKind::NOT, clean, nowhere);
    }
    EXPECT_TRUE(containsDeadlock(chain));
    EXPECT_FALSE(containsDeadlock(clean));
}

// The block the builder assembles (variables, nested block, statements) is what the compiler
// links into the model's byte code.
TEST_F(PropertyBuilderTest, StateQueryLinksAndCompilesOnTheCompiledModel)
{
    // Unlike read(), compile() also gives the compiler the query needs to link and compile, so the
    // builder is made by hand.
    compile(plainModel);
    builder = new PropertyBuilder(&model);
    // n starts at 2; the nested block's k must link, and the results are n and the constant 7.
    parse("E<> v == 1 init int n = 2; trans n = n + 1; if (n > 4) { int k = n; n = k; } resultset n, 7;",
          true);
    ASSERT_EQ(records().size(), 1u) << messages();
    const Counted<SSQLJob> query = records()[0].query;
    ASSERT_TRUE(query);
    try {
        query->link(compiler);
        query->compile(compiler);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    // No search ran: n still holds its initialiser.
    ASSERT_EQ(query->getCodeSize(), 2);
    EXPECT_EQ(query->getCodeWord(0), 2);
    EXPECT_EQ(query->getCodeWord(1), 7);
}

}  // namespace
