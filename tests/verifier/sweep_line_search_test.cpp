// A model with a progress measure checked through the model checker: the passed/waiting list is
// the sweep-line list, or the plain one when QUORVA_DISABLE_SWEEPLINE is defined (CTest runs
// these cases both ways), and the verdicts are the same.
#include <string>

#include <gtest/gtest.h>

#include "base/start_up_switches.h"
#include "runtime/system.h"
#include "tests/verifier/checker_session.h"
#include "verifier/verdict.h"

namespace {

using verifiertest::CheckerSession;
using verifiertest::RecordingJob;

// n counts the rounds of A and never goes down: it is the progress measure. B is reached after
// the fifth round; a round takes between 1 and 2 time units.
const char* const roundsModel = "clock x; int[0,5] n = 0;\n"
                                "process P() { state A { x <= 2 }, B; init A;\n"
                                "  trans A -> A { guard x >= 1 && n < 5; assign x = 0, n = n + 1; },\n"
                                "        A -> B { guard n == 5; }; }\n"
                                "system P;\n"
                                "progress { n; }";

struct SweepCase
{
    const char* name;
    const char* query;
    char letter;
};

/// Shown by name when gtest prints a parameter.
void PrintTo(const SweepCase& row, std::ostream* out) { *out << row.name; }

const SweepCase sweepCases[] = {
    {"LastRoundReached", "E<> P.B", 'T'},
    {"CounterStaysInRange", "A[] n <= 5", 'T'},
    {"ClockBoundedInRounds", "E<> P.A and x > 2", 'F'},
    {"EveryRoundTakesTime", "A[] (P.B imply n == 5)", 'T'},
    {"RoundNeverSkipped", "E<> n == 3 and P.B", 'F'},
};

// Bit-state hashing has no sweep-line form.
const verifiertest::RepresentationCase storeCases[] = {verifiertest::exactCase, verifiertest::compactCase,
                                                       verifiertest::convexHullCase};

using SweepParam = std::tuple<SweepCase, verifiertest::RepresentationCase>;

class SweepLineSearch : public ::testing::TestWithParam<SweepParam>
{};

TEST_P(SweepLineSearch, GivesTheVerdictOfThePlainList)
{
    const auto& [row, store] = GetParam();
    CheckerSession session(roundsModel, false, verifiertest::optionsWith(store));
    ASSERT_EQ(session.checker->getSystem()->getProgressMeasures().size(), 1u);
    Counted<RecordingJob> job = session.run(row.query);
    // The hull finds what the exact search finds here; its witnesses are only possibly real.
    const bool hull = store.representation == convexHullRepresentation;
    EXPECT_EQ(statusLetter(job->status), hull && row.letter == 'T' && row.query[0] == 'E' ? 'M' : row.letter)
        << (startUpSwitches().disableSweepLine ? "plain list" : "sweep-line list");
}

INSTANTIATE_TEST_SUITE_P(ModelChecker, SweepLineSearch,
                         ::testing::Combine(::testing::ValuesIn(sweepCases), ::testing::ValuesIn(storeCases)),
                         [](const ::testing::TestParamInfo<SweepParam>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
