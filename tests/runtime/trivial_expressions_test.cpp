// Trivial expressions: values, negation, refusal of clock operands, and variable sets.
#include <limits>
#include <typeinfo>

#include <gtest/gtest.h>

#include "runtime/exceptions.h"
#include "runtime/trivial_expressions.h"
#include "runtime_fixtures.h"

using fixtures::clockExpr;
using fixtures::constant;
using fixtures::StubExpression;

// A constant evaluates without a state. The comma evaluates its left operand once and yields the
// right's value. `NotExpression` maps 0 to 1 and any other value to 0.
TEST(TrivialExpressions, ValuesOnAState)
{
    fixtures::PointState state;
    EXPECT_EQ(constant(-4)->evaluate(nullptr), -4);
    EXPECT_EQ(Product(constant(-3), constant(7)).evaluate(&state), -21);
    Counted<StubExpression> first = new StubExpression(11);
    EXPECT_EQ(CommaExpression(first, constant(2)).evaluate(&state), 2);
    EXPECT_EQ(first->evaluations, 1);
    EXPECT_EQ(NotExpression(constant(0)).evaluate(&state), 1);
    EXPECT_EQ(NotExpression(constant(5)).evaluate(&state), 0);
}

// -1 times `INT32_MIN` would be 2^31, so it clamps to the maximum. 65536 times -65537 is
// -4295032832, below the minimum, so it clamps to the minimum.
TEST(TrivialExpressions, ProductSaturatesInsteadOfOverflowing)
{
    constexpr int32_t min = std::numeric_limits<int32_t>::min();
    constexpr int32_t max = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(Product(constant(-1), constant(min)).evaluate(nullptr), max);
    EXPECT_EQ(Product(constant(65536), constant(-65537)).evaluate(nullptr), min);
}

// Negating a not returns its own operand pointer. Negating any other expression wraps it in a new
// not whose operand is that expression.
TEST(TrivialExpressions, NegationOfNotIsItsOperandAndOfOthersANot)
{
    Counted<Expression> zero = constant(0);
    Counted<Expression> notZero = new NotExpression(zero);
    EXPECT_EQ(notZero->negate(), zero);
    Counted<Expression> negated = zero->negate();
    ASSERT_EQ(typeid(*negated), typeid(NotExpression));
    EXPECT_EQ(static_cast<const NotExpression&>(*negated).getOperand(), zero);
    EXPECT_EQ(typeid(*Counted<Expression>(new Product(zero, zero))->negate()), typeid(NotExpression));
}

TEST(TrivialExpressions, ClockOperandsAreRefusedWithBug)
{
    // Returns the text of the `Bug` raised while building, or "no Bug". The checks fire in the
    // constructors, before anything is evaluated.
    auto message = [](auto build) {
        try {
            build();
        } catch (const Bug& bug) {
            return std::string(bug.what());
        }
        return std::string("no Bug");
    };
    EXPECT_EQ(message([] { Product(constant(1), clockExpr(1, 0, 1, false)); }),
              "Product used with non-trivial expressions.");
    EXPECT_EQ(message([] { CommaExpression(clockExpr(1, 0, 1, false), constant(1)); }),
              "CommaExpression used with non-trivial expressions.");
    EXPECT_EQ(message([] { NotExpression(clockExpr(1, 0, 1, false)); }),
              "NotExpression used with non-trivial expression.");
}

// Each combined expression's read and changed sets are the union of its operands' sets. A product
// of trivial, convex operands is itself trivial and convex.
TEST(TrivialExpressions, VariableSetsAreUnitedFromTheOperands)
{
    Counted<Expression> a = new StubExpression(0, {1, 2}, {5});
    Counted<Expression> b = new StubExpression(0, {2, 3}, {6});
    Product product(a, b);
    EXPECT_EQ(product.getReadVariables(), (std::set<int>{1, 2, 3}));
    EXPECT_EQ(product.getChangedVariables(), (std::set<int>{5, 6}));
    CommaExpression comma(a, b);
    EXPECT_EQ(comma.getChangedVariables(), (std::set<int>{5, 6}));
    NotExpression negation(a);
    EXPECT_EQ(negation.getReadVariables(), (std::set<int>{1, 2}));
    EXPECT_EQ(negation.getChangedVariables(), (std::set<int>{5}));
    EXPECT_TRUE(product.isTrivial() && product.isConvex());
}
