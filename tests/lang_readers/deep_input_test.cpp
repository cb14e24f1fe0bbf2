// Texts that nest expressions or types deeper than the readers accept: refused with an error
// at the text's position, never a stack overflow in the builders, the checker or the release.

#include "model_files.h"

#include "lang/core/expression.h"
#include "lang/core/nesting_limit.h"
#include "lang/core/records.h"
#include "lang/core/system.h"
#include "lang/readers/parse_entry_points.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using VELK::maxNestingDepth;

std::string repeated(const std::string& piece, int times)
{
    std::string text;
    text.reserve(piece.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// The diagnostics of the list that are about nesting.
std::vector<VELK::error_t> nestingErrors(const std::vector<VELK::error_t>& errors)
{
    std::vector<VELK::error_t> found;
    for (const VELK::error_t& error : errors) {
        if (error.message == VELK::deepExpressionMessage() || error.message == VELK::deepTypeMessage()) {
            found.push_back(error);
        }
    }
    return found;
}

// A chain that the parser reads without nesting its own stack; each further level adds one
// node to the depth.
struct ChainCase
{
    const char* name;
    std::function<std::string(int levels)> text;
};

std::string caseName(const testing::TestParamInfo<ChainCase>& info) { return info.param.name; }

class Chains : public testing::TestWithParam<ChainCase>
{
protected:
    VELK::TimedAutomataSystem system;

    void SetUp() override
    {
        ASSERT_TRUE(VELK::parseTextSystem("int v; int a[2];\nprocess P() { state A; init A; }\n"
                                          "system P;",
                                          &system, true));
    }

    VELK::expression_t parse(int levels)
    {
        return VELK::parseExpression(GetParam().text(levels).c_str(), &system, true);
    }
};

TEST_P(Chains, AreReadUpToTheLimitAndRefusedJustAbove)
{
    const int probe = 10;
    const int atLimit = probe + maxNestingDepth - parse(probe).getDepth();

    const VELK::expression_t deepest = parse(atLimit);
    EXPECT_EQ(maxNestingDepth, deepest.getDepth());
    EXPECT_TRUE(nestingErrors(system.getErrors()).empty());

    const VELK::expression_t above = parse(atLimit + 1);
    EXPECT_FALSE(above.empty());
    EXPECT_LE(above.getDepth(), maxNestingDepth);
    EXPECT_EQ(nestingErrors(system.getErrors()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    LeftAssociative, Chains,
    testing::Values(ChainCase{"additions", [](int n) { return "v" + repeated(" + v", n); }},
                    ChainCase{"conjunctions", [](int n) { return "v" + repeated(" && v", n); }},
                    ChainCase{"indexing", [](int n) { return "a" + repeated("[0]", n); }},
                    ChainCase{"post_increments", [](int n) { return "v" + repeated("++", n); }}),
    caseName);

// The initialiser of 35,000 terms (75 KB) overflowed the stack of the type checker.
TEST(DeepModels, LongSumIsRefusedAtItsPosition)
{
    const std::string text =
        "int w = 1" + repeated("+1", 35000) + ";\nprocess P() { state A; init A; }\nsystem P;";
    VELK::TimedAutomataSystem system;
    EXPECT_FALSE(VELK::parseTextSystem(text.c_str(), &system, true));
    const std::vector<VELK::error_t> errors = system.getErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(nestingErrors(errors).size(), errors.size());
    // Each refusal covers the part of the sum read so far, from its first term on.
    EXPECT_EQ(modelfiles::describe(errors[0]),
              VELK::deepExpressionMessage() + " @ " + errors[0].startLine.path + " 1:8");
    EXPECT_GT(errors[0].end - errors[0].start, maxNestingDepth);
}

// typedef t0 t1; typedef t1 t2; ... adds one level per name without nesting the parser.
TEST(DeepModels, TypedefChainIsRefusedJustAboveTheLimit)
{
    const auto model = [](int names) {
        std::string text = "typedef int t0;\n";
        for (int k = 1; k <= names; ++k) {
            text += "typedef t" + std::to_string(k - 1) + " t" + std::to_string(k) + ";\n";
        }
        return text + "t" + std::to_string(names) + " x;\nprocess P() { state A; init A; }\nsystem P;";
    };
    const auto depthOfX = [](const VELK::TimedAutomataSystem& system) {
        return system.getGlobals().variables.back().uid.getType().getDepth();
    };
    VELK::TimedAutomataSystem probe;
    ASSERT_TRUE(VELK::parseTextSystem(model(10).c_str(), &probe, true));
    const int atLimit = 10 + maxNestingDepth - depthOfX(probe);

    VELK::TimedAutomataSystem deepest;
    EXPECT_TRUE(VELK::parseTextSystem(model(atLimit).c_str(), &deepest, true));
    EXPECT_EQ(maxNestingDepth, depthOfX(deepest));

    VELK::TimedAutomataSystem above;
    EXPECT_FALSE(VELK::parseTextSystem(model(atLimit + 1).c_str(), &above, true));
    EXPECT_EQ(modelfiles::messages(nestingErrors(above.getErrors())),
              std::vector<std::string>{VELK::deepTypeMessage()});
}

// Types and expressions nest each other: a range bound quantifies over the previous type, so
// checking the last type walks through all of them although each text is short.
TEST(DeepModels, TypesNestedThroughRangeBoundsAreRefused)
{
    std::string text = "typedef int[0,1] q0;\n";
    for (int k = 1; k <= 5000; ++k) {
        text += "typedef int[0, (exists (i : q" + std::to_string(k - 1) + ") i == 0) ? 1 : 1] q" +
                std::to_string(k) + ";\n";
    }
    text += "q5000 x;\nprocess P() { state A; init A; }\nsystem P;";
    VELK::TimedAutomataSystem system;
    EXPECT_FALSE(VELK::parseTextSystem(text.c_str(), &system, true));
    EXPECT_FALSE(nestingErrors(system.getErrors()).empty());
}

TEST(DeepModels, StructTypedefChainIsRefused)
{
    std::string text = "typedef int s0;\n";
    for (int k = 1; k <= 5000; ++k) {
        text += "typedef struct { s" + std::to_string(k - 1) + " f; } s" + std::to_string(k) + ";\n";
    }
    text += "s5000 x;\nprocess P() { state A; init A; }\nsystem P;";
    VELK::TimedAutomataSystem system;
    EXPECT_FALSE(VELK::parseTextSystem(text.c_str(), &system, true));
    EXPECT_FALSE(nestingErrors(system.getErrors()).empty());
}

}  // namespace
