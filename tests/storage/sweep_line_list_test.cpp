// Tests of the sweep-line lists: layers by progress, the sweep deleting what it passed,
// persistent states behind the sweep line and the restart pass.
#include "storage/sweep_line_list.h"

#include "runtime/exceptions.h"
#include "runtime/variable.h"
#include "storage/progress_expression.h"

#include "list_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
using liststest::federation;
using liststest::Taken;
using liststest::xInterval;
using storage::CSS;

/// A sweep-line list of type List over the progress measure a.
template <typename List>
class SweepFixture : public ::testing::Test
{
protected:
    SweepFixture() : store(model.newStore()), list(new List())
    {
        model.system.addProgressMeasure(nullptr, model.system.findVariable("a"));
        int order = 0;
        pipeline::sendProperty(*list, pipeline::stateOrderKey, &order);
        pipeline::sendProperty(*list, pipeline::systemKey, &model.system);
        pipeline::sendProperty(*list, pipeline::colorStateSetKey, store.get());
        list->connect(&sink);
        list->init();
    }

    bool put(int32_t a, int lo, int hi, int32_t b = 1)
    {
        return liststest::putState(*list, model.state(0, a, b, federation({xInterval(lo, hi)})));
    }
    bool take(bool discard, Taken* out = nullptr)
    {
        return liststest::take(*list, model.system, discard, out);
    }
    int stored() { return list->statistic(1); }

    liststest::Model model;
    Counted<CSS> store;
    liststest::RecordingSink sink;
    std::unique_ptr<List> list;
};

using SweepLineTest = SweepFixture<storage::CSSSweepLinePassedWaitingList>;

TEST_F(SweepLineTest, LayersAreSweptInProgressOrderAndForgottenBehindTheLine)
{
    ASSERT_TRUE(put(2, 0, 1));
    ASSERT_TRUE(put(1, 0, 1));
    ASSERT_TRUE(put(3, 0, 1));
    EXPECT_EQ(list->layerCount(), 4u);  // the first layer at minus infinity and one per value
    EXPECT_EQ(list->size(), 3);

    Taken t{};
    ASSERT_TRUE(take(false, &t));
    EXPECT_EQ(t.a, 1);
    ASSERT_TRUE(take(false, &t));
    EXPECT_EQ(t.a, 2);
    EXPECT_EQ(stored(), 2);  // layer 1 was swept away
    EXPECT_EQ(list->layerCount(), 3u);
    ASSERT_TRUE(take(false, &t));
    EXPECT_EQ(t.a, 3);
    EXPECT_FALSE(take(false));
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(list->layerCount(), 1u);
}

TEST_F(SweepLineTest, RegressGivesAPersistentEntryExploredInTheRestartPass)
{
    ASSERT_TRUE(put(1, 0, 1));
    ASSERT_TRUE(put(3, 0, 1));
    Taken t{};
    ASSERT_TRUE(take(false, &t));
    ASSERT_TRUE(take(false, &t));
    ASSERT_EQ(t.a, 3);          // the sweep is at 3
    ASSERT_TRUE(put(1, 0, 1));  // behind the line: layer 1 is gone, so it is stored again
    ASSERT_TRUE(put(3, 5, 6));

    ASSERT_TRUE(take(false, &t));
    EXPECT_EQ(t.a, 3);
    ASSERT_TRUE(take(false, &t));  // the restart pass
    EXPECT_EQ(t.a, 1);
    EXPECT_FALSE(take(false));
    EXPECT_EQ(stored(), 1);      // the persistent state survives every sweep
    EXPECT_FALSE(put(1, 0, 1));  // and covers its repeats

    // A larger zone replacing it takes over its persistence, though not behind the line now.
    ASSERT_TRUE(put(1, 0, 4));
    ASSERT_TRUE(take(true, &t));
    EXPECT_EQ(t.upper, 4);
    EXPECT_FALSE(take(false));
    EXPECT_EQ(stored(), 1);
}

TEST_F(SweepLineTest, DiscardRemovesTransientStatesAtOnce)
{
    ASSERT_TRUE(put(1, 0, 1));
    ASSERT_TRUE(put(1, 3, 4));
    ASSERT_TRUE(take(true));
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(list->size(), 1);
}

TEST_F(SweepLineTest, OneProgressVectorKeepsOneLayerBesidesTheFirst)
{
    ASSERT_TRUE(put(4, 0, 5));
    EXPECT_FALSE(put(4, 1, 2));
    ASSERT_TRUE(put(4, 0, 9));  // covers the first: removed, yet still queued
    ASSERT_TRUE(put(4, 20, 21));
    EXPECT_EQ(list->layerCount(), 2u);
    EXPECT_EQ(list->size(), 3);
    EXPECT_EQ(stored(), 2);
    int taken = 0;
    while (take(false)) ++taken;
    EXPECT_EQ(taken, 2);
}

TEST_F(SweepLineTest, StatisticsEnumerationAndFinish)
{
    ASSERT_TRUE(put(1, 0, 1));
    EXPECT_EQ(list->statistic(2), 1);
    EXPECT_THROW(list->statistic(3), Bug);
    EXPECT_EQ(list->enumerate(), nullptr);
    EXPECT_EQ(list->storedCount(), 0);
    list->finish();
    EXPECT_EQ(list->layerCount(), 1u);
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(store->size(), 0u);
}

using HullSweepLineTest = SweepFixture<storage::CHSweepLinePassedWaitingList>;

TEST_F(HullSweepLineTest, HullsAreJoinedWithinTheLayer)
{
    ASSERT_TRUE(put(1, 0, 1));
    ASSERT_TRUE(put(1, 3, 4));
    EXPECT_FALSE(put(1, 2, 3));
    EXPECT_EQ(stored(), 1);
    Taken t{};
    ASSERT_TRUE(take(false, &t));
    EXPECT_EQ(t.lower, 0);
    EXPECT_EQ(t.upper, 4);
    EXPECT_FALSE(take(false));
}

TEST(ProgressExpressionTest, FalseGuardGivesMinusInfinity)
{
    liststest::Model model;
    Counted<Expression> measure =
        storage::makeProgressExpression({model.system.findVariable("b"), model.system.findVariable("a")});
    SymbolicState* guarded = model.state(0, 6, 0, federation({xInterval(0, 1)}));
    SymbolicState* open = model.state(0, 6, 1, federation({xInterval(0, 1)}));
    EXPECT_EQ(measure->evaluate(guarded), storage::progressMinusInfinity);
    EXPECT_EQ(measure->evaluate(open), 6);
    guarded->release();
    open->release();

    Variable* a = model.system.findVariable("a");
    EXPECT_EQ(storage::makeProgressExpression({nullptr, a}).get(), a);
}
}
