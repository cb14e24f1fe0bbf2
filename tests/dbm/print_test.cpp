// Zone printing: exact texts of bounds, constraints, matrices, zones and federations.
#include "dbm/print.h"

#include "dbm/dbm.h"
#include "dbm/fed.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Matrix = std::vector<raw_t>;
const raw_t inf = dbm::rawInfinity;
const char* const red = "\033[1;31m";
const char* const normal = "\033[0;0m";

// Runs a printer against a string stream and returns everything it wrote, so each case compares
// the whole text.
std::string text(const std::function<void(std::ostream&)>& print)
{
    std::ostringstream out;
    print(out);
    return out.str();
}

// Restores the default settings after each test.
class Print : public testing::Test
{
protected:
    // The prefix and bracketed format are global settings, and resetting them keeps one test's
    // settings out of the next.
    void TearDown() override
    {
        dbm::setPrintPrefix(nullptr);
        dbm::setBracketedFormat(0);
    }

    // x1 <= 3 in dimension 2, and the initial zone of dimension 2.
    const Matrix bounded{1, 1, 7, 1};
    // Raw 1 is <=0 on the diagonal and in row 0, which keeps clocks >= 0. Raw 7 at (1, 0) is x1 -
    // x0 <= 3.
    const Matrix init2{1, 1, inf, 1};
};

TEST_F(Print, BoundsAndConstraints)
{
    struct Case
    {
        std::function<void(std::ostream&)> print;
        std::string expected;
    };
    const raw_t bounds[] = {1, inf, -5};
    const int32_t values[] = {3, static_cast<int32_t>(0xc0000001)};
    // Raw 7 is <=3 and raw -4 is <-2, as the printConstraints case expects.
    const dbm::ClockConstraint constraints[] = {{1, 0, 7}, {2, 1, -4}};
    const Case cases[] = {
        {[](std::ostream& o) { dbm::printRawBound(o, 1); }, "<=0"},
        {[](std::ostream& o) { dbm::printRawBound(o, 0); }, "<0"},
        {[](std::ostream& o) { dbm::printRawBound(o, -5); }, "<=-3"},
        {[](std::ostream& o) { dbm::printRawBound(o, 0x7ffffffe); }, "<INF"},
        {[](std::ostream& o) { dbm::printRawBound(o, 0x7fffffff); }, "<=INF"},
        {[](std::ostream& o) { dbm::printRawBound(o, -0x3fffffff * 2 + 1); }, "<=-INF"},
        {[](std::ostream& o) { dbm::printRawBound(o, INT_MIN); }, "<illegal"},
        {[](std::ostream& o) { dbm::printBound(o, 0x3fffffff); }, "INF"},
        {[](std::ostream& o) { dbm::printBound(o, static_cast<int32_t>(0xc0000001)); }, "-INF"},
        {[](std::ostream& o) { dbm::printBound(o, -12); }, "-12"},
        {[&](std::ostream& o) { dbm::printRawBoundArray(o, bounds, 3); }, "[<=0 <INF <=-3]"},
        {[&](std::ostream& o) { dbm::printRawBoundArray(o, bounds, 0); }, "[]"},
        {[&](std::ostream& o) { dbm::printBoundArray(o, values, 2); }, "[3 -INF]"},
        {[](std::ostream& o) {
             dbm::printConstraint(o, {1, 2, 7});
         },
         "x1-x2<=3"},
        {[&](std::ostream& o) { dbm::printConstraints(o, constraints, 2); }, "(1)-(0)<=3 (2)-(1)<-2"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.print), c.expected);
}

