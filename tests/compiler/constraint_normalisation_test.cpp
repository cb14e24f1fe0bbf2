// Constraint normalisation: clock comparisons brought to x_i - x_j < or <= bound, and guards,
// invariants and state formulas turned into trees of programs and clock-constraint expressions.

#include "compiled_model_fixture.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/clock_expression.h"
#include "runtime/concrete_state.h"
#include "runtime/exceptions.h"
#include "runtime/logic_expressions.h"
#include "runtime/trivial_expressions.h"

namespace {

using fixtures::CompiledModelFixture;
using VELK::expression_t;

// Clocks: t(0) 0, x 1, y 2, z[0] 3, z[1] 4, z[2] 5.
const char* const declarations = "clock x, y; clock z[3]; int[0,10] n = 4; int[0,2] i = 1;\n"
                                 "process P() { state A; init A; }\nsystem P;";

class Normalisation : public CompiledModelFixture
{
protected:
    // Base setup must run first so that compiler, model and system exist; a fatal compile failure
    // returns from SetUp here, before any state is built.
    void SetUp() override
    {
        CompiledModelFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(compile(declarations));
        // The initial state is what terms() and the tests evaluate against, so indices and bounds
        // read their initial values: n is 4 and i is 1.
        state.reset(system->makeConcreteInitialState());
    }

    /// The runtime form of a state formula over the model's globals.
    Counted<Expression> normalise(const std::string& text)
    {
        // The formula is parsed against the model's globals; an empty expression means parsing
        // failed, and the model's errors are printed with the failure.
        const expression_t parsed = VELK::parseExpression(text.c_str(), &model, true);
        EXPECT_FALSE(parsed.empty()) << fixtures::errorsOf(model);
        // No expression is handed in for deadlock, so a formula containing one would throw Bug
        // (see DeadlockIsTheExpressionHandedIn).
        return compiler->makeExpression(parsed, nullptr);
    }

    /// The terms of a ClockExpr as "i-j<b" or "i-j<=b", evaluated on the initial state; a
    /// single "not a ClockExpr" for anything else.
    std::vector<std::string> terms(const Counted<Expression>& expression) const
    {
        // Anything other than a ClockExpr gives a single marker string instead of failing, so
        // EXPECT_EQ reports the mismatch next to the expected terms.
        const auto* clock = dynamic_cast<const ClockExpr*>(expression.get());
        if (clock == nullptr) return {"not a ClockExpr"};
        std::vector<std::string> result;
        for (const ClockTerm& term : clock->getTerms()) {
            // Clock indices and bound are themselves expressions, evaluated on the initial state;
            // for "z[i] <= n", clockI reads z[1] (i is 1), which is clock 4, and the bound reads n
            // = 4, giving "4-0<=4".
            result.push_back(std::to_string(term.clockI->evaluate(state.get())) + "-" +
                             std::to_string(term.clockJ->evaluate(state.get())) + (term.strict ? "<" : "<=") +
                             std::to_string(term.bound->evaluate(state.get())));
        }
        return result;
    }

    /// The operands of a disjunction or conjunction; fails the test for anything else.
    const LogicExpression& logic(const Counted<Expression>& expression) const
    {
        const auto* node = dynamic_cast<const LogicExpression*>(expression.get());
        // A reference must be returned, so a gtest assertion cannot be used; the uncaught
        // exception fails the running test instead.
        if (node == nullptr) throw std::logic_error("not a conjunction or disjunction");
        return *node;
    }

