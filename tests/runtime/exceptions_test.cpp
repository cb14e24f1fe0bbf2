// Runtime exceptions: messages and source ranges.
#include <boost/format.hpp>
#include <gtest/gtest.h>

#include "runtime/exceptions.h"

TEST(RuntimeExceptions, CompileErrorKeepsMessageAndRange)
{
    // The two numbers come back unchanged from getPosition as the source range.
    CompileError error("Initial value out of range", 10, 20);
    EXPECT_STREQ(error.what(), "Initial value out of range");
    EXPECT_EQ(error.getPosition(), std::make_pair(10, 20));
}

TEST(RuntimeExceptions, CannotEvaluateExpressionKeepsMessageAndRange)
{
    CannotEvaluateExpression error("Division by zero", 3, 7);
    EXPECT_STREQ(error.what(), "Division by zero");
    EXPECT_EQ(error.getPosition(), std::make_pair(3, 7));
}

TEST(RuntimeExceptions, InitialStateUndefinedHasItsFixedMessage)
{
    // The default-constructed exception always carries the same message.
    EXPECT_STREQ(InitialStateUndefinedException().what(), "The initial state is undefined");
}

TEST(RuntimeExceptions, BugFromFormatCarriesTheSubstitutedText)
{
    // Bug accepts a boost::format object with its argument already applied, as well as a plain
    // string.
    Bug bug(boost::format("Operation %1% not supported.") % 527);
    EXPECT_STREQ(bug.what(), "Operation 527 not supported.");
    EXPECT_STREQ(Bug("plain").what(), "plain");
}
