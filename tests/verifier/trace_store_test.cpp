// Tests of the trace store, the traces it hands out, their concatenation and the trace-store filter.
#include "verifier/trace_store.h"

#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pipeline/property_keys.h"
#include "runtime/exceptions.h"
#include "verifier/trace.h"
#include "verifier/trace_store_filter.h"
#include "verifier_test_support.h"

namespace {
// Distinct transitions: the store and the traces only keep and compare the addresses.
const Edge* const tupleSpace[8][1] = {};
// Each row of tupleSpace is its own one-element array, so tuple(k) gives a distinct address for
// each k. ta to td use rows 1 to 4.
EdgeTuple tuple(int k) { return tupleSpace[k]; }
const EdgeTuple ta = tuple(1), tb = tuple(2), tc = tuple(3), td = tuple(4);

// The transitions from the trace's present position to its end (a fresh trace is already reset).
std::vector<EdgeTuple> remaining(Trace& trace)
{
    std::vector<EdgeTuple> seen;
    // The guard stops the walk after 10000 steps, so a trace that never reaches its end fails the
    // comparison instead of hanging the test.
    for (int guard = 0; !trace.atEnd() && guard < 10000; ++guard) {
        seen.push_back(trace.current());
        trace.next();
    }
    return seen;
}

std::vector<EdgeTuple> readFromStart(Trace& trace)
{
    // Resetting first lets a trace that remaining already exhausted be read again from its first
    // transition.
    trace.reset();
    return remaining(trace);
}

// append returns the number of records stored before it, so the root gets 0 and ta gets 1. After
// removeLast drops record 1, the next append gets index 1 again and replaces its transition and
// parent.
TEST(MemoryTraceStore, IndexesCountRecordsAndRemoveLastHandsTheIndexOutAgain)
{
    MemoryTraceStore store;
    EXPECT_EQ(store.append(nullptr, -1), 0);
    EXPECT_EQ(store.append(ta, 0), 1);
    store.removeLast();
    EXPECT_EQ(store.size(), 1);
    EXPECT_EQ(store.append(tb, 0), 1);
    EXPECT_EQ(store.at(1).transition, tb);
    EXPECT_EQ(store.at(1).parent, 0);
}

// With 64 records per block, trimming the 200-record chain to 128 leaves exactly two full blocks,
// so the next append opens the third block.
TEST(MemoryTraceStore, RecordsKeepTheirIndexAcrossBlocks)
{
    // A chain long enough to fill several blocks, removed from and extended at a block boundary.
    std::vector<const Edge*> space(300, nullptr);
    MemoryTraceStore store;
    int32_t last = store.append(nullptr, -1);
    for (int k = 1; k < 200; ++k) last = store.append(&space[k], last);
    ASSERT_EQ(last, 199);
    while (store.size() > 128) store.removeLast();
    // The parent 127 is the last record left after trimming, so the new record continues the
    // trimmed chain.
    EXPECT_EQ(store.append(&space[250], 127), 128);
    EXPECT_EQ(store.append(&space[251], 128), 129);

    // The root adds no transition, so the trace of 129 is records 1 to 127 followed by the two new
    // ones: 129 transitions, matching size().
    std::vector<EdgeTuple> expected;
    for (int k = 1; k < 128; ++k) expected.push_back(&space[k]);
    expected.push_back(&space[250]);
    expected.push_back(&space[251]);
    Counted<Trace> trace = store.getTrace(129);
    EXPECT_EQ(trace->size(), 129);
    EXPECT_EQ(remaining(*trace), expected);
}

TEST(MemoryTraceStore, RemoveLastOnAnEmptyStoreDoesNothing)
{
    MemoryTraceStore store;
    store.removeLast();
    EXPECT_EQ(store.size(), 0);
    EXPECT_EQ(store.append(nullptr, -1), 0);
}

// A parent must be -1 or an index already stored. On an empty store 0 is refused. After the root,
// 1 is refused because it equals the index the new record would get. -2 is refused in both cases.
TEST(MemoryTraceStore, AParentMustBeStoredBeforeItsChild)
{
    // Such a record would make a chain without a root, and reading it would never end.
    MemoryTraceStore store;
    EXPECT_THROW(store.append(ta, 0), Bug);
    store.append(nullptr, -1);
    EXPECT_THROW(store.append(ta, 1), Bug);
    EXPECT_THROW(store.append(ta, -2), Bug);
    // The three refused appends left only the root.
    EXPECT_EQ(store.size(), 1);
}

// The forest: root r with the chain r -> a -> b -> c, a side branch a -> d, and a second root s.
class TraceChain : public ::testing::Test
{
protected:
    // The append order fixes the indexes r=0, a=1, b=2, c=3, d=4, s=5 used by the parameterised
    // cases.
    void SetUp() override
    {
        r = store->append(nullptr, -1);
        a = store->append(ta, r);
        b = store->append(tb, a);
        c = store->append(tc, b);
        d = store->append(td, a);
        s = store->append(nullptr, -1);
    }

