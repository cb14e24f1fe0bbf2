// Conjunctions and disjunctions: short-circuiting, zone unions, flags, negation, visiting, and
// chains as long as a wide exists makes them.
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/clock_expression.h"
#include "runtime/expression_visitor.h"
#include "runtime/logic_expressions.h"
#include "runtime/symbolic_state.h"
#include "runtime/trivial_expressions.h"
#include "runtime_fixtures.h"

using fixtures::clockExpr;
using fixtures::constant;
using fixtures::holds;
using fixtures::PointState;
using fixtures::StubExpression;

namespace {

// A symbolic state over clocks 0 and x whose zone is lo <= x <= hi.
SymbolicState stateWithX(int32_t lo, int32_t hi)
{
    // Checks OrExpr and AndExpr against symbolic states, where evaluation rewrites the DBM zone to
    // where the expression holds, and against point states, whose clocks it only reads. stateWithX
    // builds a zone 0 <= lo <= x <= hi and pointsOf lists the integer x a zone holds, so unions
    // and negations can be compared point by point; TraceVisitor and CountingVisitor record what
    // accept visits. The long-chain tests build nested chains of 10000 links and run them inside
    // runOnSmallStack, so evaluation, negation, visiting and destruction must all fit a stack far
    // smaller than one frame per link.
    SymbolicState state(0, 2, 0, 0);
    // Entry (1,0) bounds x - 0 by hi and entry (0,1) bounds 0 - x by -lo; for lo = 3, hi = 5 this
    // gives 3 <= x <= 5.
    state.zone = fixtures::zoneOf(2, {{1, 0, dbm::rawWeak(hi)}, {0, 1, dbm::rawWeak(-lo)}});
    return state;
}

// The points x = 0, 1, ..., limit that the zone holds.
std::vector<int32_t> pointsOf(const dbm::fed_t& zone, int32_t limit)
{
    std::vector<int32_t> points;
    for (int32_t x = 0; x <= limit; ++x)
        if (holds(zone, {0, x})) points.push_back(x);
    return points;
}

// Records the visit operations in order, by name.
class TraceVisitor : public ExpressionVisitor
{
public:
    void visitConstant(const Constant& c) override
    {
        trace.push_back("const " + std::to_string(c.getValue()));
    }
    void visitClockExpr(const ClockExpr&) override { trace.push_back("clock"); }
    void visitAndExpr(const AndExpr&) override { trace.push_back("and"); }
    void visitOrExpr(const OrExpr&) override { trace.push_back("or"); }
    void visitNotExpression(const NotExpression&) override { trace.push_back("not"); }
    std::vector<std::string> trace;
};

// The width of the long chains: a wide exists over 0..9999.
constexpr int terms = 10000;

// Counts the visit operations of chains too long to record.
class CountingVisitor : public ExpressionVisitor
{
public:
    void visitClockExpr(const ClockExpr&) override { ++clocks; }
    void visitOrExpr(const OrExpr&) override { ++ors; }
    long clocks = 0;
    long ors = 0;
};

}  // namespace

TEST(OrExprOnZones, UnionOfBothSidesOnAWideZone)
{
    SymbolicState state = stateWithX(0, 10);
    // x < 3 or x > 5 on 0 <= x <= 10: the zone becomes the union of both halves, losing 3, 4 and
    // 5.
    Counted<Expression> either = new OrExpr(clockExpr(1, 0, 3, true), clockExpr(0, 1, -5, true));
    EXPECT_EQ(either->evaluate(&state), 1);
    EXPECT_EQ(pointsOf(state.zone, 12), (std::vector<int32_t>{0, 1, 2, 6, 7, 8, 9, 10}));
}

TEST(OrExprOnZones, EmptyWhenNeitherSideMeetsTheZone)
{
    // On 3 <= x <= 5 neither x < 3 nor x > 5 meets the zone, so it ends empty and evaluate gives
    // 0.
    SymbolicState state = stateWithX(3, 5);
    Counted<Expression> either = new OrExpr(clockExpr(1, 0, 3, true), clockExpr(0, 1, -5, true));
    EXPECT_EQ(either->evaluate(&state), 0);
    EXPECT_TRUE(state.zone.isEmpty());
}

