// Precondition checks of the zone and federation entry points: where checks are on (debug and
// sanitizer builds) each broken precondition ends the process naming the failed condition.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbm/dbm.h"
#include "dbm/fed_internal.h"

namespace {

using dbm::ClockConstraint;
using dbm::dbm_t;
using dbm::fed_t;

// The initial zone of dimension dim.
dbm_t initial(cindex_t dim)
{
    // setInit fills the handle with the initial zone; the table uses a bare dbm_t(dim) as the
    // empty handle.
    dbm_t z(dim);
    z.setInit();
    return z;
}

// One broken precondition: a readable name and the call that breaks it.
struct Violation
{
    std::string name;
    std::function<void()> call;
};

// Names the case in failure messages.
void PrintTo(const Violation& v, std::ostream* out) { *out << v.name; }

// Built once, on the first call. Each lambda builds its own arguments, so a death test runs the
// whole call in the child process.
const std::vector<Violation>& violations()
{
    static const std::vector<Violation> table = {
        // Zone handles.
        {"ZoneMatrixOfEmptyHandle", [] { dbm_t(3).getMatrix(); }},
        {"ZoneEntryBeyondDimension", [] { initial(3)(3, 0); }},
        {"ZoneOperationOnEmptyHandle", [] { dbm_t(3).up(); }},
        {"ZoneConstrainOnEmptyHandle", [] { dbm_t(3).constrain(1, 0, dbm::rawWeak(1)); }},
        {"ZoneConstrainBeyondDimension", [] { initial(3).constrain(3, 0, dbm::rawWeak(1)); }},
        {"ZoneFreeReferenceClock", [] { initial(3).freeClock(0); }},
        {"ZoneConstraintListBeyondDimension",
         [] {
             // The second constraint names clock 5 in a zone with three clocks.
             const ClockConstraint c[] = {{1, 0, dbm::rawWeak(1)}, {0, 5, dbm::rawWeak(-1)}};
             initial(3).constrainN(c, 2);
         }},
        {"ZoneIntersectOtherDimension", [] { initial(3).intersect(initial(4)); }},
        {"ZoneMinusOtherDimension", [] { initial(3).minus(initial(4)); }},
        {"ZoneIntersectsRawOfOtherDimension",
         [] {
             dbm_t other = initial(4);
             // The matrix is 4x4 and the call says so, but the zone has dimension 3.
             initial(3).intersectsRaw(other.getMatrix(), 4);
         }},
        {"ZoneRemapFromMissingClock",
         [] {
             // Entry 7 names no clock of the three-clock zone.
             const int32_t table[] = {0, 1, 7};
             initial(3).remapClocks(table, 3);
         }},
        {"ZoneResizeFromOtherClockSet",
         [] {
             const uint32_t oldClocks = 0xf, newClocks = 0x7;
             cindex_t table[32];
             initial(3).resizeClocks(&oldClocks, &newClocks, 1, table);
         }},
        // Federations.
        {"FedConstrainBeyondDimension", [] { fed_t(initial(3)).constrain(0, 3, dbm::rawWeak(0)); }},
        {"FedSubtractOtherDimension", [] { fed_t(initial(3)).subtract(fed_t(initial(4))); }},
        {"FedUnionOtherDimension", [] { fed_t(initial(3)).unionWith(fed_t(initial(4))); }},
        {"FedAppendOtherDimension",
         [] {
             fed_t other(initial(4));
             // fed_t(3) is an empty federation of dimension 3, so only the dimensions conflict.
             fed_t(3).appendEnd(other);
         }},
        {"FedContainsPointOfOtherDimension",
         [] {
             const int32_t point[] = {0, 1};
             // Two coordinates are given for a federation of dimension 3.
             fed_t(initial(3)).containsInt(point, 2);
         }},
        {"FedMaxBoundsWithReferenceBound",
         [] {
             // max[0], the entry for the reference clock, is not 0 here.
             const int32_t max[] = {1, 5, 5};
             fed_t(initial(3)).extrapolateMaxBounds(max);
         }},
        {"FedSplitOnConstraintBeyondDimension",
         [] {
             // Clock 3 lies beyond dimension 3, while max itself is well formed with 0 for the
             // reference clock.
             const ClockConstraint c[] = {{1, 3, dbm::rawWeak(0)}};
             const int32_t max[] = {0, 5, 5};
             fed_t(initial(3)).splitExtrapolate(c, c + 1, max);
         }},
        {"FedPrependNodeOfOtherDimension",
         [] {
             // The node holds a 4x4 zone, but the federation has dimension 3.
             dbm::FedNode* node = dbm::FedNode::create(nullptr);
             node->dbm = initial(4);
             fed_t(3).prependNode(node);
         }},
        // Raw matrices.
        {"RawMaxBoundsWithReferenceBound",
         [] {
             dbm_t z = initial(2);
             // Same violation as the federation case, on a raw matrix: max[0] is -1.
             const int32_t max[] = {-1, 5};
             dbm_extrapolateMaxBounds(z.getMutableMatrix(), 2, max);
         }},
    };
    return table;
}

class PreconditionDeathTest : public ::testing::TestWithParam<Violation>
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp covers every row of the table at once.
        if (!dbm::checksEnabled) GTEST_SKIP() << "precondition checks are compiled out of this build";
    }
};

TEST_P(PreconditionDeathTest, EndsTheProcessNamingTheCondition)
{
    // Only the prefix is matched, so the condition named after it can change wording without
    // breaking the test.
    EXPECT_DEATH(GetParam().call(), "zone library precondition failed: ");
}

// Each violation's name becomes the test name, so names must stay unique and made of letters,
// digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(ZoneLibrary, PreconditionDeathTest, ::testing::ValuesIn(violations()),
                         [](const ::testing::TestParamInfo<Violation>& info) { return info.param.name; });

// fed_t(0) is the empty federation of dimension 0: the body-taking constructor is internal and
// does not compete with the dimension for a literal 0.
TEST(FedConstruction, ZeroIsADimension)
{
    fed_t f(0);
    EXPECT_EQ(f.getDimension(), 0u);
    EXPECT_TRUE(f.isEmpty());
}

}  // namespace
