// Test doubles and builders shared by the runtime tests: a point-valuation state, stub
// expressions, clock terms, zones, and a runner with a small call stack.
#ifndef QUORVA_TESTS_RUNTIME_RUNTIME_FIXTURES_H
#define QUORVA_TESTS_RUNTIME_RUNTIME_FIXTURES_H

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <vector>

#include "dbm/fed.h"
#include "runtime/clock_expression.h"
#include "runtime/expression.h"
#include "runtime/public_state.h"

namespace fixtures {

/// A concrete state: integer and meta vectors, one integer value per clock (clock 0 is 0)
/// and a location per process. constrainN tests the valuation and remembers its arguments.
class PointState : public PublicState
{
public:
    PointState(std::vector<int32_t> clocks = {0}, size_t integerCount = 4, size_t metaCount = 4);

    int32_t* getIntegers() override { return integers.data(); }
    int32_t* getMetaVariables() override { return meta.data(); }
    bool constrainN(const dbm::ClockConstraint* constraints, int n) override;
    bool satisfies(int i, int j, raw_t bound) override;
    void resetClock(int clock, int value) override { clocks[static_cast<size_t>(clock)] = value; }
    const Location* getLocation(int process) override { return locations[static_cast<size_t>(process)]; }
    SymbolicState* getSymbolicState() override { return nullptr; }

    std::vector<int32_t> integers;
    std::vector<int32_t> meta;
    std::vector<int32_t> clocks;
    std::vector<const Location*> locations;
    int constrainCalls = 0;
    const dbm::ClockConstraint* lastConstraints = nullptr;
    std::vector<dbm::ClockConstraint> lastConstraintValues;
};

/// A trivial expression with a fixed value and variable sets that counts its evaluations.
class StubExpression : public TrivialExpression
{
public:
    explicit StubExpression(int32_t value, std::set<int> reads = {}, std::set<int> changes = {});
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState*) override;

    int32_t value;
    int evaluations = 0;
};

/// A new Constant.
Counted<Expression> constant(int32_t value);

/// The term x_i - x_j < b (strict) or <= b with Constant clocks and bound; the clock sets are
/// {i} and {j} (empty for the reference clock) and the bound range is b..b.
ClockTerm clockTerm(int i, int j, int32_t b, bool strict);

/// A one-term ClockExpr of clockTerm(i, j, b, strict).
Counted<Expression> clockExpr(int i, int j, int32_t b, bool strict);

/// The zone of dimension dim where every clock is >= 0 and the constraints hold.
dbm::fed_t zoneOf(cindex_t dim, std::initializer_list<dbm::ClockConstraint> constraints);

/// True when the federation holds the integer point.
bool holds(const dbm::fed_t& zone, std::vector<int32_t> point);

/// Runs body on a thread whose call stack has stackBytes, rethrowing what it throws. A test
/// that follows model depth with recursion overflows it.
void runOnSmallStack(size_t stackBytes, const std::function<void()>& body);

}  // namespace fixtures

#endif