    // The store is held by a Counted handle so that TracesOutliveTheStoreAndLaterChanges can drop
    // it with reset.
    Counted<MemoryTraceStore> store{new MemoryTraceStore()};
    int32_t r, a, b, c, d, s;
};

struct TraceCase
{
    const char* name;
    int32_t from;  ///< the index for getTrace; the start for createTrace
    int32_t to;    ///< the end for createTrace
    std::vector<EdgeTuple> expected;
};

std::string caseName(const ::testing::TestParamInfo<TraceCase>& info) { return info.param.name; }
void PrintTo(const TraceCase& c, std::ostream* out) { *out << c.name; }

// Indexes in the cases: r=0, a=1, b=2, c=3, d=4, s=5, and 6 = the number of records.
class ChainTrace : public TraceChain, public ::testing::WithParamInterface<TraceCase>
{};

// getTrace(i) follows parents from i back to its root and yields their transitions root first. The
// root's null transition is not counted, so getTrace(c) gives ta, tb, tc.
TEST_P(ChainTrace, GetTraceReadsTheChainFromItsRoot)
{
    Counted<Trace> trace = store->getTrace(GetParam().from);
    EXPECT_EQ(trace->size(), static_cast<int32_t>(GetParam().expected.size()));
    EXPECT_EQ(remaining(*trace), GetParam().expected) << "a trace is handed out reset";
    EXPECT_EQ(readFromStart(*trace), GetParam().expected) << "and can be read again";
}

// -1 and both roots, r and s, yield empty traces. d follows a, so SideBranch gives ta, td.
INSTANTIATE_TEST_SUITE_P(MemoryTraceStore, ChainTrace,
                         ::testing::Values(TraceCase{"NoRecord", -1, 0, {}}, TraceCase{"Root", 0, 0, {}},
                                           TraceCase{"OneStep", 1, 0, {ta}},
                                           TraceCase{"ThreeSteps", 3, 0, {ta, tb, tc}},
                                           TraceCase{"SideBranch", 4, 0, {ta, td}},
                                           TraceCase{"SecondRoot", 5, 0, {}}),
                         caseName);

class LoopTrace : public TraceChain, public ::testing::WithParamInterface<TraceCase>
{};

TEST_P(LoopTrace, CreateTraceReadsTheChainBetweenTwoRecords)
{
    // createTrace(from, to) yields the transitions of the records after from, up to and including
    // to. For example, (1, 3) skips a and gives tb, tc. A to of -1 or an index not stored yields
    // an empty trace, as does a from beyond the stored records.
    Counted<Trace> trace = store->createTrace(GetParam().from, GetParam().to);
    EXPECT_EQ(trace->size(), static_cast<int32_t>(GetParam().expected.size()));
    EXPECT_EQ(remaining(*trace), GetParam().expected);
    EXPECT_EQ(readFromStart(*trace), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    MemoryTraceStore, LoopTrace,
    ::testing::Values(TraceCase{"AfterFromUpToTo", 1, 3, {tb, tc}},
                      TraceCase{"FromTheRoot", 0, 3, {ta, tb, tc}}, TraceCase{"OneStep", 2, 3, {tc}},
                      TraceCase{"SideBranch", 1, 4, {td}}, TraceCase{"EqualIndexes", 3, 3, {}},
                      TraceCase{"ToNoRecord", 1, -1, {}}, TraceCase{"ToNotStored", 1, 6, {}},
                      TraceCase{"FromNotStored", 6, 3, {}}, TraceCase{"BothNotStored", 7, 9, {}}),
    caseName);

class LoopTraceRefused : public TraceChain, public ::testing::WithParamInterface<TraceCase>
{};

// from must lie on the chain from to back to its root. d is on a side branch, c lies below a, and
// s is in another tree, so each is refused. A from of -1 and a to of -2 are refused as well.
TEST_P(LoopTraceRefused, FromOffTheChainOfToIsABug)
{
    try {
        store->createTrace(GetParam().from, GetParam().to);
        FAIL() << "no Bug";
    } catch (const Bug& bug) {
        // The message is compared in full.
        EXPECT_STREQ(bug.what(), "Invalid arguments in call to MemoryTraceStore::createTrace");
    }
}

INSTANTIATE_TEST_SUITE_P(MemoryTraceStore, LoopTraceRefused,
                         ::testing::Values(TraceCase{"SideBranch", 4, 3, {}},
                                           TraceCase{"Descendant", 3, 1, {}},
                                           TraceCase{"OtherTree", 5, 3, {}},
                                           TraceCase{"FromNoRecord", -1, 3, {}},
                                           TraceCase{"ToBelowNoRecord", 1, -2, {}}),
                         caseName);

// 6 equals the number of records, so no append has returned it yet. -2 lies below the no-record
// value -1.
TEST_F(TraceChain, GetTraceOfAnIndexNeverHandedOutIsABug)
{
    EXPECT_THROW(store->getTrace(6), Bug);
    EXPECT_THROW(store->getTrace(-2), Bug);
}

// The three removals drop s, d and c. The new td record then reuses c's index 3, and the store
// itself is released. The trace taken earlier still reads ta, tb, tc.
TEST_F(TraceChain, TracesOutliveTheStoreAndLaterChanges)
{
    Counted<Trace> trace = store->getTrace(c);
    store->removeLast();
    store->removeLast();
    store->removeLast();
    store->append(td, a);
    store.reset();
    EXPECT_EQ(readFromStart(*trace), (std::vector<EdgeTuple>{ta, tb, tc}));
}

// NullTrace stays at its end, and current() there gives emptyEdgeTuple.
TEST(Trace, AnEmptyTraceIsAtItsEndAndReportsNoTransition)
{
    NullTrace empty;
    empty.reset();
    EXPECT_TRUE(empty.atEnd());
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(empty.current(), emptyEdgeTuple);
    empty.next();
    EXPECT_TRUE(empty.atEnd());
}

// The trace of b holds ta and tb, so two calls to next reach the end. A third call neither moves
// past it nor yields a transition.
TEST_F(TraceChain, NextAtTheEndStaysAtTheEnd)
{
    Counted<Trace> trace = store->getTrace(b);
    trace->next();
    trace->next();
    ASSERT_TRUE(trace->atEnd());
    trace->next();
    EXPECT_TRUE(trace->atEnd());
    EXPECT_EQ(trace->current(), emptyEdgeTuple);
}

// When one part is empty, concatTraces returns the other handle itself, not a new trace.
// getTrace(-1) and getTrace(r) are both empty, and joining them returns the second.
TEST_F(TraceChain, ConcatenationWithAnEmptyTraceIsTheOtherTraceItself)
{
    Counted<Trace> t = store->getTrace(c);
    Counted<Trace> empty = store->getTrace(-1);
    Counted<Trace> alsoEmpty = store->getTrace(r);
    EXPECT_EQ(concatTraces(empty, t), t);
    EXPECT_EQ(concatTraces(t, empty), t);
    EXPECT_EQ(concatTraces(empty, alsoEmpty), alsoEmpty);
}

// getTrace(b) gives ta, tb and createTrace(a, d) gives td, so the joined trace has 2 + 1 = 3
// transitions.
TEST_F(TraceChain, ConcatenationYieldsTheFirstPartThenTheSecond)
{
    Counted<Trace> joined = concatTraces(store->getTrace(b), store->createTrace(a, d));
    EXPECT_EQ(joined->size(), 3);
    const std::vector<EdgeTuple> expected{ta, tb, td};
    EXPECT_EQ(remaining(*joined), expected) << "the parts are handed out reset";
    EXPECT_TRUE(joined->atEnd());
    joined->next();
    EXPECT_TRUE(joined->atEnd());
    EXPECT_EQ(readFromStart(*joined), expected);
}

// The head is getTrace(a), {ta}, joined with createTrace(a, b), {tb}. Joining that with
// createTrace(b, c), {tc}, shows a joined trace can itself be a part.
TEST_F(TraceChain, ConcatenationsNest)
{
    Counted<Trace> head = concatTraces(store->getTrace(a), store->createTrace(a, b));
    Counted<Trace> joined = concatTraces(head, store->createTrace(b, c));
    EXPECT_EQ(joined->size(), 3);
    EXPECT_EQ(readFromStart(*joined), (std::vector<EdgeTuple>{ta, tb, tc}));
}

TEST_F(TraceChain, ATraceJoinedWithItselfStillEnds)
{
    // Both parts are one iterator, so the second part starts exhausted; the walk must end.
    Counted<Trace> t = store->getTrace(b);
    // size() adds the two parts' sizes, 2 + 2 = 4, but reading yields only the two transitions of
    // the shared iterator.
    Counted<Trace> joined = concatTraces(t, t);
    EXPECT_EQ(joined->size(), 4);
    EXPECT_EQ(remaining(*joined), (std::vector<EdgeTuple>{ta, tb}));
    EXPECT_TRUE(joined->atEnd());
}

// The trace-store filter with a sink behind it that accepts or rejects.
class TraceStoreFilterTest : public ::testing::Test
{
protected:
    // The store reaches the filter through the traceStoreKey property. The root record takes index
    // 0, so recorded successors start at 1.
    void SetUp() override
    {
        filter.connect(&sink);
        pipeline::sendProperty(filter, pipeline::traceStoreKey, static_cast<TraceStore*>(store.get()));
        root = store->append(nullptr, -1);
    }

    // The state's traceId names the parent record. An accepted successor leaves with traceId set
    // to its new record, as sink.seen shows.
    bool put(EdgeTuple transition, int32_t parent)
    {
        Successor successor;
        successor.state = model.state();
        successor.state->traceId = parent;
        successor.transition = transition;
        return filter.put(&successor);
    }

    verifiertest::SmallSystem model;
    Counted<MemoryTraceStore> store{new MemoryTraceStore()};
    verifiertest::AnsweringSink<Successor> sink;
    TraceStoreFilter filter;
    int32_t root = -1;
};

TEST_F(TraceStoreFilterTest, AnAcceptedSuccessorCarriesItsNewRecord)
{
    // The first successor becomes record 1 under the root. The second names record 1 as its parent
    // and becomes record 2.
    ASSERT_TRUE(put(ta, root));
    ASSERT_TRUE(put(tb, 1));
    EXPECT_EQ(sink.seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(store->size(), 3);
    EXPECT_EQ(sink.kept.back()->traceId, 2);
    EXPECT_EQ(store->at(2).transition, tb);
    EXPECT_EQ(store->at(2).parent, 1);
}

// The copy filter hands on transitions in a buffer that it reuses for the next one: the record
// keeps the edges, not the buffer.
TEST_F(TraceStoreFilterTest, ARecordKeepsTheEdgesOfATransientTransition)
{
    const int edgeStandIns[2] = {};  // never read: the edges are only compared as addresses
    const Edge* first = reinterpret_cast<const Edge*>(&edgeStandIns[0]);
    const Edge* second = reinterpret_cast<const Edge*>(&edgeStandIns[1]);
    const Edge* buffer[2] = {first, nullptr};
    // The same buffer is passed twice with a different first edge. Records 1 and 2 must still
    // differ after the buffer changes.
    ASSERT_TRUE(put(buffer, root));
    buffer[0] = second;
    ASSERT_TRUE(put(buffer, 1));
    EXPECT_EQ(store->at(1).transition[0], first);
    EXPECT_EQ(store->at(2).transition[0], second);
    EXPECT_EQ(store->at(2).transition[1], nullptr);
    // The interned edge tuples are cleared before edgeStandIns goes out of scope.
    EdgeTupleTable::clear();
}

// A rejected successor leaves the store at one record and its state back in the pool. The next
// accepted successor therefore gets index 1, as the second entry of seen shows.
TEST_F(TraceStoreFilterTest, ARejectedSuccessorLeavesNoRecord)
{
    ASSERT_EQ(model.pooled(), 0u);
    sink.answer = false;
    EXPECT_FALSE(put(ta, root));
    EXPECT_EQ(store->size(), 1);
    EXPECT_EQ(model.pooled(), 1u) << "the rejecting stage gave the state back";
    sink.answer = true;
    EXPECT_TRUE(put(tb, root));
    EXPECT_EQ(sink.seen, (std::vector<int>{1, 1}));
    EXPECT_EQ(store->at(1).transition, tb);
}

// Sending null drops the filter's reference, leaving only the fixture's. A successor then passes
// with its traceId unchanged (7, which names no record), and nothing is appended.
TEST_F(TraceStoreFilterTest, WithoutAStoreSuccessorsPassUnrecorded)
{
    pipeline::sendProperty(filter, pipeline::traceStoreKey, static_cast<TraceStore*>(nullptr));
    EXPECT_EQ(store->getReferenceCount(), 1) << "the filter let its store go";
    EXPECT_TRUE(put(ta, 7));
    EXPECT_EQ(sink.seen, (std::vector<int>{7}));
    EXPECT_EQ(store->size(), 1);
}

// The stop property leaves the filter's reference to the store in place (count 2: fixture and
// filter), and recording goes on.
TEST_F(TraceStoreFilterTest, OtherKeysLeaveTheStoreAlone)
{
    bool stop = true;
    pipeline::sendProperty(filter, pipeline::stopKey, &stop);
    EXPECT_EQ(store->getReferenceCount(), 2);
    EXPECT_TRUE(put(ta, root));
    EXPECT_EQ(store->size(), 2);
}

// A store that has run out of memory.
class ExhaustedStore : public MemoryTraceStore
{
public:
    // Every append throws, as a store out of memory would.
    int32_t append(EdgeTuple, int32_t) override { throw std::bad_alloc(); }
};

TEST_F(TraceStoreFilterTest, AFailedAppendGivesTheStateBack)
{
    Counted<ExhaustedStore> exhausted(new ExhaustedStore());
    pipeline::sendProperty(filter, pipeline::traceStoreKey, static_cast<TraceStore*>(exhausted.get()));
    ASSERT_EQ(model.pooled(), 0u);
    // The bad_alloc from append reaches the caller. The state is returned to the pool and nothing
    // reaches the sink.
    EXPECT_THROW(put(ta, -1), std::bad_alloc);
    EXPECT_EQ(model.pooled(), 1u);
    EXPECT_TRUE(sink.seen.empty());
}

// A stage that takes the state and then fails.
class FailingSink : public pipeline::Sink<Successor>
{
public:
    // This sink releases the state before throwing, so the filter must not release it a second
    // time. The test checks that the record made for it is removed again.
    bool put(Successor* successor) override
    {
        successor->state->release();
        throw std::runtime_error("failed");
    }
};

TEST_F(TraceStoreFilterTest, AFailureBehindTheFilterTakesBackTheRecord)
{
    FailingSink failing;
    filter.connect(&failing);
    EXPECT_THROW(put(ta, root), std::runtime_error);
    EXPECT_EQ(store->size(), 1);
}

TEST(TraceStoreFilterFactory, MakesAFreshFilter)
{
    // The factory is called with no configuration. The caller owns the filter it returns and
    // deletes it.
    pipeline::Connectable* made = makeTraceStoreFilter(nullptr, "tracestore-filter");
    EXPECT_NE(dynamic_cast<TraceStoreFilter*>(made), nullptr);
    delete made;
}

}  // namespace
