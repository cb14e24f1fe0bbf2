// Symmetry reduction never changes a verdict: small symmetric models with scalarset-indexed data
// in every position, each query checked by quorva-check with the reduction and without it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "check_tool_run.h"

namespace {

using e2e::runCheck;
using e2e::ToolRun;

using Fills = std::vector<std::pair<std::string, std::string>>;

struct SymmetryCase
{
    std::string name;
    std::string file;  ///< under tests/models/symmetry
    Fills fills;       ///< placeholder of the file, its text
    std::string query;
    char verdict;
    /// What the search with the reduction reports, as with every array laid out element by
    /// element (before arrays of records became one record): "explored N stored M".
    std::string reduced;
};

void PrintTo(const SymmetryCase& row, std::ostream* out) { *out << row.name; }

/// text with &, < and > written as XML entities.
std::string escaped(const std::string& text)
{
    std::string xml;
    for (const char c : text) {
        switch (c) {
        case '&':
            xml += "&amp;";
            break;
        case '<':
            xml += "&lt;";
            break;
        case '>':
            xml += "&gt;";
            break;
        default:
            xml += c;
        }
    }
    return xml;
}

/// The model of row with its placeholders filled in, written to a temporary file.
std::string writeModel(const SymmetryCase& row)
{
    std::ifstream in(std::string(QUORVA_TEST_MODELS) + "/symmetry/" + row.file);
    std::ostringstream file;
    file << in.rdbuf();
    std::string xml = file.str();
    EXPECT_FALSE(xml.empty()) << row.file;
    for (const auto& [placeholder, fill] : row.fills) {
        EXPECT_NE(xml.find(placeholder), std::string::npos) << placeholder;
        const std::string text = escaped(fill);
        for (size_t at = xml.find(placeholder); at != std::string::npos;
             at = xml.find(placeholder, at + text.size()))
            xml.replace(at, placeholder.size(), text);
    }
    const std::string path =
        ::testing::TempDir() + "quorva-symmetry-" + row.name + "-" + std::to_string(getpid()) + ".xml";
    std::ofstream(path) << xml;
    return path;
}

/// "verdict V explored N stored M" of the tool's output (its figures before the seconds).
std::string searchFigures(const std::string& output) { return output.substr(0, output.find(" seconds")); }

class SymmetryVerdicts : public ::testing::TestWithParam<SymmetryCase>
{};

TEST_P(SymmetryVerdicts, AreThoseOfTheSearchWithoutIt)
{
    const SymmetryCase& row = GetParam();
    const std::string model = writeModel(row);
    const std::string arguments = "'" + model + "' '" + row.query + "'";
    const ToolRun reduced = runCheck(arguments, "unset QUORVA_DISABLE_SYMMETRY; ");
    const ToolRun full = runCheck(arguments, "QUORVA_DISABLE_SYMMETRY=1 ");
    std::remove(model.c_str());
    const std::string verdict = std::string("verdict ") + row.verdict;
    EXPECT_EQ(searchFigures(reduced.output), verdict + " " + row.reduced) << reduced.output;
    EXPECT_EQ(full.output.substr(0, verdict.size()), verdict) << full.output;
}

/// A declaration of own_slot.xml: P(i) sets the slot, then finds it set (C) or clear (Err).
struct OwnSlot
{
    const char* name;
    const char* declarations;
    const char* slot;               ///< as P(i) names its slot
    const char* locals = "";        ///< P's own declarations
    const char* queried = nullptr;  ///< as the query names the slot of P(i); slot when null
    const char* write = nullptr;    ///< how P(i) sets it; "slot = 1" when null
    const char* read = nullptr;     ///< how P(i) reads it; slot when null
};

const char* const functions = "int[0,1] m[1][Id];\n"
                              "void mark(int[0,1] &row[Id], Id k) { row[k] = 1; }\n"
                              "int valueAt(const int[0,1] row[Id], Id k) { return row[k]; }";

const OwnSlot ownSlots[] = {
    {"OuterDimension", "int[0,1] m[Id];", "m[i]"},
    {"InnerDimension", "int[0,1] m[1][Id];", "m[0][i]"},
    {"InnerOfThreeDimensions", "int[0,1] m[2][2][Id];", "m[1][0][i]"},
    {"MiddleDimension", "int[0,1] m[1][Id][2];", "m[0][i][1]"},
    {"RecordField", "typedef struct { int[0,1] v[Id]; } R; R r[1];", "r[0].v[i]"},
    {"RecordsInTheInnerDimension", "typedef struct { int[0,1] x; int[0,1] y; } R; R m[1][Id];", "m[0][i].y"},
    {"ScalarsetInANestedRecord", "typedef struct { int[0,1] a; struct { int[0,1] v[Id]; } s[2]; } R; R r[2];",
     "r[1].s[0].v[i]"},
    {"RecordsInARecordField",
     "typedef struct { int[0,1] x; int[0,1] y; } C; typedef struct { C c[Id]; } Row; Row rows[2];",
     "rows[1].c[i].y"},
    {"MetaInnerDimension", "meta int[0,1] m[1][Id];", "m[0][i]"},
    {"BoolInnerDimension", "bool m[1][Id];", "m[0][i]"},
    {"TemplateLocal", "", "own[0][i]", "int[0,1] own[1][Id];", "P(i).own[0][i]"},
    {"FunctionArrayParameters", functions, "m[0][i]", "", nullptr, "mark(m[0], i)", "valueAt(m[0], i)"},
};

/// What the search with the reduction reports on own_slot.xml, for every slot and both queries.
const char* const ownSlotFigures = "explored 6 stored 6";

/// The models besides own_slot.xml.
const SymmetryCase otherCases[] = {
    // Writing another process's slot: as one record, the meta array lost states (F) and the int
    // array took more states (15) than the search without the reduction (12).
    {"MetaOtherProcessSlot_BothReachD",
     "other_slot.xml",
     {{"TYPE", "meta int[0,3]"}},
     "E<> forall (i : Id) P(i).D",
     'T',
     "explored 8 stored 9"},
    {"IntOtherProcessSlot_BothReachD",
     "other_slot.xml",
     {{"TYPE", "int[0,3]"}},
     "E<> forall (i : Id) P(i).D",
     'T',
     "explored 8 stored 9"},
    // Channel arrays and a template-local array indexed by Id in their inner dimension.
    {"KeeperLocalArray_ErrUnreachable",
     "keeper.xml",
     {},
     "E<> exists (i : Id) P(i).Err",
     'F',
     "explored 3 stored 3"},
    {"KeeperLocalArray_MarkedInB",
     "keeper.xml",
     {},
     "A[] forall (i : Id) (P(i).B imply K.marked[0][i] == 1)",
     'T',
     "explored 3 stored 3"},
};

std::vector<SymmetryCase> symmetryCases()
{
    std::vector<SymmetryCase> cases;
    for (const OwnSlot& own : ownSlots) {
        const std::string queried = own.queried != nullptr ? own.queried : own.slot;
        const Fills fills{{"DECLARATIONS", own.declarations},
                          {"LOCALS", own.locals},
                          {"WRITE", own.write != nullptr ? own.write : std::string(own.slot) + " = 1"},
                          {"READ", own.read != nullptr ? own.read : own.slot}};
        cases.push_back({std::string(own.name) + "_ErrUnreachable", "own_slot.xml", fills,
                         "E<> exists (i : Id) P(i).Err", 'F', ownSlotFigures});
        cases.push_back({std::string(own.name) + "_SetInB", "own_slot.xml", fills,
                         "A[] forall (i : Id) (P(i).B imply " + queried + " == 1)", 'T', ownSlotFigures});
    }
    cases.insert(cases.end(), std::begin(otherCases), std::end(otherCases));
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Models, SymmetryVerdicts, ::testing::ValuesIn(symmetryCases()),
                         [](const ::testing::TestParamInfo<SymmetryCase>& info) { return info.param.name; });

}  // namespace
