// Tests of the sorting filters: random cycles with a fixed seed, cost order and ties, flushing.
#include "pipeline/sorting_filter.h"

#include "successor_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {
// Each successor is told apart by the value of v in its state.
const char* const oneVariable = "int[0,100] v;\nprocess P() { state a; init a; }\nsystem P;";

int costOfV(const SymbolicState* state) { return state->integers.data[0]; }

class SortingFilterTest : public fixtures::SuccessorFixture
{
public:
    void SetUp() override
    {
        fixtures::SuccessorFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(compile(oneVariable));
        condition = compiler->makeConstant(1);
    }

    // A successor whose state holds v = value and carries a condition.
    Successor successorWith(int value)
    {
        Successor successor;
        successor.state = initialState();
        successor.state->integers.data[0] = value;
        successor.condition = condition;
        return successor;
    }

    // Puts a successor per value into filter, then flushes; the values of v in forwarding order.
    std::vector<int> sorted(SortingFilter& filter, const std::vector<int>& values)
    {
        fixtures::SuccessorRecorder recorder;
        filter.connect(&recorder);
        for (int value : values) {
            Successor successor = successorWith(value);
            EXPECT_TRUE(filter.put(&successor));
        }
        EXPECT_TRUE(recorder.successors.empty()) << "nothing leaves before the flush";
        EXPECT_FALSE(filter.flush(false)) << "flush answers the result it is given";
        std::vector<int> order;
        for (const fixtures::RecordedSuccessor& s : recorder.successors) {
            order.push_back(s.state->integers.data[0]);
            EXPECT_EQ(s.condition, condition);
        }
        return order;
    }

    Counted<Expression> condition;
};

const std::vector<int> five = {0, 1, 2, 3, 4};

// The shuffle is one cycle through all positions: no successor keeps its place (a shuffle
// drawing from 0 to i would leave some in place for some seed), and the same seed gives the
// same order.
TEST_F(SortingFilterTest, RandomOrderIsACycleReproducibleWithTheSeed)
{
    RandomSortingFilter filter;
    for (unsigned seed : {1u, 7u, 12345u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::srand(seed);
        const std::vector<int> first = sorted(filter, five);
        std::srand(seed);
        EXPECT_EQ(sorted(filter, five), first);
        ASSERT_TRUE(std::is_permutation(first.begin(), first.end(), five.begin()));
        for (size_t k = 0; k < first.size(); ++k) EXPECT_NE(first[k], five[k]) << "position " << k;
    }
}

// Two successors always swap; one leaves unchanged without a number being drawn; none leaves
// nothing.
TEST_F(SortingFilterTest, RandomOrderOfSmallBatches)
{
    RandomSortingFilter filter;
    for (unsigned seed : {1u, 2u, 3u, 99u}) {
        std::srand(seed);
        EXPECT_EQ(sorted(filter, {10, 20}), (std::vector<int>{20, 10})) << "seed " << seed;
    }
    std::srand(5);
    const int firstDraw = std::rand();
    std::srand(5);
    EXPECT_EQ(sorted(filter, {10}), std::vector<int>{10});
    EXPECT_TRUE(sorted(filter, {}).empty());
    EXPECT_EQ(std::rand(), firstDraw) << "no number drawn for one successor or none";
}

// Distinct costs leave from the most to the least expensive, whatever the arrival order.
TEST_F(SortingFilterTest, CostOrderForwardsTheCheapestLast)
{
    CostSortingFilter filter;
    pipeline::sendProperty(filter, pipeline::pruningKey, pipeline::CostFunction(costOfV));
    EXPECT_EQ(sorted(filter, {3, 9, 1, 4}), (std::vector<int>{9, 4, 3, 1}));
    EXPECT_TRUE(sorted(filter, {}).empty());
}

// Equal costs are ordered by the numbers drawn at arrival, the largest first; one number is
// drawn per successor, also for a lone one.
TEST_F(SortingFilterTest, CostTiesAreBrokenByTheDrawnNumbers)
{
    int ties = 0;
    auto cost = [](const SymbolicState* state) { return state->integers.data[0] / 10; };
    CostSortingFilter filter;
    pipeline::sendProperty(filter, pipeline::pruningKey, pipeline::CostFunction(cost));
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Costs 1, 1, 1, 0: the three of cost 1 tie.
        const std::vector<int> values = {10, 11, 12, 5};
        std::srand(seed);
        std::vector<std::pair<int, int>> keys;  // (drawn number, value) of the tied ones
        for (int value : {10, 11, 12}) keys.emplace_back(std::rand(), value);
        std::sort(keys.rbegin(), keys.rend());
        std::vector<int> expected;
        for (const auto& key : keys) expected.push_back(key.second);
        expected.push_back(5);
        if (expected != std::vector<int>{12, 11, 10, 5}) ++ties;

        std::srand(seed);
        EXPECT_EQ(sorted(filter, values), expected);
    }
    EXPECT_GT(ties, 0) << "some seed orders the tied successors otherwise than by arrival";

    std::srand(8);
    std::rand();
    const int secondDraw = std::rand();
    std::srand(8);
    EXPECT_EQ(sorted(filter, {42}), std::vector<int>{42});
    EXPECT_EQ(std::rand(), secondDraw);
}

