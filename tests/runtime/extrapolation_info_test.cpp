// Extrapolation bounds: what each kind of clock term contributes, merging and comparing.
#include <limits>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "runtime/extrapolation_info.h"
#include "runtime/location_table.h"
#include "runtime/logic_expressions.h"
#include "runtime_fixtures.h"

using fixtures::clockExpr;
using fixtures::clockTerm;
using Bounds = std::map<cindex_t, int32_t>;
using Constraints = std::set<dbm::ClockConstraint>;

namespace {

// Each row describes a clock term by its possible clocks on each side, its bound range and its
// strictness. It also holds the lower bounds, upper bounds and difference constraints expected
// after the term is visited.
struct TermCase
{
    const char* name;
    std::set<int> clocksI;
    std::set<int> clocksJ;
    int32_t boundMin;
    int32_t boundMax;
    bool strict;
    Bounds lower;
    Bounds upper;
    Constraints differences;
};

// Lets googletest print only the row name when reporting a failure.
void PrintTo(const TermCase& c, std::ostream* out) { *out << c.name; }

class VisitClockExprCase : public ::testing::TestWithParam<TermCase>
{};

// L is the cap that out-of-range bounds are cut to in the last two rows.
constexpr int32_t L = maxClockConstant;

// For x < 5, clock 1 gets upper bound 5. For x >= 3, the bound -3 on the j side gives clock 1 a
// lower bound of 3. The difference constraints use raw encoding: rawWeak(2) is 5, and the strict
// -1 row is stored as the reversed weak bound 1, which is 3. The range 0..2 adds rawWeak(0),
// rawWeak(1) and rawWeak(2), which are 1, 3 and 5, together with rawStrict(0), rawStrict(-1) and
// rawStrict(-2), which are 0, -2 and -4, on the reversed pair.
const TermCase termCases[] = {
    {"UpperBoundXLessThan5", {1}, {}, 5, 5, true, {{0, 0}}, {{0, 0}, {1, 5}}, {}},
    {"LowerBoundXAtLeast3", {}, {1}, -3, -3, false, {{0, 0}, {1, 3}}, {{0, 0}}, {}},
    {"SeveralClocksShareAnUpperBound", {1, 2}, {}, 4, 4, false, {{0, 0}}, {{0, 0}, {1, 4}, {2, 4}}, {}},
    {"WeakDifferenceBoundsTheFirstClock",
     {1},
     {2},
     2,
     2,
     false,
     {{0, 0}, {1, 2}},
     {{0, 0}, {1, 2}},
     {{1, 2, 5}}},
    {"StrictNegativeDifferenceBoundsTheSecondClock",
     {1},
     {2},
     -1,
     -1,
     true,
     {{0, 0}, {2, 1}},
     {{0, 0}, {2, 1}},
     {{2, 1, 3}}},
    {"RangeZeroToTwoAddsThreeAndTheirNegations",
     {1},
     {2},
     0,
     2,
     false,
     {{0, 0}, {1, 2}, {2, 0}},
     {{0, 0}, {1, 2}, {2, 0}},
     {{1, 2, 1}, {1, 2, 3}, {1, 2, 5}, {2, 1, 0}, {2, 1, -2}, {2, 1, -4}}},
    {"ReversedRangeAddsNoConstraint", {1}, {2}, 3, 1, false, {{0, 0}, {1, 3}}, {{0, 0}, {1, 3}}, {}},
    {"ReferenceClockOnBothSidesAddsNothing", {}, {}, 3, 3, false, {{0, 0}}, {{0, 0}}, {}},
    {"RangeUpToInt32MaxIsCutAndEnds",
     {1},
     {2},
     std::numeric_limits<int32_t>::max() - 1,
     std::numeric_limits<int32_t>::max(),
     false,
     {{0, 0}, {1, L}},
     {{0, 0}, {1, L}},
     {{1, 2, dbm::rawWeak(L)}}},
    {"LowerBoundFromInt32MinIsCut",
     {},
     {1},
     std::numeric_limits<int32_t>::min(),
     0,
     false,
     {{0, 0}, {1, L}},
     {{0, 0}},
     {}},
};

}  // namespace

TEST_P(VisitClockExprCase, AddsTheTermsBoundsAndConstraints)
{
    const TermCase& c = GetParam();
    // The term's own clocks are 0 and 0. The result is set by the possible clock sets and the
    // bound range written below.
    ClockTerm term = clockTerm(0, 0, 0, c.strict);
    term.possibleClocksI = c.clocksI;
    term.possibleClocksJ = c.clocksJ;
    term.boundMin = c.boundMin;
    term.boundMax = c.boundMax;
    ExtrapolationInfo info;
    Counted<Expression>(new ClockExpr(term))->accept(info);
    EXPECT_EQ(info.getLowerBounds(), c.lower);
    EXPECT_EQ(info.getUpperBounds(), c.upper);
    EXPECT_EQ(info.getDifferenceConstraints(), c.differences);
}

