// The defaults of AbstractBuilder and the printf-style error helper.

#include "lang/readers/abstract_builder.h"
#include "lang/readers/not_supported_exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Implements only the operations without default, recording errors with the current range.
class MinimalBuilder : public VELK::AbstractBuilder
{
public:
    // Each recorded error keeps the message together with the start and end of the base class's
    // position at the moment handleError ran.
    struct Error
    {
        std::string message;
        int start;
        int end;
    };
    // Filled only by handleError; handleWarning discards warnings, so tests here see errors alone.
    std::vector<Error> errors;

    void addPosition(int, int, int, const std::string&) override {}
    void handleError(const std::string& message) override
    {
        errors.push_back({message, position.start, position.end});
    }
    void handleWarning(const std::string&) override {}
};

struct RefusalCase
{
    const char* message;
    std::function<void(VELK::ParserBuilder&)> call;
};

// operator<< gives gtest a readable name for each case in failure output.
std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.message; }

class Refusals : public testing::TestWithParam<RefusalCase>
{};

TEST_P(Refusals, ThrowNotSupportedWithTheOperationsText)
{
    MinimalBuilder builder;
    try {
        // The call must throw; reaching FAIL means the default did not refuse.
        GetParam().call(builder);
        FAIL() << "no exception";
    } catch (const VELK::NotSupportedException& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

using B = VELK::ParserBuilder;

// Each expected text pins one default's exact wording; blockBegin and blockEnd answer with the
// texts for procBegin and procEnd.
INSTANTIATE_TEST_SUITE_P(
    Defaults, Refusals,
    testing::Values(
        RefusalCase{"typeDuplicate is not supported", [](B& b) { b.typeDuplicate(); }},
        RefusalCase{"typeInt is not supported", [](B& b) { b.typeInt(0); }},
        RefusalCase{"structField is not supported", [](B& b) { b.structField("f"); }},
        RefusalCase{"declInitialieserList is not supported", [](B& b) { b.declInitialieserList(1); }},
        RefusalCase{"procEdgeBegin is not supported", [](B& b) { b.procEdgeBegin("a", "b", true); }},
        RefusalCase{"procBegin is not supported", [](B& b) { b.blockBegin(); }},
        RefusalCase{"procEnd is not supported", [](B& b) { b.blockEnd(); }},
        RefusalCase{"breakStatement is not supported", [](B& b) { b.breakStatement(); }},
        RefusalCase{"defaultEnd is not supported", [](B& b) { b.defaultEnd(); }},
        RefusalCase{"exprNar is not supported", [](B& b) { b.exprNar(1); }},
        RefusalCase{"exprExistsEnd is not supported", [](B& b) { b.exprExistsEnd("i"); }},
        RefusalCase{"instantiationEnd is not supported", [](B& b) { b.instantiationEnd("P1", 0, "P", 0); }},
        RefusalCase{"process is not supported", [](B& b) { b.process("P"); }},
        // The last twelve operations use their bare names.
        RefusalCase{"property", [](B& b) { b.property(); }},
        RefusalCase{"paramProperty", [](B& b) { b.paramProperty(1, 84); }},
        RefusalCase{"declParamId", [](B& b) { b.declParamId("p"); }},
        RefusalCase{"beforeUpdate", [](B& b) { b.beforeUpdate(); }},
        RefusalCase{"afterUpdate", [](B& b) { b.afterUpdate(); }},
        RefusalCase{"beginChanPriority", [](B& b) { b.beginChanPriority(); }},
        RefusalCase{"addChanPriority", [](B& b) { b.addChanPriority('<'); }},
        RefusalCase{"defaultChanPriority", [](B& b) { b.defaultChanPriority(); }},
        RefusalCase{"incProcPriority", [](B& b) { b.incProcPriority(); }},
        RefusalCase{"procPriority", [](B& b) { b.procPriority("P"); }},
        RefusalCase{"ssQueryBegin", [](B& b) { b.ssQueryBegin(); }},
        RefusalCase{"ssQueryEnd", [](B& b) { b.ssQueryEnd(); }}));

TEST(AbstractBuilder, AnswersWhatItKnows)
{
    MinimalBuilder builder;
    // isType answers false by default, even for int, and done returns without throwing.
    EXPECT_FALSE(builder.isType("int"));
    EXPECT_FALSE(builder.isType("T"));
    EXPECT_NO_THROW(builder.done());
}

TEST(AbstractBuilder, ErrorsTakeTheRangeLastSet)
{
    MinimalBuilder builder;
    // Before any setPosition the range is (0, -1), so the first error records those values.
    builder.handleErrorf("first");
    builder.setPosition(5, 9);
    // handleErrorf formats like printf, so "second 2" comes from %d with 2 and takes the range
    // 5..9 set just before.
    builder.handleErrorf("second %d", 2);
    ASSERT_EQ(builder.errors.size(), 2u);
    EXPECT_EQ(builder.errors[0].start, 0);
    EXPECT_EQ(builder.errors[0].end, -1);
    EXPECT_EQ(builder.errors[1].message, "second 2");
    EXPECT_EQ(builder.errors[1].start, 5);
    EXPECT_EQ(builder.errors[1].end, 9);
}

TEST(HandleErrorf, KeepsAtMost255Characters)
{
    MinimalBuilder builder;
    const std::string longText(300, 'x');
    // The 300 x's plus the exclamation mark would make 301 characters; the message is cut to 255,
    // so the trailing ! is lost as well.
    builder.handleErrorf("%s!", longText.c_str());
    ASSERT_EQ(builder.errors.size(), 1u);
    EXPECT_EQ(builder.errors[0].message, std::string(255, 'x'));
}

TEST(HandleErrorf, CompleteMessagePassedThroughPercentSIsUnchanged)
{
    MinimalBuilder builder;
    // The text reaches handleError as formatted, so %s and %n inside the argument arrive as plain
    // characters.
    builder.handleErrorf("%s", "100% of %s and %n");
    EXPECT_EQ(builder.errors.at(0).message, "100% of %s and %n");
}

}  // namespace
