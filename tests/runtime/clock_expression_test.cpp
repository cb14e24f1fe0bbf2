// Clock-constraint expressions: evaluation modes, negation, conjunction and bound checks.
#include <limits>
#include <typeinfo>

#include <gtest/gtest.h>

#include "runtime/clock_expression.h"
#include "runtime/exceptions.h"
#include "runtime/logic_expressions.h"
#include "runtime/symbolic_state.h"
#include "runtime/trivial_expressions.h"
#include "runtime_fixtures.h"

using fixtures::clockExpr;
using fixtures::clockTerm;
using fixtures::PointState;
using fixtures::StubExpression;

namespace {

// typeid requires the dynamic type to be exactly ClockExpr, not a subclass. A mismatch only
// records a failure, and the cast is still performed.
const ClockExpr& asClockExpr(const Counted<Expression>& e)
{
    EXPECT_EQ(typeid(*e), typeid(ClockExpr));
    return static_cast<const ClockExpr&>(*e);
}

// The constraint a term applies on a state that needs no values.
dbm::ClockConstraint constraintOf(const ClockTerm& term)
{
    // PointState records each constraint array it is asked to apply. at(0) throws if evaluate
    // applied nothing.
    PointState state({0, 0, 0});
    ClockExpr(term).evaluate(&state);
    return state.lastConstraintValues.at(0);
}

}  // namespace

TEST(ClockExprEvaluation, ConstantTermsAreComputedOnceAndTheSameArrayIsPassedAfterwards)
{
    // clockExpr(i, j, bound, strict) builds x_i - x_j < 5 here. With clock 1 at 3 it holds and
    // yields 1; after the clock moves to 7, 7 < 5 fails and yields 0.
    auto expression = clockExpr(1, 0, 5, true);
    auto& clock = static_cast<ClockExpr&>(*expression);
    PointState state({0, 3});
    // The cache is filled by the first evaluation, not at construction.
    EXPECT_FALSE(clock.isCached());
    EXPECT_EQ(clock.evaluate(&state), 1);
    EXPECT_TRUE(clock.isCached());
    // Comparing the pointer, not just the values, shows that the constant bound was not recomputed
    // into a fresh array on the second call.
    const dbm::ClockConstraint* first = state.lastConstraints;
    state.clocks[1] = 7;
    EXPECT_EQ(clock.evaluate(&state), 0);
    EXPECT_EQ(state.lastConstraints, first);
    EXPECT_EQ(state.lastConstraintValues, (std::vector<dbm::ClockConstraint>{{1, 0, dbm::rawStrict(5)}}));
}

TEST(ClockExprEvaluation, VariableBoundEvaluatesEveryTermExpressionEveryTime)
{
    // StubExpression counts its evaluations and lets the test change its value between calls.
    Counted<StubExpression> bound = new StubExpression(5);
    Counted<StubExpression> clock = new StubExpression(1);
    ClockTerm term = clockTerm(1, 0, 0, false);
    term.bound = bound;
    term.clockI = clock;  // a variable-like object in place of a Constant
    Counted<Expression> expression = new ClockExpr(term);
    PointState state({0, 4});
    // With clock 1 at 4, the first call holds (4 <= 5). After the bound drops to 3 it fails (4 <=
    // 3). Each stub was evaluated once per call, so nothing was cached.
    EXPECT_EQ(expression->evaluate(&state), 1);
    bound->value = 3;
    EXPECT_EQ(expression->evaluate(&state), 0);
    EXPECT_EQ(bound->evaluations, 2);
    EXPECT_EQ(clock->evaluations, 2);
    EXPECT_FALSE(static_cast<ClockExpr&>(*expression).isCached());
    EXPECT_EQ(state.lastConstraintValues, (std::vector<dbm::ClockConstraint>{{1, 0, dbm::rawWeak(3)}}));
}

TEST(ClockExprEvaluation, SubclassOfConstantDoesNotCountAsConstant)
{
    // A subclass that behaves exactly like Constant.
    class TaggedConstant : public Constant
    {
    public:
        using Constant::Constant;
    };
    ClockTerm term = clockTerm(1, 0, 5, false);
    term.bound = new TaggedConstant(5);
    ClockExpr expression(term);
    PointState state({0, 5});
    // The term still evaluates correctly (5 <= 5), but it is not cached, because the constant
    // check matches the exact type only.
    EXPECT_EQ(expression.evaluate(&state), 1);
    EXPECT_FALSE(expression.isCached());
}

