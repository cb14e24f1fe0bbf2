// Tests of the transition filter: which transitions a state's batch holds and in which order,
// the end marker, and the state going back to its pool when something goes wrong.
#include "pipeline/transition_filter.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor_fixture.h"
#include "runtime/channel_table.h"
#include "runtime/exceptions.h"

namespace {

/// Compiles a model and puts its initial state through a transition filter.
class TransitionFilterFixture : public fixtures::SuccessorFixture
{
protected:
    // Compiles the model text and finalises its processes before handing the system to the filter
    // under the system key, so the filter always sees a finished system. A fatal failure inside
    // compile stops here, which is why every test wraps load in ASSERT_NO_FATAL_FAILURE as well.
    void load(const std::string& text)
    {
        ASSERT_NO_FATAL_FAILURE(compile(text));
        system->finalizeProcesses();
        pipeline::sendProperty(filter, pipeline::systemKey, system.get());
    }

    /// Connects the recorder, lays out the filter and puts the initial state.
    std::vector<std::string> batchOfInitialState()
    {
        // Connects, lays out and puts on every call, so a second call runs init again.
        // InitAgainLaysOutTheSameBatch relies on this, after clearing the recorder in between.
        filter.connect(&recorder);
        filter.init();
        filter.put(initialState());
        // These are the transitions the recorder has gathered so far, one text per successor, e.g.
        // "P.1 Q.0". The end marker is counted separately in endMarkers.
        return recorder.transitions();
    }

    /// The edge of process name with that number, for tampering with its channel values.
    Edge* edge(const std::string& name, size_t number) { return process(name)->getEdges().at(number).get(); }

    /// Puts s and expects Error; s must be back in its pool afterwards.
    template <typename Error>
    void expectReleasedOn(SymbolicState* s)
    {
        // The pool size is taken just before the put. Growth by exactly one afterwards shows that
        // the filter gave s back on its error path.
        const size_t pooled = system->pooledStates();
        EXPECT_THROW(filter.put(s), Error);
        EXPECT_EQ(system->pooledStates(), pooled + 1);
    }