TEST(OrExprOnZones, OneSideMeetingTheZoneDecides)
{
    for (bool leftMeets : {true, false}) {
        SCOPED_TRACE(leftMeets);
        SymbolicState state = stateWithX(0, 4);
        Counted<Expression> low = clockExpr(1, 0, 2, false);     // x <= 2
        Counted<Expression> high = clockExpr(0, 1, -20, false);  // x >= 20
        // Whichever side comes first, x >= 20 misses 0 <= x <= 4 and only the points of x <= 2
        // remain.
        Counted<Expression> either = leftMeets ? new OrExpr(low, high) : new OrExpr(high, low);
        EXPECT_NE(either->evaluate(&state), 0);
        EXPECT_EQ(pointsOf(state.zone, 25), (std::vector<int32_t>{0, 1, 2}));
    }
}

TEST(OrExprOnZones, ZoneSetAsideIsNotChangedByTheLeftSide)
{
    SymbolicState state = stateWithX(0, 10);
    dbm::fed_t before = state.zone;
    Counted<Expression> either = new OrExpr(clockExpr(1, 0, 3, true), clockExpr(0, 1, -5, true));
    either->evaluate(&state);
    // The copy taken before evaluation still holds all eleven points, so narrowing the zone did
    // not reach into it.
    EXPECT_EQ(pointsOf(before, 12), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(OrExprOnConcreteState, TrueWhenEitherConstraintHolds)
{
    Counted<Expression> either = new OrExpr(clockExpr(1, 0, 3, true), clockExpr(0, 1, -5, true));
    // x = 2 meets x < 3, 4 and 5 meet neither side, and 6 meets x > 5.
    for (auto [x, expected] : std::vector<std::pair<int32_t, int32_t>>{{2, 1}, {4, 0}, {5, 0}, {6, 1}}) {
        PointState state({0, x});
        EXPECT_EQ(either->evaluate(&state), expected) << "x = " << x;
    }
}

TEST(OrExprShortCircuit, TrueTrivialLeftSkipsTheRightAndTheZone)
{
    SymbolicState state = stateWithX(0, 10);
    dbm::fed_t before = state.zone;
    Counted<StubExpression> right = new StubExpression(1);
    Counted<Expression> left = new StubExpression(1);
    // A trivial left of 1 decides at once: the right stub is not evaluated and the zone stays as
    // before.
    EXPECT_EQ(OrExpr(left, right).evaluate(&state), 1);
    EXPECT_EQ(right->evaluations, 0);
    EXPECT_TRUE(state.zone.sameAs(before));

    // A clock side with a trivial right: the right is tried first.
    Counted<StubExpression> trivialRight = new StubExpression(7);
    // x >= 50 would empty the zone, yet the trivial right of 7 is evaluated once and gives 1 with
    // the zone unchanged, so the clock side is not applied.
    EXPECT_EQ(OrExpr(clockExpr(0, 1, -50, false), trivialRight).evaluate(&state), 1);
    EXPECT_EQ(trivialRight->evaluations, 1);
    EXPECT_TRUE(state.zone.sameAs(before));
}

TEST(AndExprEvaluation, FalseLeftSkipsTheRight)
{
    PointState state({0, 3});
    Counted<StubExpression> right = new StubExpression(5);
    EXPECT_EQ(AndExpr(constant(0), right).evaluate(&state), 0);
    EXPECT_EQ(right->evaluations, 0);
    // A true left lets the right stub decide, and its 5 comes back as 1.
    EXPECT_EQ(AndExpr(constant(2), right).evaluate(&state), 1);
    // With x = 3, x <= 5 holds but x <= 2 does not, giving 0.
    EXPECT_EQ(AndExpr(clockExpr(1, 0, 5, false), clockExpr(1, 0, 2, false)).evaluate(&state), 0);
}

TEST(LogicFlags, FollowTheOperandsFlags)
{
    struct Row
    {
        const char* name;
        Counted<Expression> expression;
        bool trivial;
        bool convex;
    };
    // Here an And of two clock sides is convex, while an Or is convex only when its left is
    // trivial; either is trivial only with two trivial sides.
    const std::vector<Row> rows = {
        {"and of trivials", new AndExpr(constant(1), constant(0)), true, true},
        {"and of clocks", new AndExpr(clockExpr(1, 0, 1, false), clockExpr(2, 0, 1, false)), false, true},
        {"or of trivials", new OrExpr(constant(1), constant(0)), true, true},
        {"or trivial left", new OrExpr(constant(1), clockExpr(1, 0, 1, false)), false, true},
        {"or trivial right", new OrExpr(clockExpr(1, 0, 1, false), constant(1)), false, false},
        {"or of clocks", new OrExpr(clockExpr(1, 0, 1, false), clockExpr(2, 0, 1, false)), false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.expression->isTrivial(), row.trivial) << row.name;
        EXPECT_EQ(row.expression->isConvex(), row.convex) << row.name;
    }
    Counted<Expression> reads =
        new OrExpr(new StubExpression(0, {1, 2}, {9}), new AndExpr(new StubExpression(0, {3}), constant(1)));
    // Read variables are the union over all operands; the {9} of the first stub appears in neither
    // set.
    EXPECT_EQ(reads->getReadVariables(), (std::set<int>{1, 2, 3}));
    EXPECT_TRUE(reads->getChangedVariables().empty());
}

TEST(LogicNegation, DisjunctionOfClockExprsBecomesOneClockExpr)
{
    Counted<Expression> either = new OrExpr(clockExpr(1, 0, 3, true), clockExpr(0, 1, -5, true));
    // Negating x < 3 or x > 5 merges both into one ClockExpr of x >= 3 and x <= 5, which keeps 3,
    // 4 and 5 of 0..10.
    Counted<Expression> neither = either->negate();
    ASSERT_EQ(typeid(*neither), typeid(ClockExpr));
    EXPECT_EQ(static_cast<const ClockExpr&>(*neither).getTerms().size(), 2u);
    SymbolicState state = stateWithX(0, 10);
    EXPECT_EQ(neither->evaluate(&state), 1);
    EXPECT_EQ(pointsOf(state.zone, 12), (std::vector<int32_t>{3, 4, 5}));
}

TEST(LogicNegation, MixedDisjunctionBecomesAnAndAndConjunctionAnOr)
{
    Counted<Expression> mixed = new OrExpr(clockExpr(1, 0, 3, true), new StubExpression(0));
    // A non-clock operand blocks merging, so the Or turns into an And, and the And into an Or
    // whose right wraps the stub in a NotExpression.
    EXPECT_EQ(typeid(*mixed->negate()), typeid(AndExpr));
    Counted<Expression> both = new AndExpr(clockExpr(1, 0, 3, true), new StubExpression(1));
    Counted<Expression> negated = both->negate();
    ASSERT_EQ(typeid(*negated), typeid(OrExpr));
    EXPECT_EQ(typeid(*static_cast<const OrExpr&>(*negated).getRight()), typeid(NotExpression));
}

TEST(LogicNegation, NegationLeavesTheNegatedChainIntact)
{
    Counted<Expression> a = clockExpr(1, 0, 3, true);
    Counted<Expression> b = clockExpr(2, 0, 1, false);
    Counted<Expression> c = clockExpr(1, 2, 0, false);
    Counted<Expression> chain = new OrExpr(new OrExpr(a, b), c);
    Counted<Expression> negated = chain->negate();
    ASSERT_EQ(typeid(*negated), typeid(ClockExpr));
    EXPECT_EQ(static_cast<const ClockExpr&>(*negated).getTerms().size(), 3u);
    // The merged negation holds three terms while each operand keeps its one, so negation leaves
    // the operands' own terms alone.
    for (const auto& operand : {a, b, c})
        EXPECT_EQ(static_cast<const ClockExpr&>(*operand).getTerms().size(), 1u);
    // Clock 1 is 2 and clock 2 is 5: x < 3 holds, so the chain is true and its negation false.
    PointState inside({0, 2, 5});
    EXPECT_EQ(chain->evaluate(&inside), 1);
    EXPECT_EQ(negated->evaluate(&inside), 0);
}

TEST(LogicVisiting, OperandsBeforeTheNodeLeftBeforeRight)
{
    Counted<Expression> tree = new OrExpr(new AndExpr(constant(1), clockExpr(1, 0, 1, false)),
                                          new NotExpression(new AndExpr(constant(2), constant(3))));
    TraceVisitor visitor;
    // accept visits in post-order: both operands, left first, then the node itself, as for the
    // inner And before the Not.
    tree->accept(visitor);
    EXPECT_EQ(visitor.trace, (std::vector<std::string>{"const 1", "clock", "and", "const 2", "const 3", "and",
                                                       "not", "or"}));
}

// A wide exists: Or(Or(...Or(x <= 0, x <= 1)..., x <= n-1)), evaluated, negated, visited and
// destroyed on a call stack far smaller than one frame per link would need.
TEST(LongDisjunction, TenThousandTermsNeedNoDeepStack)
{
    fixtures::runOnSmallStack(256 * 1024, [] {
        Counted<Expression> chain = clockExpr(1, 0, 0, false);
        // Each new Or takes the chain so far as its left, so the nesting runs 9999 deep on the
        // left.
        for (int k = 1; k < terms; ++k) chain = new OrExpr(chain, clockExpr(1, 0, k, false));

        SymbolicState state = stateWithX(0, 20000);
        // On 0 <= x <= 20000 the union of x <= 0 up to x <= 9999 is x <= 9999.
        EXPECT_EQ(chain->evaluate(&state), 1);
        EXPECT_TRUE(holds(state.zone, {0, terms - 1}));
        EXPECT_FALSE(holds(state.zone, {0, terms}));

        PointState point({0, terms + 5});
        EXPECT_EQ(chain->evaluate(&point), 0);

        CountingVisitor visitor;
        chain->accept(visitor);
        EXPECT_EQ(visitor.clocks, terms);
        EXPECT_EQ(visitor.ors, terms - 1);

        // The negation merges all 10000 terms, x > 0 up to x > 9999, into one ClockExpr, leaving x
        // >= 10000 of the zone.
        Counted<Expression> negation = chain->negate();
        ASSERT_EQ(typeid(*negation), typeid(ClockExpr));
        EXPECT_EQ(static_cast<const ClockExpr&>(*negation).getTerms().size(), size_t{terms});
        SymbolicState rest = stateWithX(0, 20000);
        EXPECT_EQ(negation->evaluate(&rest), 1);
        EXPECT_FALSE(holds(rest.zone, {0, terms - 1}));
        EXPECT_TRUE(holds(rest.zone, {0, terms}));

        // The negation of the merged clock expression is again a chain of 10,000 links.
        Counted<Expression> back = negation->negate();
        // x = 17 meets x <= 17 and every later term, so the doubly negated chain is true.
        PointState inside({0, 17});
        EXPECT_EQ(back->evaluate(&inside), 1);
        // Releasing both chains here makes their destruction happen on the small stack as well.
        chain.reset();
        back.reset();
    });
}

TEST(LongDisjunction, LongConjunctionOfMixedTermsNeedsNoDeepStack)
{
    fixtures::runOnSmallStack(256 * 1024, [] {
        Counted<Expression> chain = new StubExpression(1);
        // Even k add true stubs and odd k add x <= k, so the tightest clock term is x <= 1.
        for (int k = 1; k < terms; ++k)
            chain = new AndExpr(chain, k % 2 == 0 ? Counted<Expression>(new StubExpression(1))
                                                  : clockExpr(1, 0, k, false));
        PointState state({0, 1});
        // With x = 1 every term holds; setting x = 2 below fails x <= 1 and flips both results.
        EXPECT_EQ(chain->evaluate(&state), 1);
        Counted<Expression> negation = chain->negate();
        EXPECT_EQ(negation->evaluate(&state), 0);
        state.clocks[1] = 2;
        EXPECT_EQ(chain->evaluate(&state), 0);
        EXPECT_EQ(negation->evaluate(&state), 1);
    });
}
