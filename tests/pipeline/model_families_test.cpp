// The successors of the initial state of small instances of the benchmark families, computed by
// the transition, successor and delay filters and compared with counts worked out by hand.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pipeline/delay_filter.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor_filter.h"
#include "pipeline/successor_fixture.h"
#include "pipeline/transition_filter.h"

namespace {

struct FamilyCase
{
    const char* name;
    const char* file;                      ///< under tests/models
    std::vector<std::string> transitions;  ///< the transition filter's batch, in order
    size_t successors;                     ///< those left after the clock guards and invariants
};

class FamilySuccessors : public fixtures::SuccessorFixture, public ::testing::WithParamInterface<FamilyCase>
{
protected:
    void SetUp() override
    {
        SuccessorFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(parseXml(fixtures::modelText(GetParam().file)));
        system = compiler->compile();
        system->finalizeProcesses();
        pipeline::sendProperty(transitions, pipeline::systemKey, system.get());
        transitions.init();
    }

    /// The initial state delayed as a search starts it.
    SymbolicState* delayedInitialState()
    {
        fixtures::SuccessorRecorder start;
        delay.connect(&start);
        Successor initial{initialState(), emptyEdgeTuple, nullptr};
        EXPECT_TRUE(delay.put(&initial));
        SymbolicState* s = start.successors.at(0).state;
        start.successors.clear();  // the state is handed on, not given back
        return s;
    }

    TransitionFilter transitions;
    SuccessorFilter successors;
    DelayFilter delay;
};

TEST_P(FamilySuccessors, OfTheInitialStateMatchTheHandCount)
{
    SymbolicState* s = delayedInitialState();
    fixtures::SuccessorRecorder offered(true), reached;
    // Behind the transition filter: record, give each transition a state of its own, and run it
    // through the successor and delay filters.
    transitions.connect([&](Successor* x) {
        offered.put(x);
        if (x->transition[0] == nullptr) return true;
        Successor own{x->state->clone(), x->transition, nullptr};
        successors.put(&own);
        return true;
    });
    successors.connect(&delay);
    delay.connect(&reached);
    EXPECT_TRUE(transitions.put(s));
    EXPECT_EQ(offered.transitions(), GetParam().transitions);
    EXPECT_EQ(offered.endMarkers, 1);
    EXPECT_EQ(reached.successors.size(), GetParam().successors);
}

// The counts, from the model texts (each family at N = 2):
// - fischer: both processes start in A with id = 0; the only edge out of A (guard id == 0) is
//   unsynchronised and enabled in each, and its target req (x <= K) admits x = 0: 2 and 2.
// - csmacd: the bus is Idle, both stations Wait. Only "begin" has a sender (each station) and a
//   receiver (the bus); busy and cd have no sender outside Active and Loop: 2 pairs, no clock
//   guards, Start (x <= L) admits x = 0: 2 and 2.
// - fddi: the ring (R, in q1 with t <= 0, so the delay leaves every clock at 0) sends on TT[0];
//   P1 in q0 has two receivers on it, guarded trt >= 100 and trt < 100. A discrete guard tests
//   its clock constraints for satisfiability on the source zone, so trt >= 100 is dropped before
//   pairing: 1 pair, and q2 (trt <= 20) admits it: 1 and 1.
// - train_gate: the gate is Free with length = 0, so its go senders are disabled and its appr
//   receivers enabled; each train in Safe sends on its own appr channel: appr[0] then appr[1],
//   Appr (x <= 20) admits x = 0: 2 and 2.
INSTANTIATE_TEST_SUITE_P(
    Families, FamilySuccessors,
    ::testing::Values(
        FamilyCase{"Fischer", "families/fischer_2.xml", {"P1.0", "P2.0"}, 2},
        FamilyCase{"CsmaCd", "families/csmacd_2.xml", {"Station1.0 Bus.0", "Station2.0 Bus.0"}, 2},
        FamilyCase{"Fddi", "families/fddi_2.xml", {"R.0 P1.1"}, 1},
        FamilyCase{"TrainGate", "families/train_gate_2.xml", {"Train1.0 Gate.1", "Train2.0 Gate.6"}, 2}),
    [](const ::testing::TestParamInfo<FamilyCase>& info) { return info.param.name; });

}  // namespace
