// Tests of the pipeline framework: broadcast, ownership, fan-out, observation and adapters.
#include "pipeline/filter.h"
#include "pipeline/observable_filter.h"
#include "pipeline/while.h"

#include "support/allocation_failure.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {
using Log = std::vector<std::string>;

// A member that writes every life-cycle call, and its destruction, to a shared log.
class Recorder : public pipeline::Connectable
{
public:
    // The log is held by reference, so each test declares its Log before anything that owns
    // Recorders; the destruction entries are then written into a vector that still exists.
    Recorder(std::string name, Log& log) : name(std::move(name)), log(log) {}
    // Tests see deletion only through this entry, so the log shows whether a collection deleted a
    // member, how many times, and in which order.
    ~Recorder() override { log.push_back("delete " + name); }
    void init() override { log.push_back("init " + name); }
    void finish() override { log.push_back("finish " + name); }
    // The value pointer is ignored; an entry such as "key C" means that C received the broadcast.
    void setProperty(const char* key, void*) override { log.push_back(std::string(key) + " " + name); }

private:
    std::string name;
    Log& log;
};

// A compound whose members the test adds; it forwards every item to its next stage.
class TestCompound : public pipeline::CompoundFilter<int, int>
{
public:
    // Ownership of the raw pointer passes to members, so tests add new-allocated Recorders and
    // never delete them themselves.
    void add(pipeline::Connectable* member) { members.add(member); }
    // The answer is whatever the stage installed by connect returns; the compound adds no decision
    // of its own.
    bool put(int* item) override { return next->put(item); }
};

// A sink that records the items it is given and answers a fixed answer.
class CollectingSink : public pipeline::Sink<int>
{
public:
    // The answer defaults to true; the fan-out cases pass false to make a sink refuse.
    explicit CollectingSink(bool answer = true) : answer(answer) {}
    bool put(int* item) override
    {
        // A copy of the value is kept rather than the pointer, because each test's item is a local
        // that the test later reuses.
        items.push_back(*item);
        return answer;
    }
    std::vector<int> items;
    bool answer;
};

// A function object that counts its calls and the destructions of its copies that were used.
struct CountingFunction
{
    int* calls;
    int* destroyed;
    // Copies share this counter by copying the shared_ptr, while a moved-from copy holds none.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    bool operator()(int*) const
    {
        ++*calls;
        return true;
    }
    ~CountingFunction()
    {
        // The count rises only when the last sharing copy dies. For example, the temporary passed
        // to connect (1) is copied into the adapter (2); the temporary's destruction sees 2 and
        // counts nothing, and the adapter's copy later sees 1 and counts once.
        if (alive.use_count() == 1) ++*destroyed;
    }
};

TEST(CompoundFilter, BroadcastsToTheMemberAddedLastFirst)
{
    Log log;
    {
        TestCompound compound;
        compound.add(new Recorder("A", log));
        compound.add(new Recorder("B", log));
        compound.add(new Recorder("C", log));
        compound.setProperty("key", nullptr);
        compound.init();
        compound.finish();
    }
    // The delete entries come from the compound's destructor at the closing brace, in the same
    // last-added-first order as the broadcasts.
    EXPECT_EQ(log, (Log{"key C", "key B", "key A", "init C", "init B", "init A", "finish C", "finish B",
                        "finish A", "delete C", "delete B", "delete A"}));
}

TEST(ConnectableCollection, NullIsIgnoredAndAnEmptyBroadcastDoesNothing)
{
    Log log;
    pipeline::ConnectableCollection collection;
    // A null add is ignored, and the three broadcasts below run on an empty collection without
    // logging or failing.
    collection.add(nullptr);
    collection.init();
    collection.setProperty("key", nullptr);
    collection.finish();
    collection.add(new Recorder("A", log));
    collection.add(nullptr);
    collection.init();
    EXPECT_EQ(log, (Log{"init A"}));
}