TEST(ClockExprEvaluation, ManyTermsInGeneralModeAreAllApplied)
{
    // More terms than the inline scratch holds, with variable bounds.
    Counted<Expression> expression = clockExpr(1, 0, 100, false);
    auto& clock = static_cast<ClockExpr&>(*expression);
    // Forty extra terms with bounds 50 to 89, plus the first term's bound of 100, give 41
    // constraints. At clock value 50 all of them hold. At 51 the term with bound 50 fails, so the
    // whole expression gives 0.
    for (int k = 0; k < 40; ++k) {
        ClockTerm term = clockTerm(1, 0, 0, false);
        term.bound = new StubExpression(50 + k);
        clock.append(ClockExpr(term));
    }
    PointState state({0, 50});
    EXPECT_EQ(clock.evaluate(&state), 1);
    EXPECT_EQ(state.lastConstraintValues.size(), 41u);
    state.clocks[1] = 51;
    EXPECT_EQ(clock.evaluate(&state), 0);
}

TEST(ClockExprEvaluation, OnSymbolicStateRestrictsTheZone)
{
    // The zone starts as x <= 10. Applying x < 4 cuts it so that 3 remains inside and 4 falls
    // outside. Then x_0 - x_1 <= -5, that is x >= 5, conflicts with x < 4 and empties the zone.
    SymbolicState state(0, 2, 0, 0);
    state.zone = fixtures::zoneOf(2, {{1, 0, dbm::rawWeak(10)}});
    EXPECT_EQ(clockExpr(1, 0, 4, true)->evaluate(&state), 1);
    EXPECT_TRUE(fixtures::holds(state.zone, {0, 3}));
    EXPECT_FALSE(fixtures::holds(state.zone, {0, 4}));
    EXPECT_EQ(clockExpr(0, 1, -5, false)->evaluate(&state), 0);
    EXPECT_TRUE(state.zone.isEmpty());
}

