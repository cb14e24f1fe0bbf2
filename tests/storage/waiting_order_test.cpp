// Tests of the waiting orders: queue, stack and priority, against a small model of each.
#include "storage/waiting_order.h"

#include "runtime/exceptions.h"
#include "runtime/symbolic_state.h"

#include "support/allocation_failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {
using Order = storage::StateOrder<std::string>;

// A state whose priority is its first integer.
struct KeyedState
{
    // The priority function used by these tests reads integers.data[0], so the key goes there and
    // one integer is enough.
    explicit KeyedState(int key) : state(1, 1, 1, 0) { state.integers.data[0] = key; }
    SymbolicState state;
};

// Priority function for PriorityOrder: a smaller result comes out earlier, as the model test below
// checks.
int firstInteger(const SymbolicState* state) { return state->integers.data[0]; }

Order* makeQueue() { return new storage::QueueOrder<std::string>(); }

Order* makeStack() { return new storage::StackOrder<std::string>(); }

Order* makePriority()
{
    auto* order = new storage::PriorityOrder<std::string>();
    // Without this property a PriorityOrder refuses every put with Bug (see
    // WithoutAPriorityFunctionPutIsABug).
    pipeline::sendProperty(*order, pipeline::priorityFunctionKey, &firstInteger);
    return order;
}

void put(Order& order, int key, const std::string& item)
{
    // keyed lives only for this call; what later comes back from get is the item, not the state.
    KeyedState keyed(key);
    order.put(&keyed.state, item);
}

std::vector<std::string> drain(Order& order)
{
    std::vector<std::string> items;
    std::string item;
    while (order.get(&item)) items.push_back(item);
    return items;
}

// Keys 5, 3, 5, 1 with the items "5a", "3", "5b", "1", in that order.
void putSample(Order& order)
{
    put(order, 5, "5a");
    put(order, 3, "3");
    put(order, 5, "5b");
    put(order, 1, "1");
}

struct KindCase
{
    const char* name;
    Order* (*make)();
    // Queue gives the put order, stack the reverse; priority gives key 1, then 3, then the two 5s
    // with "5b" (put later) before "5a".
    std::vector<std::string> sampleOut;  // what putSample gives back
};

class WaitingOrderKind : public ::testing::TestWithParam<KindCase>
{};

TEST_P(WaitingOrderKind, HandsTheSampleOutInItsOrder)
{
    std::unique_ptr<Order> order(GetParam().make());
    putSample(*order);
    EXPECT_EQ(order->size(), 4);
    EXPECT_EQ(drain(*order), GetParam().sampleOut);
    EXPECT_EQ(order->size(), 0);
}

TEST_P(WaitingOrderKind, GetOnAnEmptyOrderLeavesOutAlone)
{
    std::unique_ptr<Order> order(GetParam().make());
    std::string out = "untouched";
    // A failing get must report false and leave its out argument as it was.
    EXPECT_FALSE(order->get(&out));
    EXPECT_EQ(out, "untouched");
    put(*order, 2, "x");
    ASSERT_TRUE(order->get(&out));
    // A second get after the only item is gone fails, and out keeps the "x" of the last success.
    EXPECT_FALSE(order->get(&out));
    EXPECT_EQ(out, "x");
}

TEST_P(WaitingOrderKind, ANewEmptyOrderBehavesLikeItsPrototype)
{
    std::unique_ptr<Order> prototype(GetParam().make());
    put(*prototype, 9, "left in the prototype");
    // newEmpty yields an empty order of the prototype's kind; the prototype keeps its own item, as
    // the final size check shows.
    std::unique_ptr<Order> order(prototype->newEmpty());
    EXPECT_EQ(order->size(), 0);
    putSample(*order);
    EXPECT_EQ(drain(*order), GetParam().sampleOut);
    EXPECT_EQ(prototype->size(), 1);
}