TEST(ConnectableCollection, AMemberWhoseNodeCannotBeAllocatedIsDeleted)
{
    Log log;
    pipeline::ConnectableCollection collection;
    auto* member = new Recorder("A", log);
    {
        // While failing is in scope, the node allocation inside add throws; the collection then
        // deletes the member itself, so the test never deletes it.
        testSupport::FailingAllocation failing(0);
        EXPECT_THROW(collection.add(member), std::bad_alloc);
    }
    // The only entry is the deletion; the init that follows logs nothing, so the member was not
    // kept.
    EXPECT_EQ(log, (Log{"delete A"}));
    collection.init();
    EXPECT_EQ(log.size(), 1u);
}

TEST(CompoundFilter, DeletingItDeletesEachMemberOnceAndItsAdapter)
{
    Log log;
    int calls = 0;
    int destroyed = 0;
    auto* compound = new TestCompound;
    compound->add(new Recorder("A", log));
    compound->add(new Recorder("B", log));
    // The function object is wrapped in an adapter that the compound owns; it becomes the stage
    // that put forwards to.
    compound->connect(CountingFunction{&calls, &destroyed});
    int item = 7;
    EXPECT_TRUE(compound->put(&item));
    EXPECT_EQ(calls, 1);

    // Deleting through the Connectable base needs a virtual destructor. The log shows each member
    // deleted once, B before A, and destroyed == 1 shows the adapter's function died with the
    // compound.
    delete static_cast<pipeline::Connectable*>(compound);
    EXPECT_EQ(log, (Log{"delete B", "delete A"}));
    EXPECT_EQ(destroyed, 1);
}

// A plain forwarding filter.
class PassFilter : public pipeline::AbstractFilter<int, int>
{
public:
    bool put(int* item) override { return next->put(item); }
};

TEST(Generator, ReconnectingAFunctionDeletesTheFormerAdapterOnly)
{
    int firstCalls = 0;
    int secondCalls = 0;
    int firstDestroyed = 0;
    int secondDestroyed = 0;
    {
        PassFilter filter;
        filter.connect(CountingFunction{&firstCalls, &firstDestroyed});
        // Connecting again deletes the former adapter at once, while the new one lives until the
        // filter's scope ends.
        filter.connect(CountingFunction{&secondCalls, &secondDestroyed});
        EXPECT_EQ(firstDestroyed, 1);
        EXPECT_EQ(secondDestroyed, 0);

        int item = 1;
        EXPECT_TRUE(filter.put(&item));
        EXPECT_EQ(firstCalls, 0);
        EXPECT_EQ(secondCalls, 1);
    }
    EXPECT_EQ(secondDestroyed, 1);
}

TEST(Generator, ASinkOfADerivedTypeIsConnectedNotWrapped)
{
    PassFilter filter;
    CollectingSink sink;
    filter.connect(&sink);  // CollectingSink*, not Sink<int>*: must not become a function adapter
    int item = 4;
    EXPECT_TRUE(filter.put(&item));
    EXPECT_EQ(sink.items, (std::vector<int>{4}));
}

TEST(Generator, AFailedReconnectionKeepsTheFormerFunction)
{
    int firstCalls = 0;
    int secondCalls = 0;
    int destroyed = 0;
    PassFilter filter;
    filter.connect(CountingFunction{&firstCalls, &destroyed});
    {
        CountingFunction second{&secondCalls, &destroyed};
        testSupport::FailingAllocation failing(0);
        // The second connect throws while allocation fails. The filter must keep the first
        // adapter, as the later put shows by calling only the first function.
        EXPECT_THROW(filter.connect(second), std::bad_alloc);
    }
    int item = 1;
    EXPECT_TRUE(filter.put(&item));
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
}

