// Models whose evaluation fails through the real server: clock bounds beyond the zone library's
// range in guards, and model functions whose loops never end. Each gets an error, never a wrong
// verdict or a silent server, and the next command is served.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "server_client.h"

namespace {

/// True for the outcomes of a query whose evaluation failed.
bool failed(const std::string& outcome) { return outcome == "E" || outcome.rfind("<error", 0) == 0; }

/// Uploads a model that must be accepted and skips its description.
void uploadAccepted(ServerClient& client, const std::string& xml)
{
    uploadModel(client, xml);
    ASSERT_EQ(client.line(), "ok");
    ASSERT_EQ(client.line(), ".");  // no warnings
    ASSERT_EQ(client.line(), "1");
    skipReplies(client);
}

/// clock_bound_guard.xml with guard (XML-escaped) on its edge A -> B.
std::string guardModel(const std::string& guard)
{
    std::string xml = readModel("clock_bound_guard.xml");
    xml.replace(xml.find("GUARD"), 5, guard);
    return xml;
}

struct ClockBoundCase
{
    std::string name;
    std::string guard;  // XML-escaped
    bool reachable;     // B is reachable; otherwise the bound is out of range and the query fails
};

void PrintTo(const ClockBoundCase& row, std::ostream* out) { *out << row.name; }

class ClockBoundGuard : public ::testing::TestWithParam<ClockBoundCase>
{};

// The discrete guard runs first; its cexpr built the raw bound in 32 bits, so a bound above 2^30
// wrapped negative and disabled the edge: the verdict was F, with no message.
TEST_P(ClockBoundGuard, OutOfRangeBoundIsAnErrorNeverAWrongVerdict)
{
    ServerClient client;
    uploadAccepted(client, guardModel(GetParam().guard));
    const std::string outcome = verdictOf(client, "E<> P.B");
    if (GetParam().reachable) {
        EXPECT_EQ(outcome, "T") << client.transcript();
    } else {
        EXPECT_TRUE(failed(outcome)) << outcome << "\n" << client.transcript();
    }
    EXPECT_EQ(verdictOf(client, "E<> P.A"), "T") << client.transcript();
}

INSTANTIATE_TEST_SUITE_P(
    Server, ClockBoundGuard,
    ::testing::Values(ClockBoundCase{"AtTheLimit", "x &lt;= 268435455", true},
                      ClockBoundCase{"JustBeyondTheLimit", "x &lt;= 268435456", false},
                      ClockBoundCase{"ThreeHundredMillion", "x &lt;= 300000000", false},
                      ClockBoundCase{"TwoToTheThirtyPlusOne", "x &lt;= 1073741825", false},
                      ClockBoundCase{"TwoToTheThirty", "x &lt;= 1073741824", false},
                      ClockBoundCase{"OneAndAHalfBillion", "x &lt;= 1500000000", false},
                      ClockBoundCase{"ShiftedBound", "x - 1 &lt;= 1073741824", false},
                      ClockBoundCase{"LowerBound", "x &gt; 1500000000", false},
                      ClockBoundCase{"BoundFromAVariable", "x &lt;= n", false}),
    [](const ::testing::TestParamInfo<ClockBoundCase>& info) { return info.param.name; });

/// The message of a run whose budget of steps a loop spent.
const std::string loopMessage = "Loop does not end: more than 500000000 steps in one evaluation";

TEST(EndlessLoop, InAConstantInitialiserIsACompileErrorAndTheServerGoesOn)
{
    ServerClient client;
    uploadModel(client, readModel("loop_in_constant.xml"));
    EXPECT_EQ(client.line(), "ok") << client.transcript();
    EXPECT_EQ(client.line(), "error");
    EXPECT_EQ(client.quoted(), "/nta/declaration");
    client.line();  // the position of the loop's condition
    EXPECT_EQ(client.quoted(), loopMessage);
    EXPECT_EQ(client.line(), ".");
    EXPECT_EQ(client.line(), "0");
    uploadAccepted(client, readModel("counter.xml"));
    EXPECT_EQ(verdictOf(client, "E<> W.Done"), "T") << client.transcript();
}

class EndlessLoopInTheSearch : public ::testing::TestWithParam<std::string>
{};

TEST_P(EndlessLoopInTheSearch, EndsTheQueryWithAnErrorAndTheServerGoesOn)
{
    ServerClient client;
    uploadAccepted(client, readModel(GetParam() + ".xml"));
    EXPECT_TRUE(failed(verdictOf(client, "E<> P.B"))) << client.transcript();
    // The initial state satisfies this one without running the looping code.
    EXPECT_EQ(verdictOf(client, "E<> P.A"), "T") << client.transcript();
}

INSTANTIATE_TEST_SUITE_P(Server, EndlessLoopInTheSearch,
                         ::testing::Values("loop_in_update", "loop_in_guard"));

}  // namespace