TEST_P(WaitingOrderKind, AFailedPutLeavesTheOrderAsItWas)
{
    // allowed is how many allocations may succeed before one fails; it rises until the put
    // completes with no failure, checking every earlier failure point on the way.
    for (long allowed = 0;; ++allowed) {
        std::unique_ptr<Order> order(GetParam().make());
        put(*order, 5, "a");
        put(*order, 3, "b");
        // Key 4 differs from the queued 5 and 3, so the priority order has to add room for a new
        // priority.
        KeyedState keyed(4);  // a priority not yet queued: a new bucket
        {
            testSupport::FailingAllocation failing(allowed);
            try {
                order->put(&keyed.state, "c");
            } catch (const std::bad_alloc&) {}
        }
        // failed() says whether the limit was reached inside the scope; if not, the put went
        // through and the order holds three items.
        if (!testSupport::FailingAllocation::failed()) {
            EXPECT_EQ(order->size(), 3);
            break;
        }
        EXPECT_EQ(order->size(), 2) << "failing allocation " << allowed;
        std::vector<std::string> rest = drain(*order);
        // Sorted because each kind hands a and b out in its own order.
        std::sort(rest.begin(), rest.end());
        EXPECT_EQ(rest, (std::vector<std::string>{"a", "b"})) << "failing allocation " << allowed;
        ASSERT_LT(allowed, 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Storage, WaitingOrderKind,
                         ::testing::Values(KindCase{"Queue", makeQueue, {"5a", "3", "5b", "1"}},
                                           KindCase{"Stack", makeStack, {"1", "5b", "3", "5a"}},
                                           KindCase{"Priority", makePriority, {"1", "3", "5b", "5a"}}),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                             return std::string(info.param.name);
                         });

// Interleaved puts and gets against a model: the smallest priority first, within one priority
// the item put last first. Priorities include the extremes and repeat often.
TEST(PriorityOrder, FollowsTheModelThroughInterleavedPutsAndGets)
{
    std::unique_ptr<Order> order(makePriority());
    std::vector<std::pair<int, int>> model;  // (priority, sequence number) of queued items
    std::mt19937 random(7);
    // 2 appears twice so that equal priorities are drawn more often.
    const int priorities[] = {0x3fffffff, -3, 0, 1, 2, 2, 5, static_cast<int>(0xc0000001)};
    for (int step = 0; step < 2000; ++step) {
        // Two cases in three put, so the order tends to grow while gets still reach it empty now
        // and then.
        if (random() % 3 != 0) {
            const int priority = priorities[random() % std::size(priorities)];
            put(*order, priority, std::to_string(step));
            model.emplace_back(priority, step);
        } else {
            std::string out = "none";
            const bool got = order->get(&out);
            ASSERT_EQ(got, !model.empty()) << "step " << step;
            if (!got) continue;
            const auto next = std::min_element(model.begin(), model.end(), [](const auto& a, const auto& b) {
                // Lower priority wins; for equal priorities the larger sequence number (put later)
                // counts as smaller, so it is chosen.
                return a.first != b.first ? a.first < b.first : a.second > b.second;
            });
            ASSERT_EQ(out, std::to_string(next->second)) << "step " << step;
            model.erase(next);
        }
        // Size is compared after every step, gets on an empty order included.
        ASSERT_EQ(order->size(), static_cast<int>(model.size()));
    }
}

// The items of priority 2 as they come out of a randomised order, for one seed.
std::vector<std::string> randomisedRun(Order& order, unsigned seed)
{
    // Each run reseeds the C generator, so runs with the same seed are expected to give the same
    // shuffle.
    std::srand(seed);
    put(order, 3, "late");
    for (const char* item : {"a", "b", "c", "d", "e", "f"}) put(order, 2, item);
    put(order, 1, "early");
    std::vector<std::string> out = drain(order);
    EXPECT_EQ(out.front(), "early");
    EXPECT_EQ(out.back(), "late");
    // Drops "early" and "late", leaving only the six items of priority 2.
    return std::vector<std::string>(out.begin() + 1, out.end() - 1);
}

TEST(PriorityOrder, RandomiseShufflesWithinAPriorityOnly)
{
    std::unique_ptr<Order> order(makePriority());
    int on = 1;
    order->setProperty(pipeline::randomiseKey, &on);
    std::unique_ptr<Order> copy(order->newEmpty());

    std::set<std::vector<std::string>> seen;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::vector<std::string> run = randomisedRun(*order, seed);
        // copy was made after the flag was set, so it must shuffle exactly like the order it came
        // from.
        EXPECT_EQ(randomisedRun(*copy, seed), run) << "a new empty order keeps the flag";
        seen.insert(run);
    }
    // Over 20 seeds at least two different orders of a to f must appear.
    EXPECT_GT(seen.size(), 1u);

    // A null value turns randomising off, so ties come out last put first: f down to a.
    order->setProperty(pipeline::randomiseKey, nullptr);
    for (unsigned seed = 1; seed <= 5; ++seed) {
        EXPECT_EQ(randomisedRun(*order, seed), (std::vector<std::string>{"f", "e", "d", "c", "b", "a"}));
    }
}