TEST(FunctionToSinkAdapter, CallsABoundMemberFunction)
{
    struct Receiver
    {
        std::vector<int> seen;
        bool take(int* item)
        {
            seen.push_back(*item);
            // Non-positive items are refused, so the put of -3 answers false although both items
            // are recorded.
            return *item > 0;
        }
    } receiver;
    PassFilter filter;
    filter.connect([&receiver](int* item) { return receiver.take(item); });
    int positive = 3;
    int negative = -3;
    EXPECT_TRUE(filter.put(&positive));
    EXPECT_FALSE(filter.put(&negative));
    EXPECT_EQ(receiver.seen, (std::vector<int>{3, -3}));
}

struct FanOutCase
{
    const char* name;
    std::vector<bool> answers;  // one sink per answer, in connection order
    // This is the expected answer of the fan-out's put; sinksCalled is how many sinks, counted
    // from the first, saw the item.
    bool accepted;
    int sinksCalled;
};

class WhileFanOut : public ::testing::TestWithParam<FanOutCase>
{};

TEST_P(WhileFanOut, StopsAtTheFirstRefusal)
{
    const FanOutCase& c = GetParam();
    std::vector<std::unique_ptr<CollectingSink>> sinks;
    pipeline::While<int> fanOut;
    for (bool answer : c.answers) {
        sinks.push_back(std::make_unique<CollectingSink>(answer));
        // Sinks are called in connection order, so the refusal's position decides which later
        // sinks are skipped.
        fanOut.connect(sinks.back().get());
    }
    int item = 9;
    // With no sinks connected, put answers true (the NoSinkAccepts case).
    EXPECT_EQ(fanOut.put(&item), c.accepted);
    int called = 0;
    for (const auto& sink : sinks) called += static_cast<int>(sink->items.size());
    EXPECT_EQ(called, c.sinksCalled);
    // Each of the first sinksCalled sinks got exactly one item; together with the total, the sinks
    // after a refusal got none. For example, {true, false, true} calls sinks 0 and 1, puts 2
    // items, and answers false.
    for (int i = 0; i < c.sinksCalled; ++i) EXPECT_EQ(sinks[i]->items.size(), 1u) << "sink " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, WhileFanOut,
    ::testing::Values(FanOutCase{"NoSinkAccepts", {}, true, 0},
                      FanOutCase{"AllAccept", {true, true, true}, true, 3},
                      FanOutCase{"SecondRefusesThirdNotCalled", {true, false, true}, false, 2},
                      FanOutCase{"FirstRefuses", {false, true}, false, 1},
                      FanOutCase{"LastRefuses", {true, false}, false, 2}),
    [](const ::testing::TestParamInfo<FanOutCase>& info) { return std::string(info.param.name); });

TEST(While, AReplacedFunctionLeavesTheFanOut)
{
    int firstCalls = 0;
    int secondCalls = 0;
    int destroyed = 0;
    CollectingSink before;
    CollectingSink after;
    pipeline::While<int> fanOut;
    fanOut.connect(&before);
    fanOut.connect(CountingFunction{&firstCalls, &destroyed});
    fanOut.connect(&after);
    // Connecting a second function replaces the fan-out's former function adapter, while the plain
    // sinks before and after it stay connected.
    fanOut.connect(CountingFunction{&secondCalls, &destroyed});
    EXPECT_EQ(destroyed, 1);

    int item = 5;
    // All three remaining members accept, so the put is true.
    EXPECT_TRUE(fanOut.put(&item));
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(before.items.size(), 1u);
    EXPECT_EQ(after.items.size(), 1u);
}

TEST(While, AnExceptionOfASinkPassesThroughUnchanged)
{
    struct Throwing : pipeline::Sink<int>
    {
        bool put(int*) override { throw std::runtime_error("from the sink"); }
    } throwing;
    CollectingSink later;
    pipeline::While<int> fanOut;
    fanOut.connect(&throwing);
    fanOut.connect(&later);
    int item = 1;
    try {
        fanOut.put(&item);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "from the sink");
    }
    // The later sink got nothing, so the fan-out stops at the exception instead of catching it and
    // going on.
    EXPECT_TRUE(later.items.empty());
}

