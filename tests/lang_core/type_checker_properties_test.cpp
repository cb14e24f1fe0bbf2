/*
 * Checks which query formulas the type checker accepts as properties. Each parameterised case
 * builds an expression over fixed globals and runs visitProperty on it. It then compares the exact
 * error list, each entry the message, @ and the printed expression, and requires that no warnings
 * were given. Queries owns the CheckerModel whose builder declares the globals and whose helpers
 * make the nodes, so a case must build from the same Queries instance the checker reads. A last
 * test looks at the types that visitProperty writes onto the query and its operand.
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
// Each test makes a fresh Queries, so the globals and the collected diagnostics never carry over
// from one case to the next.
struct Queries
{
    CheckerModel m;
    symbol_t i, b, x, y, c;

    Queries()
    {
        i = m.builder.global(intType(), "i");
        b = m.builder.global(boolType(), "b");
        x = m.builder.global(clockType(), "x");
        y = m.builder.global(clockType(), "y");
        c = m.builder.global(chanType(), "c");
    }

    // The readers build an until form as (path or the constant 1, left, right).
    expression_t until(int kind, const expression_t& left, const expression_t& right)
    {
        return m.ternary(kind, m.num(1), left, right);
    }

    expression_t positive() { return m.binary(K::GT, m.id(i), m.num(0)); }
    expression_t path(int kind, const expression_t& operand) { return m.unary(kind, operand); }
};

struct PropertyCase
{
    const char* name;
    std::function<expression_t(Queries&)> make;
    std::vector<std::string> errors;
};

// PrintTo lets gtest show the case name in failure output instead of a byte dump of the struct.
void PrintTo(const PropertyCase& c, std::ostream* os) { *os << c.name; }

class Properties : public testing::TestWithParam<PropertyCase>
{};

TEST_P(Properties, AreStateFormulasUnderOnePathQuantifier)
{
    Queries q;
    // The checker works on the model's system; the same model's errors() and warnings() are read
    // afterwards.
    TypeChecker checker(&q.m.system);
    checker.visitProperty(GetParam().make(q));
    EXPECT_EQ(GetParam().errors, q.m.errors());
    EXPECT_TRUE(q.m.warnings().empty());
}

using Q = Queries&;
// Expected errors are listed in report order. A bare assignment yields the side-effect error
// before the invalid-formula error. Leads-to with a quantifier on both sides yields one nesting
// error per side, left side first.
const PropertyCase properties[] = {
    {"invariance of a comparison", [](Q q) { return q.path(K::AG, q.positive()); }, {}},
    {"reachability of a clock bound",
     [](Q q) { return q.path(K::EF, q.m.binary(K::GT, q.m.id(q.x), q.m.num(3))); },
     {}},
    {"reachability of deadlock",
     [](Q q) { return q.path(K::EF, expression_t::createDeadlock(source_range_t(99, 99))); },
     {}},
    {"comparison alone", [](Q q) { return q.positive(); }, {"Property must be a valid formula @ i > 0"}},
    {"reachability of an invariance",
     [](Q q) { return q.path(K::EF, q.path(K::AG, q.positive())); },
     {"Nesting of path quantifiers is not allowed @ A[] i > 0"}},
    {"leads to a reachability",
     [](Q q) { return q.m.binary(K::LEADSTO, q.path(K::AF, q.m.id(q.b)), q.path(K::EF, q.m.id(q.b))); },
     {"Nesting of path quantifiers is not allowed @ A<> b",
      "Nesting of path quantifiers is not allowed @ E<> b"}},
    {"leads to with a nested right side",
     [](Q q) { return q.m.binary(K::LEADSTO, q.m.id(q.b), q.path(K::EF, q.m.id(q.b))); },
     {"Nesting of path quantifiers is not allowed @ E<> b"}},
    {"reachability with an assignment",
     [](Q q) { return q.path(K::EF, q.m.binary(K::ASSIGN, q.m.id(q.i), q.m.num(1))); },
     {"Property must be side-effect free @ E<> i = 1"}},
    {"assignment alone",
     [](Q q) { return q.m.binary(K::ASSIGN, q.m.id(q.i), q.m.num(1)); },
     {"Property must be side-effect free @ i = 1", "Property must be a valid formula @ i = 1"}},
    {"control over a path formula", [](Q q) { return q.path(K::CONTROL, q.path(K::AG, q.positive())); }, {}},
    {"until between two state formulas",
     [](Q q) { return q.until(K::UNTIL, q.m.id(q.b), q.positive()); },
     {}},
    {"until towards a channel",
     [](Q q) { return q.until(K::UNTIL, q.m.id(q.b), q.m.id(q.c)); },
     {"Type error @ A[1 U b] "}},
    {"weak until towards a channel",
     [](Q q) { return q.until(K::WEAK_UNTIL, q.m.id(q.b), q.m.id(q.c)); },
     {"Type error @ A[1 W b] "}},
    {"ill-typed operand",
     [](Q q) { return q.path(K::EF, q.m.binary(K::PLUS, q.m.id(q.x), q.m.id(q.y))); },
     {"Type error @ x + y"}},
};
// ValuesIn runs one test per array entry, fourteen here, under the instantiation prefix Queries.
INSTANTIATE_TEST_SUITE_P(Queries, Properties, testing::ValuesIn(properties));

TEST(Properties, TypeTheQuery)
{
    Queries q;
    TypeChecker checker(&q.m.system);
    const expression_t property = q.path(K::AG, q.positive());
    checker.visitProperty(property);
    // After a clean check the query node carries the formula type and its comparison operand the
    // bool type, as their printed forms show.
    EXPECT_EQ("(formula)", property.getType().toString());
    EXPECT_EQ("(bool)", property.get(0).getType().toString());
}
}  // namespace