TEST(PriorityOrder, WithoutAPriorityFunctionPutIsABug)
{
    storage::PriorityOrder<std::string> order;
    // Same text as the key but another address; keys are matched by address, so no function is
    // installed.
    const std::string copy = "verifier:PRIORITYFUNCTION";  // another address: not the key
    order.setProperty(copy.c_str(), pipeline::priorityFunctionKey.wrap(&firstInteger));
    KeyedState keyed(1);
    EXPECT_THROW(order.put(&keyed.state, "x"), Bug);
    // The refused put must not count an item.
    EXPECT_EQ(order.size(), 0);

    // An empty copy of an order without a function is also without one.
    std::unique_ptr<Order> copyOfEmpty(order.newEmpty());
    EXPECT_THROW(copyOfEmpty->put(&keyed.state, "x"), Bug);
}

// A store entry as a passed/waiting list sees it: removed entries get component 0.
struct Entry
{
    int component;
    int name;
};

// A list's get: the next queued entry that still waits; removed ones are dropped on the way.
bool nextWaiting(storage::StateOrder<Entry*>& order, Entry** out)
{
    while (order.get(out)) {
        // Removed entries are taken out of the order and skipped, so the loop ends only when the
        // order is empty.
        if ((*out)->component != 0) return true;
    }
    return false;
}

TEST(StateOrder, ARemovedEntryStaysQueuedUntilItComesUp)
{
    Entry entries[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}};
    storage::QueueOrder<Entry*> order;
    SymbolicState state(1, 1, 1, 0);
    for (Entry& entry : entries) order.put(&state, &entry);

    // Marked after the put: the order holds pointers, so the change is visible when the entry
    // comes up.
    entries[1].component = 0;  // covered by a later state while queued
    entries[3].component = 0;
    EXPECT_EQ(order.size(), 4);

    std::vector<int> handedOut;
    Entry* entry = nullptr;
    while (nextWaiting(order, &entry)) handedOut.push_back(entry->name);
    EXPECT_EQ(handedOut, (std::vector<int>{0, 2}));
    // Dropped entries were consumed as well, so nothing is left.
    EXPECT_EQ(order.size(), 0);
}

TEST(StateOrder, QueueAndStackIgnoreProperties)
{
    // Queue and stack must accept the priority properties and init/finish without any change in
    // behaviour.
    for (Order* (*make)() : {makeQueue, makeStack}) {
        std::unique_ptr<Order> order(make());
        int on = 1;
        order->setProperty(pipeline::randomiseKey, &on);
        order->setProperty(pipeline::priorityFunctionKey, nullptr);
        order->init();
        put(*order, 1, "a");
        order->finish();
        EXPECT_EQ(order->size(), 1);
    }
}
}