    // Each test connects either the recorder or a lambda to the filter before it puts a state.
    TransitionFilter filter;
    fixtures::SuccessorRecorder recorder{true};
};

// One parameterised case. Its name becomes the test's suffix through nameOf, so each name must be
// unique and a valid identifier.
struct BatchCase
{
    const char* name;
    const char* model;
    // Each entry is "process.edge" for every edge taking part, joined by spaces. For example, "P.2
    // Q.1" is P's edge 2 sending with Q's edge 1 receiving.
    std::vector<std::string> transitions;  ///< the batch of the initial state, in order
};

// Uses the case's own name as the gtest parameter name, in place of an index.
std::string nameOf(const ::testing::TestParamInfo<BatchCase>& info) { return info.param.name; }

class Batches : public TransitionFilterFixture, public ::testing::WithParamInterface<BatchCase>
{};

// Besides the order of the batch, each put must end with exactly one end marker.
TEST_P(Batches, HoldTheEnabledTransitionsInOrder)
{
    ASSERT_NO_FATAL_FAILURE(load(GetParam().model));
    // In the first case, unsynchronised edges come first in process order (P.1, Q.2). Then channel
    // a, declared before b, gives P.2 Q.1 ahead of P.0 Q.0 on b.
    EXPECT_EQ(batchOfInitialState(), GetParam().transitions);
    EXPECT_EQ(recorder.endMarkers, 1);
}

// Process names, then edge numbers within the template (from 0).
INSTANTIATE_TEST_SUITE_P(
    TransitionFilter, Batches,
    ::testing::Values(
        BatchCase{
            "UnsynchronisedFirstThenChannelsAscending",
            "chan a, b;\n"
            "process P() { state A; init A; trans A -> A { sync b!; }, A -> A { }, A -> A { sync a!; }; }\n"
            "process Q() { state A; init A; trans A -> A { sync b?; }, A -> A { sync a?; }, A -> A { }; }\n"
            "system P, Q;",
            {"P.1", "Q.2", "P.2 Q.1", "P.0 Q.0"}},
        BatchCase{"SendersOuterReceiversInner",
                  "chan a;\n"
                  "process P() { state A; init A; trans A -> A { sync a!; }, A -> A { sync a!; }; }\n"
                  "process Q() { state A; init A; trans A -> A { sync a?; }, A -> A { sync a?; }; }\n"
                  "system P, Q;",
                  {"P.0 Q.0", "P.0 Q.1", "P.1 Q.0", "P.1 Q.1"}},
        // The disabled sender's place is taken by the last one: [0, 1, 2, 3] becomes [0, 3, 2].
        BatchCase{
            "DisabledSenderIsReplacedByTheLast",
            "chan a; int v = 0;\n"
            "process P() { state A; init A; trans A -> A { sync a!; }, A -> A { guard v == 1; sync a!; },"
            " A -> A { sync a!; }, A -> A { sync a!; }; }\n"
            "process Q() { state A; init A; trans A -> A { sync a?; }; }\n"
            "system P, Q;",
            {"P.0 Q.0", "P.3 Q.0", "P.2 Q.0"}},
        BatchCase{
            "DisabledGuardsOfferNothing",
            "chan a, b; int v = 0;\n"
            "process P() { state A; init A; trans A -> A { guard v == 1; }, A -> A { guard v == 1; sync a!; "
            "},"
            " A -> A { sync b!; }; }\n"
            "process Q() { state A; init A; trans A -> A { sync a?; }, A -> A { guard v == 1; sync b?; }; }\n"
            "system P, Q;",
            {}},
        BatchCase{"ChannelArrayElementChosenByAVariable",
                  "chan c[3]; int[0,2] i = 1;\n"
                  "process P() { state A; init A; trans A -> A { sync c[i]!; }; }\n"
                  "process Q() { state A; init A; trans A -> A { sync c[0]?; }, A -> A { sync c[1]?; },"
                  " A -> A { sync c[2]?; }; }\n"
                  "system P, Q;",
                  {"P.0 Q.1"}},
        BatchCase{"SendAndReceiveOfOneProcessNeverPair",
                  "chan a;\n"
                  "process P() { state A; init A; trans A -> A { sync a!; }, A -> A { sync a?; }; }\n"
                  "process Q() { state A; init A; trans A -> A { sync a?; }; }\n"
                  "system P, Q;",
                  {"P.0 Q.0"}},
        BatchCase{"LoneProcessCannotSynchroniseWithItself",
                  "chan a; broadcast chan b;\n"
                  "process P() { state A; init A; trans A -> A { sync a!; }, A -> A { sync a?; },"
                  " A -> A { sync b?; }; }\n"
                  "system P;",
                  {}},
        BatchCase{"BinaryChannelWithoutReceiversOffersNothing",
                  "chan a; int v = 0;\n"
                  "process P() { state A; init A; trans A -> A { sync a!; }; }\n"
                  "process Q() { state A; init A; trans A -> A { guard v == 1; sync a?; }; }\n"
                  "system P, Q;",
                  {}},
        BatchCase{"BroadcastWithoutEnabledReceiversIsTheSenderAlone",
                  "broadcast chan b; int v = 0;\n"
                  "process P() { state A; init A; trans A -> A { sync b!; }; }\n"
                  "process Q() { state A; init A; trans A -> A { guard v == 1; sync b?; }; }\n"
                  "system P, Q;",
                  {"P.0"}},
        BatchCase{"BroadcastWithoutAnyReceiverIsTheSenderAlone",
                  "broadcast chan b;\n"
                  "process P() { state A; init A; trans A -> A { sync b!; }; }\n"
                  "system P;",
                  {"P.0"}},
        BatchCase{"BroadcastTakesEveryEnabledReceiverOfOtherProcesses",
                  "broadcast chan b;\n"
                  "process S() { state A; init A; trans A -> A { sync b!; }, A -> A { sync b?; }; }\n"
                  "process R(const int k) { state A; init A; trans A -> A { guard k != 2; sync b?; }; }\n"
                  "R1 = R(1); R2 = R(2); R3 = R(3);\n"
                  "system S, R1, R2, R3;",
                  {"S.0 R1.0 R3.0"}},
        BatchCase{"BroadcastTuplesVaryTheLowestProcessFastest",
                  "broadcast chan b;\n"
                  "process S() { state A; init A; trans A -> A { sync b!; }; }\n"
                  "process R() { state A; init A; trans A -> A { sync b?; }, A -> A { sync b?; }; }\n"
                  "R1 = R(); R2 = R(); R3 = R();\n"
                  "system S, R1, R2, R3;",
                  {"S.0 R1.0 R2.0 R3.0", "S.0 R1.1 R2.0 R3.0", "S.0 R1.0 R2.1 R3.0", "S.0 R1.1 R2.1 R3.0",
                   "S.0 R1.0 R2.0 R3.1", "S.0 R1.1 R2.0 R3.1", "S.0 R1.0 R2.1 R3.1", "S.0 R1.1 R2.1 R3.1"}},
        BatchCase{"BroadcastSendersInListOrder",
                  "broadcast chan b;\n"
                  "process S() { state A; init A; trans A -> A { sync b!; }, A -> A { sync b!; }; }\n"
                  "process R() { state A; init A; trans A -> A { sync b?; }; }\n"
                  "system S, R;",
                  {"S.0 R.0", "S.1 R.0"}},
        BatchCase{"CommittedStateOffersOnlyCommittedUnsynchronisedEdges",
                  "process N() { state A; init A; trans A -> A { }; }\n"
                  "process C() { state A; commit A; init A; trans A -> A { }; }\n"
                  "system N, C;",
                  {"C.0"}},
        BatchCase{
            "CommittedStatePairsOnlyWithACommittedPartner",
            "chan a, b, c;\n"
            "process C() { state A; commit A; init A; trans A -> A { sync a!; }, A -> A { sync b?; }; }\n"
            "process N() { state A; init A; trans A -> A { sync a?; }, A -> A { sync b!; },"
            " A -> A { sync c!; }; }\n"
            "process M() { state A; init A; trans A -> A { sync c?; }; }\n"
            "system C, N, M;",
            {"C.0 N.0", "N.1 C.1"}},
        BatchCase{
            "CommittedStateBroadcastsOnlyWithACommittedParticipant",
            "broadcast chan d, e, f;\n"
            "process N() { state A; init A; trans A -> A { sync d!; }, A -> A { sync e!; }; }\n"
            "process C() { state A; commit A; init A; trans A -> A { sync d?; }, A -> A { sync f!; }; }\n"
            "process M() { state A; init A; trans A -> A { sync d?; }, A -> A { sync e?; }; }\n"
            "system N, C, M;",
            {"N.0 C.0 M.0", "C.1"}}),
    nameOf);

// ---- The protocol towards the next stage.

const char* const twoProcesses = "chan a;\n"
                                 "process P() { state A; init A; trans A -> A { }, A -> A { sync a!; }; }\n"
                                 "process Q() { state A; init A; trans A -> A { sync a?; }; }\n"
                                 "system P, Q;";

// The filter passes the same state pointer with every transition of the batch. The marker, whose
// transition starts with nullptr, is the one that hands the state over, so only its receiver
// releases it.
TEST_F(TransitionFilterFixture, SharesTheStateAndEndsWithTheMarkerThatHandsItOver)
{
    ASSERT_NO_FATAL_FAILURE(load(twoProcesses));
    SymbolicState* s = initialState();
    std::vector<std::pair<SymbolicState*, size_t>> seen;  // state and transition length per put
    filter.connect([&](Successor* x) {
        EXPECT_EQ(x->condition.get(), nullptr);
        // The subtraction turns the count into the number of edges. The marker's empty transition
        // gives 0, so nullTerminatedLength counts the terminating nullptr too.
        seen.emplace_back(x->state, static_cast<size_t>(nullTerminatedLength(x->transition) - 1));
        // Only the marker's state is released. Each earlier successor shares that same state.
        if (x->transition[0] == nullptr) x->state->release();
        return true;
    });
    filter.init();
    const size_t pooled = system->pooledStates();
    EXPECT_TRUE(filter.put(s));
    // P.0 is unsynchronised with one edge, P.1 Q.0 is the pair on a with two edges, and the marker
    // has none, all on the same s.
    const std::vector<std::pair<SymbolicState*, size_t>> expected{{s, 1}, {s, 2}, {s, 0}};
    EXPECT_EQ(seen, expected);
    // A single release, by the marker's receiver, shows that the filter neither released s itself
    // nor copied it per transition.
    EXPECT_EQ(system->pooledStates(), pooled + 1);
}

// A process with no edges gives an empty batch, yet the marker still comes and still carries the
// state back to the pool.
TEST_F(TransitionFilterFixture, StateWithoutTransitionsYieldsOnlyTheMarker)
{
    ASSERT_NO_FATAL_FAILURE(load("process P() { state A; init A; }\nsystem P;"));
    filter.connect(&recorder);
    filter.init();
    SymbolicState* s = initialState();
    const size_t pooled = system->pooledStates();
    EXPECT_TRUE(filter.put(s));
    EXPECT_TRUE(recorder.successors.empty());
    EXPECT_EQ(recorder.endMarkers, 1);
    EXPECT_EQ(system->pooledStates(), pooled + 1);  // the recorder gave the marker's state back
}

// The ordinary successors get the opposite answer to the marker. So put's result can only match
// markerAnswer if it comes from the marker alone.
TEST_F(TransitionFilterFixture, AnswersWhatTheNextStageAnswersToTheMarkerOnly)
{
    ASSERT_NO_FATAL_FAILURE(load(twoProcesses));
    // init runs once for both rounds, and only the connected stage is swapped between them.
    filter.init();
    for (const bool markerAnswer : {true, false}) {
        int puts = 0;
        filter.connect([&](Successor* x) {
            ++puts;
            if (x->transition[0] != nullptr) return !markerAnswer;
            x->state->release();
            return markerAnswer;
        });
        EXPECT_EQ(filter.put(initialState()), markerAnswer);
        // Two transitions and the marker, even when the ordinary successors answer false. A false
        // answer to them does not cut the batch short.
        EXPECT_EQ(puts, 3);
    }
}

TEST_F(TransitionFilterFixture, InitAgainLaysOutTheSameBatch)
{
    ASSERT_NO_FATAL_FAILURE(load(twoProcesses));
    filter.init();
    const std::vector<std::string> first = batchOfInitialState();
    recorder.clear();
    EXPECT_EQ(batchOfInitialState(), first);
    // P.0 is P's unsynchronised edge, and P.1 Q.0 is the pair on a.
    EXPECT_EQ(first, (std::vector<std::string>{"P.0", "P.1 Q.0"}));
}

// ---- Faults: the state goes back to its pool and the exception passes.

TEST_F(TransitionFilterFixture, RefusesAStateBeforeInit)
{
    // Without init, the put throws Bug, s goes back to its pool and nothing reaches the recorder.
    ASSERT_NO_FATAL_FAILURE(load(twoProcesses));
    filter.connect(&recorder);
    expectReleasedOn<Bug>(initialState());
    EXPECT_TRUE(recorder.successors.empty());
}

TEST_F(TransitionFilterFixture, RefusesASyncValueOutsideTheEdgesOneRecordedValue)
{
    ASSERT_NO_FATAL_FAILURE(
        load("chan a, b;\n"
             "process P() { state A; init A; trans A -> A { sync a!; }; }\n"
             "process Q() { state A; init A; trans A -> A { sync a?; }, A -> A { sync b?; }; }\n"
             "system P, Q;"));
    Edge* sender = edge("P", 0);
    // setSync keeps the sync expression and its text but replaces the recorded values with {2}.
    // The evaluated value then lies outside the values the layout was made from, and the put
    // throws Bug.
    sender->setSync(sender->getSync(), {2}, sender->getSyncText());  // it still sends on channel 1
    filter.connect(&recorder);
    filter.init();
    expectReleasedOn<Bug>(initialState());
}

TEST_F(TransitionFilterFixture, RefusesASyncValueOutsideTheEdgesRecordedValues)
{
    ASSERT_NO_FATAL_FAILURE(load("chan c[3]; int[0,2] i = 1;\n"
                                 "process P() { state A; init A; trans A -> A { sync c[i]!; }; }\n"
                                 "system P;"));
    Edge* sender = edge("P", 0);
    // With i = 1 the sender evaluates to a value lying between the recorded values 1 and 3. Being
    // between recorded values is not enough: the put still throws Bug.
    sender->setSync(sender->getSync(), {1, 3}, sender->getSyncText());  // it sends on channel 2
    filter.connect(&recorder);
    filter.init();
    expectReleasedOn<Bug>(initialState());
}

TEST_F(TransitionFilterFixture, RefusesAChannelBeyondTheChannelTable)
{
    ASSERT_NO_FATAL_FAILURE(load("chan a, b;\n"
                                 "process P() { state A; init A; trans A -> A { sync b!; }; }\n"
                                 "process Q() { state A; init A; trans A -> A { sync b?; }; }\n"
                                 "system P, Q;"));
    // The channel table is rebuilt after compiling with only a. The edges' channel b then has no
    // entry, and putting the initial state throws Bug.
    ChannelTable::clear();
    ChannelTable::add(false, false, "a");
    filter.connect(&recorder);
    filter.init();
    expectReleasedOn<Bug>(initialState());
}

TEST_F(TransitionFilterFixture, GivesTheStateBackWhenTheNextStageThrows)
{
    ASSERT_NO_FATAL_FAILURE(load(twoProcesses));
    // An exception from the next stage passes out of put unchanged, and the state is still
    // released.
    filter.connect([](Successor*) -> bool { throw std::runtime_error("next stage"); });
    filter.init();
    expectReleasedOn<std::runtime_error>(initialState());
}

// Each R has four enabled receivers, so the tuple count overflows before a single tuple is
// forwarded.
TEST_F(TransitionFilterFixture, ReportsACombinatorialExplosionOfBroadcastTuples)
{
    // Sixteen processes with four receivers each: 4^16 = 2^32 tuples do not fit 32 bits.
    std::string model = "broadcast chan b;\n"
                        "process S() { state A; init A; trans A -> A { sync b!; }; }\n"
                        "process R() { state A; init A; trans A -> A { sync b?; }, A -> A { sync b?; },"
                        " A -> A { sync b?; }, A -> A { sync b?; }; }\n";
    std::string names = "S";
    // Adds R1 to R16 as instances and to the system list after S, so R16 is the highest-numbered
    // process.
    for (int k = 1; k <= 16; ++k) {
        model += "R" + std::to_string(k) + " = R();\n";
        names += ", R" + std::to_string(k);
    }
    ASSERT_NO_FATAL_FAILURE(load(model + "system " + names + ";"));
    filter.connect(&recorder);
    filter.init();
    SymbolicState* s = initialState();
    const size_t pooled = system->pooledStates();
    try {
        filter.put(s);
        ADD_FAILURE() << "no exception";
    } catch (const SuccessorException& e) {
        // The exception names the channel in getSecond, and its first text holds a location of the
        // process at which the count overflowed.
        EXPECT_STREQ(e.what(), "Combinatorial explosion caused overflow!");
        EXPECT_STREQ(e.getSecond(), "b");
        EXPECT_NE(std::string(e.getFirst()).find("R16.A"), std::string::npos) << e.getFirst();
    }
    EXPECT_EQ(system->pooledStates(), pooled + 1);
    // No successor reached the recorder, so the overflow is detected before any tuple is
    // forwarded.
    EXPECT_TRUE(recorder.successors.empty());
}

// ---- Against a direct enumeration, state by state.

/// The edges of one transition as the recorder writes them.
std::string transitionText(const std::vector<const Edge*>& edges)
{
    std::string text;
    // Joins "process.edge" texts with single spaces in the order given, the same form the recorder
    // uses. For example, {P edge 1, Q edge 0} gives "P.1 Q.0".
    for (const Edge* e : edges) text += (text.empty() ? "" : " ") + e->getProcess()->getName() + "." + std::to_string(e->getNumber());
    return text;
}

/// Keeps the edges whose discrete guard holds; a failing edge is overwritten by the last one,
/// which is tested in its place.
void keepEnabled(SymbolicState* s, std::vector<const Edge*>& edges)
{
    // Removes by overwriting with the last edge, so order is not kept. k is not advanced after an
    // overwrite, so the moved edge is tested in turn. That is why the disabled-sender case expects
    // P.3 before P.2.
    for (size_t k = 0; k < edges.size();) {
        if (edges[k]->evaluateDiscreteGuard(s)) {
            ++k;
        } else {
            edges[k] = edges.back();
            edges.pop_back();
        }
    }
}

/// The broadcast tuples of sender over the enabled receivers of the other processes, the
/// lowest-numbered receiving process varying fastest; none in a committed state without a
/// committed participant.
void broadcastTuples(const Edge* sender, const std::vector<const Edge*>& receivers, bool committed,
                     std::vector<std::string>& batch)
{
    // The map is keyed by process number, so iteration goes in ascending process order. Receivers
    // of the sender's own process are dropped.
    std::map<int, std::vector<const Edge*>> byProcess;
    bool someCommitted = sender->getSource()->isCommitted();
    for (const Edge* r : receivers) {
        if (r->getProcess() == sender->getProcess()) continue;
        byProcess[r->getProcess()->getNumber()].push_back(r);
        someCommitted = someCommitted || r->getSource()->isCommitted();
    }
    // In a committed state the broadcast is offered only if the sender's or some receiver's source
    // location is committed.
    if (committed && !someCommitted) return;
    // A mixed-radix counter with one digit per receiving process, the first digit being the lowest
    // process. With three processes of two receivers each, it runs 000, 100, 010, 110, ... and
    // gives the eight tuples of BroadcastTuplesVaryTheLowestProcessFastest.
    std::vector<size_t> digit(byProcess.size(), 0);
    for (;;) {
        std::vector<const Edge*> tuple{sender};
        size_t k = 0;
        // Every receiving process takes part with exactly one receiver, the one its digit selects.
        for (const auto& entry : byProcess) tuple.push_back(entry.second[digit[k++]]);
        batch.push_back(transitionText(tuple));
        k = 0;
        // Increments the first digit and carries into the next while a digit wraps back to 0.
        for (auto entry = byProcess.begin(); entry != byProcess.end(); ++entry, ++k) {
            if (++digit[k] < entry->second.size()) break;
            digit[k] = 0;
        }
        // k reaches the size only after every digit has wrapped, that is, after the last
        // combination. With no receiving process this happens at once, so the sender alone is one
        // tuple, e.g. "P.0".
        if (k == byProcess.size()) return;
    }
}

/// The batch of s by the rules of the transition filter, with a map of senders and receivers by
/// channel number in place of laid-out lists.
std::vector<std::string> directBatch(System& system, SymbolicState* s)
{
    std::vector<std::string> batch;
    std::map<int, std::vector<const Edge*>> senders, receivers;
    // The committed flag belongs to the whole state. When it is set, only edges from committed
    // locations may act alone, and each synchronisation needs a committed participant.
    const bool committed = s->isCommitted();
    for (const Counted<Process>& process : system.getProcesses()) {
        const Location* at = s->locations[static_cast<size_t>(process->getNumber())];
        for (const Counted<Edge>& edge : process->outgoingEdges(at->getLocalNumber())) {
            // A positive value sends on channel v, a negative value receives on channel -v, and 0
            // means no synchronisation.
            const int v = edge->getSync()->evaluate(s);
            if (v > 0) {
                senders[v].push_back(edge.get());
            } else if (v < 0) {
                receivers[-v].push_back(edge.get());
            } else if ((!committed || at->isCommitted()) && edge->evaluateDiscreteGuard(s)) {
                batch.push_back(transitionText({edge.get()}));
            }
        }
    }
    // std::map iterates channels in ascending number. Urgency and channel priorities are not
    // looked at here, so the comparison expects the filter's batch to ignore them too.
    for (auto& [channel, sending] : senders) {
        // operator[] gives an empty receiver list for a channel that only has senders.
        std::vector<const Edge*>& receiving = receivers[channel];
        const bool broadcast = ChannelTable::isBroadcast(channel);
        // A binary channel with no receiver at all is skipped before its guards are checked. A
        // broadcast goes on, since its sender may act alone.
        if (receiving.empty() && !broadcast) continue;
        keepEnabled(s, sending);
        keepEnabled(s, receiving);
        for (const Edge* sender : sending) {
            if (broadcast) {
                broadcastTuples(sender, receiving, committed, batch);
                continue;
            }
            for (const Edge* receiver : receiving) {
                if (sender->getProcess() == receiver->getProcess()) continue;
                // In a committed state a pair is offered only if the sender's or the receiver's
                // source location is committed.
                if (committed && !sender->getSource()->isCommitted() && !receiver->getSource()->isCommitted())
                    continue;
                batch.push_back(transitionText({sender, receiver}));
            }
        }
    }
    return batch;
}

TEST_F(TransitionFilterFixture, EveryStateGivesTheBatchOfADirectEnumeration)
{
    // Arrays indexed by variables and by constants, a large array of which edges use two
    // elements, a channel no edge uses, urgent and broadcast channels, priorities and a
    // committed location; every combination of locations and values.
    ASSERT_NO_FATAL_FAILURE(load(
        "chan c[4]; urgent chan u[3]; broadcast chan b[3]; chan unused; chan wide[1000];\n"
        "chan priority c < b; int[0,3] i; int[0,2] j;\n"
        "process P() { state A, B; commit B; init A; trans A -> A { sync c[i]!; },"
        " A -> B { guard j != 1; sync b[j]!; }, A -> A { sync u[j]?; }, A -> A { }, B -> A { sync c[3]?; },"
        " B -> A { guard i > 0; sync b[i % 3]?; }, B -> B { sync wide[999]!; }, A -> A { sync wide[7]?; }; }\n"
        "process Q() { state A, B; init A; trans A -> A { sync c[i]?; }, A -> B { sync c[2]?; },"
        " A -> A { guard i != 2; sync b[j]?; }, A -> A { sync b[j]?; }, A -> A { sync u[i % 3]!; },"
        " B -> A { sync c[3]!; }, B -> B { guard j > 0; sync b[0]!; }, B -> A { sync b[1]?; },"
        " A -> A { sync wide[999]?; }, B -> B { sync wide[7]!; }; }\n"
        "Q1 = Q(); Q2 = Q();\n"
        "system P, Q1, Q2;"));
    filter.connect(&recorder);
    filter.init();
    const Variable* i = system->findVariable("i");
    const Variable* j = system->findVariable("j");
    int nonEmpty = 0;
    // Bit p of locations picks location A (0) or B (1) of process p, giving 8 combinations of 3
    // processes. With i in 0..3 and j in 0..2, that makes 96 states.
    for (int locations = 0; locations < 8; ++locations) {
        for (int iValue = 0; iValue <= 3; ++iValue) {
            for (int jValue = 0; jValue <= 2; ++jValue) {
                SymbolicState* s = initialState();
                for (size_t p = 0; p < 3; ++p)
                    s->locations[p] = system->getProcesses()[p]->getLocations()[(locations >> p) & 1];
                // Both values lie within the declared ranges, so setValueOf must accept them.
                ASSERT_TRUE(system->setValueOf(i->getIndex(), s, iValue));
                ASSERT_TRUE(system->setValueOf(j->getIndex(), s, jValue));
                // The expectation is taken before the put, so it reflects s exactly as set up.
                const std::vector<std::string> expected = directBatch(*system, s);
                recorder.clear();
                filter.put(s);
                EXPECT_EQ(recorder.transitions(), expected)
                    << "locations " << locations << ", i = " << iValue << ", j = " << jValue;
                nonEmpty += expected.empty() ? 0 : 1;
            }
        }
    }
    // More than 80 of the 96 states must have a non-empty batch, so the comparison is not mostly
    // between empty batches.
    EXPECT_GT(nonEmpty, 80);
}

}  // namespace
