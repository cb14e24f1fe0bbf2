// Process preparation: edge indexes, urgent classification, loop-entry marks and backward
// propagation of extrapolation bounds.
#include <vector>

#include <gtest/gtest.h>

#include "model_builder.h"
#include "runtime/channel_table.h"
#include "runtime/location_table.h"
#include "runtime/process.h"
#include "runtime_fixtures.h"

using fixtures::clockExpr;
using fixtures::EdgeSpec;
using fixtures::makeProcess;
using fixtures::StubExpression;

namespace {

class ProcessTest : public ::testing::Test
{
protected:
    ProcessTest()
    {
        ChannelTable::clear();
        // Room for sixteen locations is reserved before any process is built here; the largest
        // process in these fixture tests has five.
        table.reserve(16);
    }
    ~ProcessTest() override { ChannelTable::clear(); }

    // The local numbers of the locations marked as loop entries after preparing.
    std::vector<int> loopEntries(int locationCount, const std::vector<EdgeSpec>& edges)
    {
        // Builds process number 0 from the edge list, prepares it, and collects the local numbers
        // of the marked locations in the order getLocations returns them, so an expectation lists
        // entries in location order.
        Counted<Process> process = makeProcess(table, 0, locationCount, edges);
        process->prepare(fixtures::clocksAmong);
        std::vector<int> marked;
        for (Location* location : process->getLocations())
            if (location->isLoopEntry()) marked.push_back(location->getLocalNumber());
        return marked;
    }

    LocationTable table;
};

}  // namespace

// A process built only from a location count has number -1, priority 0, one null slot per location
// and no edges; outgoingEdges on the last slot answers empty even though prepare never ran.
TEST_F(ProcessTest, NewProcessIsEmpty)
{
    Process process(3, "P");
    EXPECT_EQ(process.getNumber(), -1);
    EXPECT_EQ(process.getPriority(), 0);
    EXPECT_EQ(process.getLocations(), (std::vector<Location*>(3, nullptr)));
    EXPECT_TRUE(process.getEdges().empty());
    EXPECT_TRUE(process.outgoingEdges(2).empty());
}

// With edges 0→1, 1→2, 0→2 and 2→2, the outgoing list of 0 holds edges 0 and 2 in insertion order.
// The incoming list of 2 holds edges 1, 2 and 3, so the self-loop counts as incoming. Location 0
// has no incoming edge, and every edge points back at the owning process after prepare.
TEST_F(ProcessTest, PrepareIndexesEdgesBySourceAndTarget)
{
    Counted<Process> process = makeProcess(table, 4, 3, {{0, 1}, {1, 2}, {0, 2}, {2, 2}});
    process->prepare(fixtures::clocksAmong);
    const auto& edges = process->getEdges();
    EXPECT_EQ(process->outgoingEdges(0), (std::vector<Counted<Edge>>{edges[0], edges[2]}));
    EXPECT_EQ(process->incomingEdges(2), (std::vector<Counted<Edge>>{edges[1], edges[2], edges[3]}));
    EXPECT_TRUE(process->incomingEdges(0).empty());
    for (const auto& edge : edges) EXPECT_EQ(edge->getProcess(), process.get());
}

TEST_F(ProcessTest, LoopEntriesOnACycleASelfLoopAndADiamond)
{
    // In the three-cycle only location 0 is marked, the one the back edge 2→0 returns to. With the
    // self-loop on 1 only 1 is marked. The lone self-loop marks 0, and the acyclic graph with two
    // paths into 1 marks nothing.
    EXPECT_EQ(loopEntries(3, {{0, 1}, {1, 2}, {2, 0}}), std::vector<int>{0});
    EXPECT_EQ(loopEntries(2, {{0, 1}, {1, 1}}), std::vector<int>{1});
    EXPECT_EQ(loopEntries(1, {{0, 0}}), std::vector<int>{0});
    EXPECT_EQ(loopEntries(3, {{0, 1}, {0, 2}, {2, 1}}), std::vector<int>{});
    // Unreachable cycle: never visited, never marked.
    EXPECT_EQ(loopEntries(3, {{1, 2}, {2, 1}}), std::vector<int>{});
}