INSTANTIATE_TEST_SUITE_P(Terms, VisitClockExprCase, ::testing::ValuesIn(termCases),
                         [](const ::testing::TestParamInfo<TermCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ExtrapolationInfoBasics, NewObjectsHoldOnlyTheReferenceClock)
{
    ExtrapolationInfo a;
    ExtrapolationInfo b;
    // Two fresh objects compare equal, and each holds only clock 0 at bound 0. A clock with no
    // entry reads back a fixed value rather than failing.
    EXPECT_TRUE(a.compare(b));
    EXPECT_EQ(a.getLowerBounds(), (Bounds{{0, 0}}));
    EXPECT_EQ(a.getUpperBounds(), (Bounds{{0, 0}}));
    EXPECT_FALSE(a.hasDifferenceConstraints());
    EXPECT_EQ(a.getUpperBound(3), static_cast<int32_t>(0xc0000001));
}

TEST(ExtrapolationInfoBasics, AddUpperBoundAnswersWhetherItRaised)
{
    ExtrapolationInfo info;
    // The return value is true only when the bound was raised; an equal or smaller bound returns
    // false. Adding noBound creates no entry.
    EXPECT_TRUE(info.addUpperBound(1, 7));
    EXPECT_FALSE(info.addUpperBound(1, 7));
    EXPECT_FALSE(info.addUpperBound(1, 6));
    EXPECT_TRUE(info.addUpperBound(2, 0x3fffffff));
    EXPECT_EQ(info.getUpperBound(2), 0x3fffffff);
    EXPECT_FALSE(info.addLowerBound(3, ExtrapolationInfo::noBound));
    EXPECT_EQ(info.getLowerBounds().count(3), 0u);
}

TEST(ExtrapolationInfoBasics, MergeRaisesBoundsAndAddsConstraints)
{
    ExtrapolationInfo big;
    big.addUpperBound(1, 9);
    big.addLowerBound(1, 4);
    ExtrapolationInfo small;
    small.addUpperBound(1, 5);
    // Merging smaller bounds changes nothing and returns false.
    EXPECT_FALSE(big.merge(small));
    EXPECT_EQ(big.getUpperBound(1), 9);

    // The term x_1 - x_2 <= 2 gives small the difference constraint raw 5. Merging it into big is
    // a change, so big now differs from the copy taken beforehand.
    clockExpr(1, 2, 2, false)->accept(small);
    ExtrapolationInfo copy = big;
    EXPECT_TRUE(big.merge(small));
    EXPECT_EQ(big.getDifferenceConstraints(), (Constraints{{1, 2, 5}}));
    EXPECT_FALSE(big.compare(copy));
    // A second merge brings nothing new. Merging back into small raises its upper bound for clock
    // 1 from 5 to 9.
    EXPECT_FALSE(big.merge(small));
    EXPECT_TRUE(small.merge(big));
    EXPECT_EQ(small.getUpperBound(1), 9);
}

TEST(ExtrapolationInfoBasics, MergeExceptLeavesExcludedClocksButNotConstraints)
{
    ExtrapolationInfo target;
    // The target collects upper 8 for clock 1, lower 6 for clock 2, and one difference constraint
    // between clocks 2 and 1.
    clockExpr(1, 0, 8, false)->accept(target);   // x <= 8
    clockExpr(0, 2, -6, false)->accept(target);  // y >= 6
    clockExpr(2, 1, 3, true)->accept(target);    // y - x < 3
    ExtrapolationInfo source;
    // Clock 1 is skipped, so it stays without a bound. The other clock bounds and every difference
    // constraint are still copied, which counts as a change.
    EXPECT_TRUE(source.mergeExcept(target, {1}));
    EXPECT_EQ(source.getUpperBound(1), ExtrapolationInfo::noBound);
    EXPECT_EQ(source.getLowerBound(2), 6);
    EXPECT_EQ(source.getUpperBound(2), 3);
    EXPECT_EQ(source.getDifferenceConstraints(), target.getDifferenceConstraints());
    // Repeating the same merge adds nothing, and merging an object into itself adds nothing
    // either.
    EXPECT_FALSE(source.mergeExcept(target, {1}));
    EXPECT_FALSE(source.merge(source));
}

TEST(ExtrapolationInfoBasics, VisitsInvariantsGuardsAndNestedExpressions)
{
    LocationTable table;
    table.reserve(1);
    Location* location = table.add(0, 0, "A", false, false);
    location->setInvariant(clockExpr(1, 0, 4, false), "x <= 4");
    Edge edge;
    // The discrete guard is a constant and adds no bounds. The clock guard is an OrExpr that the
    // visitor descends into on both sides.
    edge.setGuard(fixtures::constant(1), new OrExpr(clockExpr(0, 2, -2, true), clockExpr(3, 0, 9, true)), "");
    ExtrapolationInfo info;
    location->accept(info);
    edge.accept(info);
    // Clock 1 gets 4 from the invariant and clock 3 gets 9 from z < 9. From y > 2, clock 2 gets
    // only a lower bound of 2.
    EXPECT_EQ(info.getUpperBounds(), (Bounds{{0, 0}, {1, 4}, {3, 9}}));
    EXPECT_EQ(info.getLowerBounds(), (Bounds{{0, 0}, {2, 2}}));
}
