/*
 * Tests PositionTable, which maps character positions to line records added in nondecreasing
 * order, and the text of error_t. find returns the last record whose position is at most the one
 * asked for, or the first record for earlier positions, optionally searching only an index
 * interval. Bad intervals, empty tables and decreasing adds throw std::logic_error. Error text
 * takes line and path from the records and counts columns from each end's own record.
 */
#include "lang/core/position.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

using VELK::position_t;
using VELK::PositionTable;

namespace {
// Three records with fields position, offset, line and path, as dump prints them; positions 1, 10
// and 20 are the line starts the lookup cases probe.
PositionTable tableAt1_10_20()
{
    PositionTable table;
    table.add(1, 0, 1, "a");
    table.add(10, 9, 2, "a");
    table.add(20, 0, 1, "b");
    return table;
}

struct LookupCase
{
    uint32_t position;
    // The position field of the record find should return.
    uint32_t found;
};

class PositionLookup : public testing::TestWithParam<LookupCase>
{};

TEST_P(PositionLookup, FindsTheRecordOfTheLineHoldingThePosition)
{
    const PositionTable table = tableAt1_10_20();
    EXPECT_EQ(table.find(GetParam().position).position, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, PositionLookup,
                         testing::Values(LookupCase{0, 1},  // before the first record
                                         LookupCase{1, 1},  // on the first record
                                         LookupCase{9, 1}, LookupCase{10, 10}, LookupCase{15, 10},
                                         LookupCase{20, 20},             // on the last record
                                         LookupCase{4294967295u, 20}));  // "no end" sorts last

TEST(PositionTable, EqualPositionsAreKeptAndTheLaterOneIsFound)
{
    PositionTable table;
    table.add(5, 0, 1, "first");
    table.add(5, 0, 1, "second");
    table.add(5, 0, 1, "third");
    ASSERT_EQ(table.size(), 3u);
    // Of three equal positions the last one wins; position 4 falls before all of them and gets the
    // first.
    EXPECT_EQ(table.find(5).path, "third");
    EXPECT_EQ(table.find(4).path, "first");
    // Interval [0, 2) holds only the first two records, so the last of those, second, is found.
    EXPECT_EQ(table.find(5, 0, 2).path, "second");
}

TEST(PositionTable, IntervalSearchStaysInsideTheInterval)
{
    const PositionTable table = tableAt1_10_20();
    // 25 lies past position 10, the last record inside [0, 2); position 0 lies before index 1, the
    // first record of [1, 3).
    EXPECT_EQ(table.find(25, 0, 2).position, 10u);
    EXPECT_EQ(table.find(0, 1, 3).position, 10u);
    // An empty interval and one ending past size 3 are both refused.
    EXPECT_THROW(table.find(5, 2, 2), std::logic_error);
    EXPECT_THROW(table.find(5, 0, 4), std::logic_error);
}

TEST(PositionTable, DecreasingPositionIsRefusedAndLeavesTheTableAlone)
{
    PositionTable table;
    table.add(6, 0, 1, "");
    try {
        table.add(5, 0, 2, "");
        FAIL() << "expected std::logic_error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Positions must be monotonically increasing");
    }
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.find(100).line, 1);
}

TEST(PositionTable, LookupInEmptyTableFails)
{
    const PositionTable table;
    try {
        table.find(0);
        FAIL() << "expected std::logic_error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "No positions have been added");
    }
}

TEST(PositionTable, DumpWritesOneLinePerRecord)
{
    testing::internal::CaptureStdout();
    PositionTable().dump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    testing::internal::CaptureStdout();
    PositionTable table;
    table.add(1, 0, 1, "/nta/declaration");
    table.add(12, 11, 2, "");
    table.dump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1 0 1 /nta/declaration\n12 11 2 \n");
}

std::string text(const VELK::error_t& error)
{
    std::ostringstream out;
    out << error;
    return out.str();
}

TEST(ErrorText, ColumnsAreCountedFromTheRecordOfEachEnd)
{
    const position_t line2{10, 9, 2, ""};
    const position_t line3{30, 29, 3, ""};
    EXPECT_EQ(text(VELK::error_t{line2, line2, 13, 17, "m"}), "m at line 2 column 3 to line 2 column 7");
    EXPECT_EQ(text(VELK::error_t{line2, line3, 10, 30, "m"}), "m at line 2 column 0 to line 3 column 0");
}

TEST(ErrorText, PathOfTheStartRecordIsNamed)
{
    const position_t start{10, 9, 2, "p"};
    const position_t end{10, 9, 2, "q"};
    // Only the start record's path p is named; the end record's q does not appear.
    EXPECT_EQ(text(VELK::error_t{start, end, 13, 17, "m"}), "m in p at line 2 column 3 to line 2 column 7");
}
}  // namespace