TEST_F(Print, MatricesWithAndWithoutPrefix)
{
    // Every entry ends with a tab, and every row ends with a backslash and a newline. A null
    // matrix or dimension 0 prints nothing.
    EXPECT_EQ(text([&](std::ostream& o) { dbm::printMatrix(o, init2.data(), 2); }),
              "<=0\t<=0\t\\\n<INF\t<=0\t\\\n");
    EXPECT_EQ(text([](std::ostream& o) { dbm::printMatrix(o, nullptr, 2); }), "");
    EXPECT_EQ(text([&](std::ostream& o) { dbm::printMatrix(o, init2.data(), 0); }), "");

    // setPrintPrefix returns the prefix now in effect, and after nullptr that prefix reads as
    // empty. The prefix starts each row.
    EXPECT_STREQ(dbm::setPrintPrefix("# "), "# ");
    EXPECT_EQ(text([&](std::ostream& o) { dbm::printMatrix(o, bounded.data(), 2); }),
              "# <=0\t<=0\t\\\n# <=3\t<=0\t\\\n");
    EXPECT_STREQ(dbm::setPrintPrefix(nullptr), "");
    EXPECT_EQ(text([&](std::ostream& o) { dbm::printDBM(o, dbm::dbm_t(bounded.data(), 2)); }),
              "<=0\t<=0\t\\\n<=3\t<=0\t\\\n");
    // dbm_t(3) without setInit prints nothing, like a null matrix.
    EXPECT_EQ(text([](std::ostream& o) { dbm::printDBM(o, dbm::dbm_t(3)); }), "");
}

TEST_F(Print, MatrixList)
{
    struct Node
    {
        dbm::MatrixListNode link;
        raw_t matrix[4];
    };
    // first links to second, whose null link ends the list. The expected text has braces around
    // the matrices and an empty line between them; an empty list prints only the braces.
    Node second{{nullptr}, {1, 1, 7, 1}};
    Node first{{&second.link}, {1, 1, inf, 1}};
    EXPECT_EQ(text([&](std::ostream& o) { dbm::printMatrixList(o, &first.link, 2); }),
              "{\n<=0\t<=0\t\\\n<INF\t<=0\t\\\n\n<=0\t<=0\t\\\n<=3\t<=0\t\\\n}\n");
    EXPECT_EQ(text([](std::ostream& o) { dbm::printMatrixList(o, nullptr, 2); }), "{\n}\n");
}