// Without a cost function the put fails clearly and the state goes back to the pool.
TEST_F(SortingFilterTest, CostOrderWithoutCostFunctionFails)
{
    CostSortingFilter filter;
    fixtures::SuccessorRecorder recorder;
    filter.connect(&recorder);
    Successor successor = successorWith(1);
    const size_t pooled = system->pooledStates();
    EXPECT_THROW(filter.put(&successor), Bug);
    EXPECT_EQ(system->pooledStates(), pooled + 1);
    filter.flush(true);
    EXPECT_TRUE(recorder.successors.empty());
}

// As the observer of the expansion of one state, the filter collects what the expansion puts
// and forwards it only when the expansion has returned.
TEST_F(SortingFilterTest, FlushesWhenTheObservedExpansionReturns)
{
    CostSortingFilter filter;
    pipeline::sendProperty(filter, pipeline::pruningKey, pipeline::CostFunction(costOfV));
    fixtures::SuccessorRecorder recorder;
    filter.connect(&recorder);

    // An expansion that puts two successors into the sorting filter and sees none forwarded.
    struct Expansion : pipeline::Sink<SymbolicState>
    {
        SortingFilterTest* test;
        SortingFilter* sorting;
        fixtures::SuccessorRecorder* recorder;
        bool put(SymbolicState* state) override
        {
            for (int value : {1, 2}) {
                Successor successor = test->successorWith(value);
                sorting->put(&successor);
            }
            EXPECT_TRUE(recorder->successors.empty());
            state->release();
            return true;
        }
    } expansion;
    expansion.test = this;
    expansion.sorting = &filter;
    expansion.recorder = &recorder;

    pipeline::ObservableFilter<SymbolicState> observable(&filter);
    observable.connect(&expansion);
    EXPECT_TRUE(observable.put(initialState()));
    ASSERT_EQ(recorder.successors.size(), 2u);
    EXPECT_EQ(recorder.successors[0].state->integers.data[0], 2);
    EXPECT_EQ(recorder.successors[1].state->integers.data[0], 1);
}

// A next stage that throws on its first successor.
class ThrowingSink : public pipeline::Sink<Successor>
{
public:
    bool put(Successor* successor) override
    {
        successor->state->release();
        throw std::runtime_error("stage failed");
    }
};

// When a stage throws during the flush, the states not yet forwarded go back to the pool and
// the next expansion starts with an empty batch.
TEST_F(SortingFilterTest, AFailingStageLeavesNoSuccessorBehind)
{
    RandomSortingFilter filter;
    ThrowingSink failing;
    filter.connect(&failing);
    for (int value : five) {
        Successor successor = successorWith(value);
        filter.put(&successor);
    }
    const size_t pooled = system->pooledStates();
    EXPECT_THROW(filter.flush(true), std::runtime_error);
    EXPECT_EQ(system->pooledStates(), pooled + five.size());
    EXPECT_TRUE(sorted(filter, {}).empty());
}
}  // namespace