// An observer with chosen answers that records what it was asked.
class ScriptedObserver : public pipeline::ObservableFilter<int>::Observer
{
public:
    // admit is the answer that before gives; invert makes after return the opposite of what the
    // next stage answered.
    ScriptedObserver(bool admit, bool invert) : admit(admit), invert(invert) {}
    bool before(int* item) override
    {
        seen.push_back(*item);
        return admit;
    }
    bool after(bool forwarded) override
    {
        afterCalls.push_back(forwarded);
        return invert ? !forwarded : forwarded;
    }
    std::vector<int> seen;
    std::vector<bool> afterCalls;

private:
    bool admit;
    bool invert;
};

TEST(ObservableFilter, ARefusedItemReachesNeitherNextNorAfter)
{
    ScriptedObserver observer(false, false);
    CollectingSink next;
    pipeline::ObservableFilter<int> filter(&observer);
    filter.connect(&next);
    int item = 2;
    // The observer refused in before, so the filter answers false without calling next or after.
    EXPECT_FALSE(filter.put(&item));
    EXPECT_EQ(observer.seen, (std::vector<int>{2}));
    EXPECT_TRUE(observer.afterCalls.empty());
    EXPECT_TRUE(next.items.empty());
}

TEST(ObservableFilter, AnswersWhatAfterMakesOfTheForwarding)
{
    ScriptedObserver observer(true, true);
    CollectingSink next(false);
    pipeline::ObservableFilter<int> filter(&observer);
    filter.connect(&next);
    int item = 6;
    // The next stage refused (false) and after inverted it to true, which shows that put returns
    // after's answer, not the next stage's.
    EXPECT_TRUE(filter.put(&item));
    EXPECT_EQ(next.items, (std::vector<int>{6}));
    EXPECT_EQ(observer.afterCalls, (std::vector<bool>{false}));
}

TEST(ObservableFilter, WithoutAnObserverItForwards)
{
    CollectingSink next(false);
    pipeline::ObservableFilter<int> filter(nullptr);
    filter.connect(&next);
    int item = 8;
    // With a null observer, put forwards directly and returns the next stage's refusal.
    EXPECT_FALSE(filter.put(&item));
    EXPECT_EQ(next.items, (std::vector<int>{8}));
}

// A buffer has one Connectable shared by its sink and source sides.
class IntBuffer : public pipeline::Buffer<int, int>
{
public:
    bool put(int* item) override
    {
        held.push_back(*item);
        return true;
    }
    bool get(int* out) override
    {
        // On an empty buffer, get returns false and leaves *out untouched, which the test checks
        // by presetting -1.
        if (held.empty()) return false;
        *out = held.back();
        held.pop_back();
        return true;
    }
    int size() const override { return static_cast<int>(held.size()); }
    void init() override { ++inits; }
    std::vector<int> held;
    int inits = 0;
};

TEST(Buffer, SinkAndSourceShareOneLifeCycle)
{
    IntBuffer buffer;
    // This conversion would be ill-formed if the Sink and Source sides each had their own
    // Connectable base, so it compiling proves there is a single one; inits == 1 shows the one
    // override ran.
    pipeline::Connectable* asConnectable = &buffer;
    asConnectable->init();
    EXPECT_EQ(buffer.inits, 1);

    int item = 3;
    // The explicit casts go through the Sink and Source interfaces separately, checking that both
    // reach the same held vector.
    static_cast<pipeline::Sink<int>&>(buffer).put(&item);
    int out = 0;
    EXPECT_TRUE(static_cast<pipeline::Source<int>&>(buffer).get(&out));
    EXPECT_EQ(out, 3);
    out = -1;
    EXPECT_FALSE(buffer.get(&out));
    EXPECT_EQ(out, -1);
    EXPECT_EQ(buffer.size(), 0);
}
}