TEST_F(Print, Federations)
{
    const raw_t unit[] = {1};
    dbm::fed_t two(init2.data(), 2);
    dbm::fed_t other(bounded.data(), 2);
    two.appendEnd(other);
    const std::string rowsInit = "<=0\t<=0\t\\\n<INF\t<=0\t\\\n";
    const std::string rowsBounded = "<=0\t<=0\t\\\n<=3\t<=0\t\\\n";

    struct Case
    {
        dbm::fed_t fed;
        std::string plain;
        std::string bracketed;
    };
    // The plain form writes "DBM" for zero or one matrix and "DBMs" for two, and "{}" with no
    // space when empty. The bracketed form opens with Fed(dim).
    const Case cases[] = {
        {dbm::fed_t(3), "0 DBM 3x3{}", "Fed(3) {}"},
        {dbm::fed_t(unit, 1), "1 DBM 1x1 {\n<=0\n}", "Fed(1) { matrix\\\n<=0 }"},
        {dbm::fed_t(bounded.data(), 2), "1 DBM 2x2 {\n" + rowsBounded + "}",
         "Fed(2) { matrix\\\n" + rowsBounded + "}"},
        {two, "2 DBMs 2x2 {\n" + rowsInit + ",\n" + rowsBounded + "}",
         "Fed(2) {[\n matrix\\\n" + rowsInit + ",matrix\\\n" + rowsBounded + "]}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text([&](std::ostream& o) { dbm::printFederation(o, c.fed); }), c.plain);
        // setBracketedFormat returns the value it is given; both 5 here and 1 below select the
        // bracketed form.
        EXPECT_EQ(dbm::setBracketedFormat(5), 5);
        EXPECT_EQ(text([&](std::ostream& o) { dbm::printFederation(o, c.fed); }), c.bracketed);
        // Resetting inside the loop makes the next case's plain text start from the default
        // format.
        dbm::setBracketedFormat(0);
    }

    // In bracketed form the prefix P follows each line break, including the one before the closing
    // bracket.
    dbm::setPrintPrefix("P");
    dbm::setBracketedFormat(1);
    EXPECT_EQ(text([&](std::ostream& o) { dbm::printFederation(o, two); }),
              "Fed(2) {[\nP "
              "matrix\\\nP<=0\t<=0\t\\\nP<INF\t<=0\t\\\nP,matrix\\\nP<=0\t<=0\t\\\nP<=3\t<=0\t\\\nP]}");
}

TEST_F(Print, DiffAndChecked)
{
    const std::string redInf = std::string(red) + "<INF" + normal;
    const std::string red3 = std::string(red) + "<=3" + normal;
    // printDiff writes the first matrix, then the second, and marks each entry that differs in red
    // in both.
    EXPECT_EQ(text([&](std::ostream& o) { dbm::printDiff(o, init2.data(), bounded.data(), 2); }),
              "DBM diff 2x2:\n<=0\t<=0\n" + redInf + "\t<=0\n\n<=0\t<=0\n" + red3 + "\t<=0\n");
    EXPECT_EQ(text([&](std::ostream& o) { dbm::printDiff(o, init2.data(), init2.data(), 0); }),
              "DBM diff 0x0:\n\n");
    // printChecked diffs a matrix against its closure, so an already closed matrix shows no red.
    EXPECT_EQ(text([&](std::ostream& o) { dbm::printChecked(o, bounded.data(), 2); }),
              "DBM diff 2x2:\n<=0\t<=0\n<=3\t<=0\n\n<=0\t<=0\n<=3\t<=0\n");

    // x1 <= 3 and x2 - x1 <= 1, not closed: the closure tightens x2 to <= 4.
    const Matrix open{1, 1, 1, 7, 1, inf, inf, 3, 1};
    // Closure: x2 - x0 <= (x2 - x1) + (x1 - x0) = 1 + 3 = 4, and x1 - x2 <= (x1 - x0) + (x0 - x2)
    // = 3 + 0 = 3. So both entries that were <INF turn red.
    const std::string redWas = std::string(red) + "<INF" + normal;
    const std::string redNow = std::string(red) + "<=4" + normal;
    EXPECT_EQ(text([&](std::ostream& o) { dbm::printChecked(o, open.data(), 3); }),
              "DBM diff 3x3:\n<=0\t<=0\t<=0\n<=3\t<=0\t" + redWas + "\n" + redWas +
                  "\t<=1\t<=0\n\n"
                  "<=0\t<=0\t<=0\n<=3\t<=0\t" +
                  std::string(red) + "<=3" + normal + "\n" + redNow + "\t<=1\t<=0\n");

    // x1 <= 3 and x1 >= 5.
    const Matrix empty{1, -9, 7, 1};
    // Raw -9 is x0 - x1 <= -5, that is x1 >= 5, which conflicts with x1 <= 3. rfind from position
    // 0 returns 0 only when the text starts with the warning.
    EXPECT_EQ(text([&](std::ostream& o) {
                  dbm::printChecked(o, empty.data(), 2);
              }).rfind(std::string(red) + "Warning: empty DBM!" + normal + " DBM diff 2x2:\n", 0),
              0u);
}

TEST_F(Print, CStreamFormsWriteAndFlush)
{
    // tmpfile gives an unnamed file that is removed on fclose.
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const dbm::ClockConstraint constraint{1, 0, 7};
    // The FILE* forms return the stream they were given.
    EXPECT_EQ(dbm::printRawBound(file, 1), file);
    dbm::printConstraints(file, &constraint, 1);
    dbm::printMatrix(file, bounded.data(), 2);
    // Flushed: the descriptor sees every character.
    char content[64] = {};
    // Rewinding and reading back shows what actually reached the file. At most sizeof content - 1
    // bytes are read, and only n of them are compared.
    ASSERT_EQ(std::fseek(file, 0, SEEK_SET), 0);
    const size_t n = std::fread(content, 1, sizeof content - 1, file);
    EXPECT_EQ(std::string(content, n), "<=0(1)-(0)<=3<=0\t<=0\t\\\n<=3\t<=0\t\\\n");
    std::fclose(file);
}

}  // namespace