// A chain of 65535 locations with a back edge from the last to location 1 is prepared on a 256 KiB
// stack. A traversal that recursed once per location would overflow that stack, while the expected
// marks stay the same as in the small cycle cases.
TEST(ProcessLoopEntries, LongPathNeedsNoDeepStack)
{
    constexpr int count = 65535;
    LocationTable table;
    table.reserve(count);
    std::vector<EdgeSpec> path;
    for (int k = 0; k + 1 < count; ++k) path.push_back({k, k + 1});
    // The edge 65534→1 closes the cycle 1..65534, so only location 1 is its entry; location 0 lies
    // before the cycle.
    path.push_back({count - 1, 1});
    Counted<Process> process = makeProcess(table, 0, count, path);
    // The process is built on this thread and only prepare runs on the small stack;
    // runOnSmallStack joins before the expectations read the marks.
    fixtures::runOnSmallStack(256 * 1024, [&] { process->prepare(fixtures::clocksAmong); });
    EXPECT_TRUE(process->getLocations()[1]->isLoopEntry());
    EXPECT_FALSE(process->getLocations()[0]->isLoopEntry());
    EXPECT_FALSE(process->getLocations()[count - 1]->isLoopEntry());
}

// Three channels are registered: urgent binary, urgent broadcast and plain. Each edge is then
// labelled with one of the numbers the expectations check per source location.
TEST_F(ProcessTest, UrgentEdgesAreClassifiedByChannelKind)
{
    ChannelTable::add(true, false, "urgentBinary");
    ChannelTable::add(true, true, "urgentBroadcast");
    ChannelTable::add(false, false, "plain");
    Counted<Process> process = makeProcess(
        table, 0, 5, {{0, 1, {1}}, {1, 0, {-1}}, {2, 0, {2}}, {3, 0, {-2}}, {4, 0, {3}}, {4, 4, {-3, 3}}});
    process->prepare(fixtures::clocksAmong);
    const auto& edges = process->getEdges();
    const auto& at = process->getLocations();

    // On the urgent binary channel, both the {1} edge and the {-1} edge count as urgent. Each
    // source location records the number of its own edge in its urgent channel set.
    EXPECT_EQ(at[0]->getUrgentEdges(), (std::vector<Counted<Edge>>{edges[0]}));
    EXPECT_TRUE(at[0]->getUrgentChannels().contains(1));
    EXPECT_FALSE(at[0]->getUrgentChannels().contains(-1));
    EXPECT_EQ(at[1]->getUrgentEdges(), (std::vector<Counted<Edge>>{edges[1]}));
    EXPECT_TRUE(at[1]->getUrgentChannels().contains(-1));

    // On the urgent broadcast channel only the {2} edge is listed, as a broadcast sender and not
    // as an urgent edge. The {-2} edge lands in neither list.
    EXPECT_EQ(at[2]->getUrgentBroadcastSenders(), (std::vector<Counted<Edge>>{edges[2]}));
    EXPECT_TRUE(at[2]->getUrgentEdges().empty());
    EXPECT_FALSE(at[2]->getUrgentChannels().any());
    EXPECT_TRUE(at[3]->getUrgentBroadcastSenders().empty());
    EXPECT_TRUE(at[3]->getUrgentEdges().empty());

    // Location 4's edges use only the plain channel, so nothing at 4 is urgent, including the
    // self-loop that carries both {-3} and {3}.
    EXPECT_TRUE(at[4]->getUrgentEdges().empty());
    EXPECT_FALSE(at[4]->getUrgentChannels().any());
}