TEST(ClockExprEvaluation, BoundBeyondTheZoneLibraryRangeRaisesAtTheTermRange)
{
    // The values sit just past maxClockConstant on either side, plus the int32 extremes. Each must
    // raise CannotEvaluateExpression carrying the term's start and end (12, 30), and must never
    // reach the state's constrain call.
    for (int32_t b : {maxClockConstant + 1, -maxClockConstant - 1, std::numeric_limits<int32_t>::max(),
                      std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(b);
        ClockTerm term = clockTerm(1, 0, b, false);
        term.start = 12;
        term.end = 30;
        ClockExpr expression(term);
        PointState state({0, 0});
        try {
            expression.evaluate(&state);
            ADD_FAILURE() << "no error";
        } catch (const CannotEvaluateExpression& error) {
            EXPECT_STREQ(error.what(), "Clock bound out of range");
            EXPECT_EQ(error.getPosition(), std::make_pair(12, 30));
        }
        EXPECT_EQ(state.constrainCalls, 0);
    }
    // Bounds of exactly plus or minus maxClockConstant are accepted: with the clock at the
    // maximum, both x <= max and x >= max hold.
    PointState state({0, maxClockConstant});
    EXPECT_EQ(clockExpr(1, 0, maxClockConstant, false)->evaluate(&state), 1);
    EXPECT_EQ(clockExpr(0, 1, -maxClockConstant, false)->evaluate(&state), 1);
}

TEST(ClockExprEvaluation, NegatedBoundOfInt32MinIsReportedNotOverflowed)
{
    // Negating a bound of INT32_MIN cannot be represented in int32, so both ends of the negated
    // range are saturated to INT32_MAX. Evaluation then rejects the term as out of range instead
    // of wrapping.
    ClockTerm term = clockTerm(1, 2, std::numeric_limits<int32_t>::min(), true).negate();
    EXPECT_EQ(term.boundMin, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(term.boundMax, std::numeric_limits<int32_t>::max());
    PointState state({0, 0, 0});
    EXPECT_THROW(ClockExpr(term).evaluate(&state), CannotEvaluateExpression);
}

TEST(ClockExprNegation, StrictDifferenceBecomesWeakReverse)
{
    // x - y < 5 becomes y - x <= -5.
    ClockTerm term = clockTerm(1, 2, 5, true);
    // The reads and a boundMin below the bound are set so the test can check that negation keeps
    // the reads and reverses the range: 2..5 becomes -5..-2.
    term.reads = {7};
    term.boundMin = 2;
    ClockTerm negated = term.negate();
    EXPECT_FALSE(negated.strict);
    EXPECT_EQ(negated.possibleClocksI, std::set<int>{2});
    EXPECT_EQ(negated.possibleClocksJ, std::set<int>{1});
    EXPECT_EQ(negated.boundMin, -5);
    EXPECT_EQ(negated.boundMax, -2);
    EXPECT_EQ(negated.reads, std::set<int>{7});
    // The negated bound is built as a Product expression, not folded into a new constant.
    EXPECT_EQ(typeid(*negated.bound), typeid(Product));
    EXPECT_EQ(constraintOf(negated), (dbm::ClockConstraint{2, 1, dbm::rawWeak(-5)}));

    // Negating a single-term ClockExpr yields another ClockExpr, not a disjunction.
    auto single = clockExpr(1, 2, 5, true)->negate();
    EXPECT_EQ(asClockExpr(single).getTerms().size(), 1u);
    EXPECT_EQ(constraintOf(asClockExpr(single).getTerms()[0]),
              (dbm::ClockConstraint{2, 1, dbm::rawWeak(-5)}));
}

TEST(ClockExprNegation, ThreeTermsBecomeALeftLeaningDisjunction)
{
    // Conjoining ClockExprs merges their terms into one ClockExpr, which is why three terms are
    // expected.
    Counted<Expression> conjunction = makeConjunction(
        makeConjunction(clockExpr(1, 0, 3, false), clockExpr(0, 2, -4, true)), clockExpr(2, 1, 1, true));
    ASSERT_EQ(asClockExpr(conjunction).getTerms().size(), 3u);
    // The negation takes each term in order: x <= 3 becomes x_0 - x_1 < -3, x_0 - x_2 < -4 becomes
    // x_2 - x_0 <= 4, and x_2 - x_1 < 1 becomes x_1 - x_2 <= -1.
    Counted<Expression> negation = conjunction->negate();
    // Or(Or(not t1, not t2), not t3)
    ASSERT_EQ(typeid(*negation), typeid(OrExpr));
    const auto& outer = static_cast<const OrExpr&>(*negation);
    ASSERT_EQ(typeid(*outer.getLeft()), typeid(OrExpr));
    const auto& inner = static_cast<const OrExpr&>(*outer.getLeft());
    EXPECT_EQ(constraintOf(asClockExpr(inner.getLeft()).getTerms()[0]),
              (dbm::ClockConstraint{0, 1, dbm::rawStrict(-3)}));
    EXPECT_EQ(constraintOf(asClockExpr(inner.getRight()).getTerms()[0]),
              (dbm::ClockConstraint{2, 0, dbm::rawWeak(4)}));
    EXPECT_EQ(constraintOf(asClockExpr(outer.getRight()).getTerms()[0]),
              (dbm::ClockConstraint{1, 2, dbm::rawWeak(-1)}));
    // A disjunction of clock constraints is reported as neither convex nor trivial.
    EXPECT_FALSE(negation->isConvex());
    EXPECT_FALSE(negation->isTrivial());
}

TEST(ClockExprConjunction, LeavesTheOperandsAndTheirCachesIntact)
{
    Counted<Expression> a = clockExpr(1, 0, 5, false);
    Counted<Expression> b = clockExpr(2, 0, 6, false);
    PointState state({0, 1, 1});
    // Evaluating a first fills its cache, so the test can then check that building the conjunction
    // does not disturb that cache.
    a->evaluate(&state);
    const dbm::ClockConstraint* cached = state.lastConstraints;
    Counted<Expression> both = makeConjunction(a, b);
    // The conjunction is a new object held only by both; a keeps its single term and its cached
    // array.
    EXPECT_EQ(both->getReferenceCount(), 1);
    EXPECT_EQ(asClockExpr(a).getTerms().size(), 1u);
    EXPECT_EQ(asClockExpr(both).getTerms().size(), 2u);
    EXPECT_TRUE(static_cast<ClockExpr&>(*a).isCached());
    a->evaluate(&state);
    EXPECT_EQ(state.lastConstraints, cached);
    // With both clocks at 1, 1 <= 5 and 1 <= 6 hold, and the two constraints arrive in operand
    // order.
    EXPECT_EQ(both->evaluate(&state), 1);
    EXPECT_EQ(state.lastConstraintValues,
              (std::vector<dbm::ClockConstraint>{{1, 0, dbm::rawWeak(5)}, {2, 0, dbm::rawWeak(6)}}));
}

TEST(ClockExprConjunction, ReadVariablesAreUnitedAndOtherKindsGiveAnAndExpr)
{
    ClockTerm reading = clockTerm(1, 0, 5, false);
    reading.reads = {3};
    ClockTerm other = clockTerm(2, 0, 5, false);
    other.reads = {4};
    Counted<Expression> both = makeConjunction(new ClockExpr(reading), new ClockExpr(other));
    // The merged term carries the union of both read sets, 3 and 4.
    EXPECT_EQ(both->getReadVariables(), (std::set<int>{3, 4}));
    // A clock expression joined with a non-clock operand cannot be merged, so the result falls
    // back to a plain AndExpr.
    Counted<Expression> mixed = makeConjunction(new ClockExpr(reading), fixtures::constant(1));
    EXPECT_EQ(typeid(*mixed), typeid(AndExpr));
}
