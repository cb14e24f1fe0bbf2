// Models whose typedef structs nest with shared field types: typedef struct { t a; t b; } u
// doubles the number of paths through the type at every level, so each walk over a type must
// visit a shared node once. Forty levels take about a kilobyte of text; without that these
// tests do not finish.

#include "model_files.h"

#include "lang/core/system.h"
#include "lang/readers/parse_entry_points.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const int levels = 40;
const std::string top = "t" + std::to_string(levels);

// typedef int[0,1] t0; typedef struct { t0 a; t0 b; } t1; ... up to the top level.
std::string nestedTypedefs()
{
    std::string text = "typedef int[0,1] t0;\n";
    for (int k = 1; k <= levels; ++k) {
        const std::string below = "t" + std::to_string(k - 1);
        text += "typedef struct { " + below + " a; " + below + " b; } t" + std::to_string(k) + ";\n";
    }
    return text;
}

TEST(NestedTypedefs, ModelUsingTheTopTypeEverywhereIsChecked)
{
    // Declarations, assignment, value and reference parameters, equality, inline if, and the
    // member of a process whose template has a parameter (its type is rebuilt for the process).
    const std::string text = nestedTypedefs() + top + " big, other;\n" + "void copy(" + top +
                             " into, const " + top + "& from) { into = from; }\n" + "bool same(const " + top +
                             "& y) { return y == big && (true ? y : big) == other; }\n" +
                             "process P(const int k) { " + top + " mine; state A; init A;\n" +
                             "  trans A -> A { assign big = other, copy(big, other), mine = big; }; }\n" +
                             "Q = P(1);\nsystem Q;";
    VELK::TimedAutomataSystem system;
    EXPECT_TRUE(VELK::parseTextSystem(text.c_str(), &system, true));
    EXPECT_EQ(modelfiles::messages(system.getErrors()), std::vector<std::string>{});

    const VELK::expression_t member = VELK::parseExpression("Q.mine == big", &system, true);
    EXPECT_EQ(member.toString(), "Q.mine == big");
    EXPECT_EQ(modelfiles::messages(system.getErrors()), std::vector<std::string>{});
}

// The message names the type, whose text has over a trillion characters: it is cut short.
TEST(NestedTypedefs, GuardOfTheTopTypeIsRefusedWithAShortMessage)
{
    const std::string text = nestedTypedefs() + top + " big;\n" +
                             "process P() { state A; init A; trans A -> A { guard big; }; }\n"
                             "system P;";
    VELK::TimedAutomataSystem system;
    EXPECT_FALSE(VELK::parseTextSystem(text.c_str(), &system, true));
    const std::vector<std::string> errors = modelfiles::messages(system.getErrors());
    ASSERT_EQ(errors.size(), 1u);
    const std::string start = "Expression of type (label " + top + ":(struct";
    const std::string end = "... cannot be used as a guard";
    EXPECT_LT(errors[0].size(), 4200u);
    EXPECT_EQ(errors[0].substr(0, start.size()), start);
    ASSERT_GT(errors[0].size(), end.size());
    EXPECT_EQ(errors[0].substr(errors[0].size() - end.size()), end);
}

}  // namespace