TEST_F(ProcessTest, BoundsFlowBackwardsUntilAnEdgeResetsTheClock)
{
    // A --(x > 5)--> B with invariant y < 3; clocks x = 1, y = 2 (variables 101, 102).
    for (bool resetsY : {false, true}) {
        // SCOPED_TRACE labels any failure with the resetsY value of the loop pass.
        SCOPED_TRACE(resetsY);
        Counted<Process> process = makeProcess(table, 0, 2, {{0, 1}});
        Edge& edge = *process->getEdges()[0];
        // clockExpr(0, 1, -5, true) is 0 - x < -5, that is x > 5. Its strict bound turns into a
        // lower bound of 5 for clock 1 at A, the edge's source.
        edge.setGuard(fixtures::constant(1), clockExpr(0, 1, -5, true), "x > 5");
        // The reset is visible only through the update's changed set {102}; StubExpression
        // evaluates to a fixed value and changes nothing itself.
        if (resetsY) edge.setUpdate(new StubExpression(0, {}, {102}), "y := 0");
        Location* a = process->getLocations()[0];
        Location* b = process->getLocations()[1];
        // clockExpr(2, 0, 3, true) is y - 0 < 3. It sets B's upper bound for clock 2 to 3, which
        // reaches A only when the edge's update leaves variable 102 out.
        b->setInvariant(clockExpr(2, 0, 3, true), "y < 3");
        process->prepare(fixtures::clocksAmong);

        EXPECT_EQ(a->getExtrapolation().getLowerBound(1), 5);
        EXPECT_EQ(b->getExtrapolation().getUpperBound(2), 3);
        EXPECT_EQ(a->getExtrapolation().getUpperBound(2), resetsY ? ExtrapolationInfo::noBound : 3);
    }
}

TEST_F(ProcessTest, BoundsFlowAroundCyclesAndDifferencesAlwaysFlow)
{
    // A -> B -> C -> A; C's invariant x - y <= 4; the edge B -> C resets x (variable 101).
    Counted<Process> process = makeProcess(table, 0, 3, {{0, 1}, {1, 2}, {2, 0}});
    // Edge 1 is B→C. Its changed set {101} stops x's bound from flowing from C back to B.
    process->getEdges()[1]->setUpdate(new StubExpression(0, {}, {101}), "x := 0");
    Location* a = process->getLocations()[0];
    Location* b = process->getLocations()[1];
    Location* c = process->getLocations()[2];
    // clockExpr(1, 2, 4, false) is x - y <= 4, a weak difference constraint. It gives C an upper
    // bound of 4 for clock 1 and the difference constraint {1, 2, weak 4}.
    c->setInvariant(clockExpr(1, 2, 4, false), "x - y <= 4");
    process->prepare(fixtures::clocksAmong);
    // x's bound stops at B (the reset on B -> C); the difference constraint reaches everyone.
    EXPECT_EQ(c->getExtrapolation().getUpperBound(1), 4);
    // B loses x's bound at the reset. A's only successor is B, so A has none either, even though
    // C→A closes the cycle.
    EXPECT_EQ(b->getExtrapolation().getUpperBound(1), ExtrapolationInfo::noBound);
    EXPECT_EQ(a->getExtrapolation().getUpperBound(1), ExtrapolationInfo::noBound);
    // The difference constraint ignores the reset: backward flow carries it to all three locations
    // around the cycle.
    for (Location* location : {a, b, c})
        EXPECT_EQ(location->getExtrapolation().getDifferenceConstraints(),
                  (std::set<dbm::ClockConstraint>{{1, 2, dbm::rawWeak(4)}}));
}

TEST_F(ProcessTest, VisitorSeesLocationsThenEdgesThenTheProcess)
{
    // Records one letter per callback so the test can check the order in which accept walks the
    // model.
    class Trace : public ModelVisitor
    {
    public:
        void visitProcess(Process*) override { order.push_back('P'); }
        void visitLocation(Location*) override { order.push_back('L'); }
        void visitEdge(Edge*) override { order.push_back('E'); }
        std::string order;
    };
    Counted<Process> process = makeProcess(table, 0, 2, {{0, 1}, {1, 0}, {1, 1}});
    Trace trace;
    process->accept(trace);
    // Two locations, then the three edges, then the process last.
    EXPECT_EQ(trace.order, "LLEEEP");
}
