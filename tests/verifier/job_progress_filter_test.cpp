// Tests of the progress filter and of the job interface it reports to.
#include "verifier/job_progress_filter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "verifier_test_support.h"

namespace {
using verifiertest::AnsweringSink;
using verifiertest::SmallSystem;
using verifiertest::TestJob;

class JobProgressFilterTest : public ::testing::Test
{
protected:
    // The sink is connected before the job is sent, so every put below has a stage to pass the
    // state on to.
    void SetUp() override
    {
        filter.connect(&sink);
        // The cast gives the property the AbstractJob pointer type, the same one the test without
        // a job sends as null.
        pipeline::sendProperty(filter, pipeline::jobKey, static_cast<AbstractJob*>(job.get()));
    }

    SmallSystem model;
    Counted<TestJob> job{new TestJob()};
    AnsweringSink<SymbolicState> sink;
    JobProgressFilter filter;
};

TEST_F(JobProgressFilterTest, TicksOncePerStateAndAnswersWhatTheNextAnswers)
{
    EXPECT_TRUE(filter.put(model.state()));
    sink.answer = false;
    EXPECT_FALSE(filter.put(model.state()));
    // Each put ticks the job once, including the one the sink refused, so two puts give two ticks.
    EXPECT_EQ(job->ticks, 2) << "a refused state is ticked too";
    EXPECT_EQ(sink.seen.size(), 2u);
}

TEST_F(JobProgressFilterTest, OtherKeysAreIgnored)
{
    int bound = 3;
    // A property under another key leaves the job in place: one put still gives exactly one tick.
    pipeline::sendProperty(filter, pipeline::minCostKey, &bound);
    filter.put(model.state());
    EXPECT_EQ(job->ticks, 1);
}

TEST_F(JobProgressFilterTest, AFailingTickGivesTheStateBack)
{
    job->failOnTick = true;
    SymbolicState* state = model.state();
    // The pool starts empty, so one pooled state after the throw shows the filter released the
    // state when the tick failed.
    ASSERT_EQ(model.pooled(), 0u);
    EXPECT_THROW(filter.put(state), std::runtime_error);
    EXPECT_EQ(model.pooled(), 1u);
    EXPECT_TRUE(sink.seen.empty());
}

TEST_F(JobProgressFilterTest, WithoutAJobStatesPassUnticked)
{
    // A null job replaces the one from SetUp: states still reach the sink, but nothing ticks.
    pipeline::sendProperty(filter, pipeline::jobKey, static_cast<AbstractJob*>(nullptr));
    EXPECT_TRUE(filter.put(model.state()));
    EXPECT_EQ(job->ticks, 0);
    EXPECT_EQ(sink.seen.size(), 1u);
}

TEST(JobProgressFilterFactory, MakesAFilterOfSymbolicStates)
{
    pipeline::Connectable* made = makeProgressFilter(nullptr, "progress-filter");
    using StateFilter = pipeline::Filter<SymbolicState, SymbolicState>;
    EXPECT_NE(dynamic_cast<StateFilter*>(made), nullptr);
    // The caller owns the made filter and deletes it.
    delete made;
}

TEST(AbstractJob, HasNoQueryUnlessItOverridesTheQuestion)
{
    Counted<TestJob> job(new TestJob());
    EXPECT_EQ(job->getQuery(), nullptr);
}

}  // namespace
