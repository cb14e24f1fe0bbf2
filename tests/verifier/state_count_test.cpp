// The states explored and stored by full searches of small instances of the benchmark families,
// against the figures of the benchmark notes: a change to extrapolation or storage that alters
// the state space shows here at once.
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "tests/verifier/checker_session.h"
#include "verifier/verdict.h"

namespace {

using verifiertest::CheckerSession;
using verifiertest::RecordingJob;

struct FamilyCount
{
    const char* name;
    const char* model;  ///< under tests/models, without ".xml"; its query is the ".q" file
    long explored;
    long stored;
};

/// Shown by name when gtest prints a parameter.
void PrintTo(const FamilyCount& row, std::ostream* out) { *out << row.name; }

// Breadth-first, automatic extrapolation, no trace; every query holds.
const FamilyCount familyCounts[] = {
    {"Fischer6", "families/fischer_6", 3458, 2378},
    {"CsmaCd8", "families/csmacd_8", 20738, 20738},
    {"Fddi6", "families/fddi_6", 649, 116},
    {"Fddi8", "families/fddi_8", 2451, 186},
    {"TrainGate4", "families/train_gate_4", 13044, 8544},
};

/// The representations whose counts the notes give (the same for both).
const verifiertest::RepresentationCase storeCases[] = {verifiertest::exactCase, verifiertest::compactCase};

std::string queryOf(const FamilyCount& row)
{
    std::ifstream in(fixtures::modelPath(std::string(row.model) + ".q"));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using CountParam = std::tuple<FamilyCount, verifiertest::RepresentationCase>;

class FamilyStateCount : public ::testing::TestWithParam<CountParam>
{};

TEST_P(FamilyStateCount, MatchesTheBenchmarkFigures)
{
    const auto& [row, store] = GetParam();
    ModelCheckerOptions options = verifiertest::optionsWith(store);
    options.progress = true;  // the job counts the explored states through its ticks
    CheckerSession session = CheckerSession::fromFile(std::string(row.model) + ".xml", options);
    Counted<RecordingJob> job = session.run(queryOf(row));
    EXPECT_EQ(statusLetter(job->status), 'T');
    EXPECT_EQ(job->explored, row.explored);
    EXPECT_EQ(job->stored(), row.stored);
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyStateCount,
                         ::testing::Combine(::testing::ValuesIn(familyCounts),
                                            ::testing::ValuesIn(storeCases)),
                         [](const ::testing::TestParamInfo<CountParam>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