    // Owned by the fixture and replaced in each SetUp.
    std::unique_ptr<ConcreteState> state;
};

// One parameter row: the case name, the state formula, and the expected terms in the order the
// ClockExpr holds them.
struct TermCase
{
    std::string name;
    std::string formula;
    std::vector<std::string> terms;
};

// Only the name is printed, so failure messages name the case instead of dumping the fields.
std::ostream& operator<<(std::ostream& out, const TermCase& term) { return out << term.name; }

class ClockComparisons : public Normalisation, public ::testing::WithParamInterface<TermCase>
{};

// The whole formula must come out as one ClockExpr whose terms match the row exactly, in order.
TEST_P(ClockComparisons, BecomeOneClockExpr)
{
    EXPECT_EQ(terms(normalise(GetParam().formula)), GetParam().terms);
}

// Worked rows: "5 < x" becomes t - x < -5, hence "0-1<-5"; "x >= n" with n = 4 becomes t - x <=
// -4; "x + 2 < 7" moves 2 right to give x - t < 5; "x - y > n - 1" flips to y - x < -(4 - 1) = -3;
// "x == 3" gives two non-strict terms; forall over k = 0..2 yields z[0], z[1], z[2] as clocks 3,
// 4, 5. The last argument names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    ConstraintNormalisation, ClockComparisons,
    ::testing::Values(TermCase{"ClockBelowConstant", "x < 5", {"1-0<5"}},
                      TermCase{"ConstantBelowClock", "5 < x", {"0-1<-5"}},
                      TermCase{"ClockAtLeastVariable", "x >= n", {"0-1<=-4"}},
                      TermCase{"Difference", "x - y <= 3", {"1-2<=3"}},
                      TermCase{"ConstantsMoveRight", "x + 2 < 7", {"1-0<5"}},
                      TermCase{"GreaterDifference", "x - y > n - 1", {"2-1<-3"}},
                      TermCase{"EqualityMergesTwoTerms", "x == 3", {"1-0<=3", "0-1<=-3"}},
                      TermCase{"NegatedConstraint", "!(x < 5)", {"0-1<=-5"}},
                      TermCase{
                          "ForallInOrder", "forall (k : int[0,2]) z[k] < 5", {"3-0<5", "4-0<5", "5-0<5"}},
                      TermCase{"ConjunctionsMerge", "x < 5 && y <= 2", {"1-0<5", "2-0<=2"}},
                      TermCase{"ElementOfAVariable", "z[i] <= n", {"4-0<=4"}}),
    [](const ::testing::TestParamInfo<TermCase>& info) { return info.param.name; });

TEST_F(Normalisation, TermsKnowTheirPossibleClocksBoundRangeAndReads)
{
    // i ranges over [0,2], so the first clock may be any of z[0..2] (clocks 3, 4, 5); the second
    // is x (clock 1), and the bound n has the declared range [0,10].
    const Counted<Expression> expression = normalise("z[i] - x <= n");
    const auto& term = dynamic_cast<const ClockExpr&>(*expression).getTerms().at(0);
    EXPECT_EQ(term.possibleClocksI, (std::set<int>{3, 4, 5}));
    EXPECT_EQ(term.possibleClocksJ, std::set<int>{1});
    EXPECT_EQ(term.boundMin, 0);
    EXPECT_EQ(term.boundMax, 10);
    // Maps a variable name to its index among the system's variables, the numbering the term's
    // read set uses.
    const auto index = [this](const char* name) {
        return static_cast<int>(system->findVariable(name)->getIndex());
    };
    // Since any z element may be chosen by i, the reads hold the index i, the bound n, x and all
    // three z elements.
    for (const char* read : {"i", "n", "x", "z[0]", "z[1]", "z[2]"})
        EXPECT_EQ(term.reads.count(index(read)), 1u) << read;

    // With the clock on the right, the first clock is the built-in clock 0, for which the expected
    // set is empty; the bound is -n, so n's range [0,10] negates to [-10,0].
    const Counted<Expression> atLeast = normalise("x >= n");
    const auto& reversed = dynamic_cast<const ClockExpr&>(*atLeast).getTerms().at(0);
    EXPECT_TRUE(reversed.possibleClocksI.empty());
    EXPECT_EQ(reversed.boundMin, -10);
    EXPECT_EQ(reversed.boundMax, 0);
    // A constant bound has both ends equal to its value.
    const Counted<Expression> atMostZero = normalise("x <= 0");
    const auto& constant = dynamic_cast<const ClockExpr&>(*atMostZero).getTerms().at(0);
    EXPECT_EQ(constant.boundMin, 0);
    EXPECT_EQ(constant.boundMax, 0);
}

TEST_F(Normalisation, InequalityIsADisjunctionOfTwoStrictTerms)
{
    // x != 3 cannot be one conjunction of difference constraints, so it splits into x < 3 or x >
    // 3, both strict: "1-0<3" and "0-1<-3".
    const Counted<Expression> expression = normalise("x != 3");
    const LogicExpression& node = logic(expression);
    EXPECT_TRUE(node.isDisjunction());
    EXPECT_EQ(terms(node.getLeft()), std::vector<std::string>{"1-0<3"});
    EXPECT_EQ(terms(node.getRight()), std::vector<std::string>{"0-1<-3"});
}

TEST_F(Normalisation, DataAndClocksFormAConjunction)
{
    // The data part stays a trivial program on the left and evaluates to 1 because i is 1
    // initially; the clock part becomes the ClockExpr on the right.
    const Counted<Expression> expression = normalise("i == 1 && x < 2");
    const LogicExpression& node = logic(expression);
    EXPECT_FALSE(node.isDisjunction());
    EXPECT_TRUE(node.getLeft()->isTrivial());
    EXPECT_EQ(node.getLeft()->evaluate(state.get()), 1);
    EXPECT_EQ(terms(node.getRight()), std::vector<std::string>{"1-0<2"});
}

TEST_F(Normalisation, QuantifiersExpandOverTheirRanges)
{
    // Over k = 0..1 the existential becomes a two-operand disjunction of z[0] < 5 and z[1] < 5, in
    // index order.
    const Counted<Expression> exists = normalise("exists (k : int[0,1]) z[k] < 5");
    EXPECT_TRUE(logic(exists).isDisjunction());
    EXPECT_EQ(terms(logic(exists).getLeft()), std::vector<std::string>{"3-0<5"});
    EXPECT_EQ(terms(logic(exists).getRight()), std::vector<std::string>{"4-0<5"});

    // An empty range [1,0] leaves a constant: forall over nothing is 1, exists over nothing is 0;
    // evaluating with a null state works because a constant reads nothing.
    const Counted<Expression> noneForall = normalise("forall (k : int[1,0]) z[k] < 5");
    ASSERT_TRUE(noneForall->isTrivial());
    EXPECT_EQ(noneForall->evaluate(nullptr), 1);
    const Counted<Expression> noneExists = normalise("exists (k : int[1,0]) z[k] < 5");
    ASSERT_TRUE(noneExists->isTrivial());
    EXPECT_EQ(noneExists->evaluate(nullptr), 0);
}

// A query's quantifiers count against what the model left of the expansion budget, each query
// on its own: two queries of 1,114,112 parts each compile one after the other.
TEST_F(Normalisation, EachQueryCountsOnItsOwnAgainstTheExpansionBudget)
{
    // Each of the 65,536 instances has 17 parts (n, the comparison, eight k and seven additions):
    // 17 × 65,536 = 1,114,112.
    const std::string halfTheBudget = "forall (k : int[0,65535]) n != k + k + k + k + k + k + k + k";
    EXPECT_NO_THROW(normalise(halfTheBudget));
    // The second compile passing shows the first query did not use up what the model left of the
    // budget.
    EXPECT_NO_THROW(normalise(halfTheBudget));
    // Sixteen k and fifteen additions give 33 parts per instance, 33 × 65,536 = 2,162,688 in one
    // query, which is refused with CompileError.
    EXPECT_THROW(normalise("forall (k : int[0,65535]) n != k + k + k + k + k + k + k + k + k + k + k + k + k + k + k + k"), CompileError);
}

TEST_F(Normalisation, DataOnlyFormulasAreOneProgram)
{
    // With no clock in it the whole formula is one program: n = 4 > 3 and i = 1, so it yields 1.
    const Counted<Expression> expression = normalise("n > 3 && (i == 0 || i == 1)");
    EXPECT_TRUE(expression->isTrivial());
    EXPECT_EQ(expression->evaluate(state.get()), 1);
}

TEST_F(Normalisation, DeadlockIsTheExpressionHandedIn)
{
    // A deadlock formula has no runtime form of its own; the caller's expression is returned in
    // its place.
    const expression_t deadlock = expression_t::createDeadlock(VELK::source_range_t());
    const Counted<Expression> standIn(new Constant(7));
    // Equality of the counted pointers means the very object handed in comes back.
    EXPECT_EQ(compiler->makeExpression(deadlock, standIn), standIn);
    // With no expression to hand back, deadlock throws Bug.
    EXPECT_THROW(compiler->makeExpression(deadlock, nullptr), Bug);
}

TEST_F(Normalisation, KindsWithoutRuntimeFormAreBugs)
{
    const VELK::source_range_t none;
    VELK::symbol_t x;
    // Resolves the clock x in the global frame so an identifier can be built by hand.
    model.getGlobals().frame.resolve("x", x);
    const expression_t clock = expression_t::createIdentifier(x, none);
    // Typing the nodes as CONSTRAINT puts them on the constraint path, with kinds the type checker
    // would not produce there.
    const VELK::type_t constraint = VELK::type_t::makeLeaf(VELK::TypeKind::CONSTRAINT);
    try {
        compiler->makeExpression(
            expression_t::createBinary(VELK::ExprKind::MULT, clock, clock, none, constraint), nullptr);
        // Reached only if makeExpression returned instead of throwing.
        FAIL() << "made";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Operation 2 not supported.");
    }
    try {
        // makeConstraint on an AND node has no normal form and must throw Bug with its own
        // message.
        compiler->makeConstraint(
            expression_t::createBinary(VELK::ExprKind::AND, clock, clock, none, constraint));
        FAIL() << "made";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Cannot normalise constraint of this kind");
    }
}

}  // namespace
