// The system builder: templates, locations, edges, selects, instantiations, the system line,
// priorities and progress measures, read from model texts and XML model files.

#include "model_files.h"

#include "lang/core/expression.h"
#include "lang/core/records.h"
#include "lang/core/system.h"
#include "lang/core/type.h"
#include "lang/readers/parser.h"
#include "lang/readers/system_builder.h"
#include "lang/readers/xml_reader.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

namespace E = VELK::ExprKind;
namespace T = VELK::TypeKind;

using modelfiles::describe;
using modelfiles::messages;

// Each test gets a fresh system. The helpers wrap it in a new SystemBuilder on each call, so
// repeated calls add to the same system.
class SystemBuilderTest : public ::testing::Test
{
protected:
    VELK::TimedAutomataSystem system;

    // Parses a whole model text (new syntax) into the system.
    void parse(const char* text)
    {
        // The builder lives only for this call; what it builds stays in system.
        VELK::SystemBuilder builder(&system);
        // The return code is not checked; tests read system.getErrors() instead.
        VELK::parseModelText(text, &builder, true);
    }

    // Reads an XML model file into the system.
    void readFile(const char* name)
    {
        VELK::SystemBuilder builder(&system);
        const std::string xml = modelfiles::modelText(name);
        // On failure, an ASSERT in a void helper ends only this helper, not the calling test.
        ASSERT_EQ(VELK::parseXMLModelBuffer(xml.c_str(), &builder, true), 0);
    }

    // index must be below the number of templates, because std::next walks the list without a
    // bound check.
    VELK::template_t& templ(int index) { return *std::next(system.getTemplates().begin(), index); }

    VELK::edge_t& edge(int templateIndex, int index)
    {
        return *std::next(templ(templateIndex).edges.begin(), index);
    }

    VELK::symbol_t global(const std::string& name)
    {
        VELK::symbol_t symbol;
        // Tests call empty() on the result to check that a name was never declared globally.
        system.getGlobals().frame.resolve(name, symbol);
        return symbol;
    }

    VELK::instance_t& instance(const std::string& name)
    {
        // Valid only for a global whose data is an instance_t, such as a named instantiation.
        return *static_cast<VELK::instance_t*>(global(name).getData());
    }

    // Message texts only; describe() also adds the XML path and position where those matter.
    std::vector<std::string> errors() { return messages(system.getErrors()); }
};

bool isConstantOne(const VELK::expression_t& e)
{
    // An empty expression does not count as one. The builder uses the constant 1 for a missing
    // guard or update.
    return !e.empty() && e.getKind() == E::NAT && e.getValue() == 1;
}

TEST_F(SystemBuilderTest, NewEdgeHasConstantGuardAndUpdateAndItsOwnSelectScope)
{
    parse("process P() { state A, B; init A; trans A -> B { }; }\nsystem P;");
    ASSERT_EQ(errors(), std::vector<std::string>{});
    // With no labels, the edge gets guard and update 1, no sync and a select frame. The frame
    // exists though it holds nothing, and its parent is the template's frame.
    const VELK::edge_t& e = edge(0, 0);
    EXPECT_TRUE(isConstantOne(e.guard));
    EXPECT_TRUE(isConstantOne(e.assign));
    EXPECT_TRUE(e.sync.empty());
    EXPECT_TRUE(e.controllable);
    EXPECT_EQ(e.src->uid.getName(), "A");
    EXPECT_EQ(e.dst->uid.getName(), "B");
    ASSERT_FALSE(e.select.empty());
    EXPECT_TRUE(e.select.getParent() == templ(0).frame);
    EXPECT_EQ(templ(0).initialLocation.getName(), "A");
}

TEST_F(SystemBuilderTest, EdgeLabelsFillTheEdge)
{
    parse("chan c; int v;\n"
          "process P() { state A; init A; trans A -u-> A { select i : int[0,2]; guard v < i;"
          " sync c?; assign v = i; }; }\nsystem P;");
    ASSERT_EQ(errors(), std::vector<std::string>{});
    const VELK::edge_t& e = edge(0, 0);
    // -u-> marks the edge uncontrollable, while -> leaves it controllable.
    EXPECT_FALSE(e.controllable);
    EXPECT_EQ(e.guard.toString(), "v < i");
    EXPECT_EQ(e.assign.toString(), "v = i");
    ASSERT_FALSE(e.sync.empty());
    EXPECT_EQ(e.sync.getKind(), E::SYNC);
    EXPECT_EQ(e.sync.getValue(), 0);
    ASSERT_EQ(e.select.getSize(), 1u);
    // A select variable is constant inside its edge.
    EXPECT_TRUE(e.select[0].getType().isKind(T::CONST));
    // The guard's i is the select variable.
    EXPECT_TRUE(e.guard[1].getSymbol() == e.select[0]);
}

TEST_F(SystemBuilderTest, RefusedEdgeChangesNoOtherEdgeAndKeepsTheScopes)
{
    // The second and third transitions of the second template are refused. The two edges kept are
    // the first one and the one after the refused ones.
    readFile("edge_faults.xml");
    EXPECT_EQ(
        describe(system.getErrors()),
        (std::vector<std::string>{"No such location (source) @ /nta/template[2]/transition[2] 1:0",
                                  "No such location (destination) @ /nta/template[2]/transition[3] 1:0"}));
    VELK::template_t& second = templ(1);
    ASSERT_EQ(second.edges.size(), 2u);
    const VELK::edge_t& before = edge(1, 0);
    EXPECT_EQ(before.guard.toString(), "v > 0");
    EXPECT_EQ(before.assign.toString(), "v = 1");
    EXPECT_TRUE(before.sync.empty());
    EXPECT_EQ(before.select.getSize(), 0u);
    // The edge after the refused ones still resolves its locations in the template.
    const VELK::edge_t& after = edge(1, 1);
    // nr counts only kept edges, so the edge after the two refused ones is numbered 1.
    EXPECT_EQ(after.nr, 1);
    EXPECT_EQ(after.src->uid.getName(), "T");
    EXPECT_EQ(after.guard.toString(), "v < 5");
    EXPECT_TRUE(isConstantOne(after.assign));
    EXPECT_EQ(system.getProcesses().size(), 2u);
}

TEST_F(SystemBuilderTest, RefusedEdgeDirectlyLeavesTheTemplateScope)
{
    VELK::SystemBuilder builder(&system);
    // Registers a position before any call that may report an error.
    builder.addPosition(1, 0, 1, "");
    builder.procBegin("P");
    builder.procState("A", false);
    builder.procEdgeBegin("A", "A", true);
    builder.procEdgeEnd("A", "A");
    // This edge names the undeclared Z. Its guard, sync and select are given and then discarded
    // with it; none of them reach the first edge.
    builder.procEdgeBegin("A", "Z", true);
    builder.exprNar(7);
    builder.procGuard();
    builder.exprNar(8);
    builder.procSync(1);
    builder.typeInt(0);
    builder.procSelect("k");
    builder.procEdgeEnd("A", "Z");
    // Declared after the refused edge. Finding it in the template frame and not the global one
    // shows that the refused edge's select scope was left.
    builder.procState("B", false);  // still declared in the template
    builder.procEnd();
    EXPECT_EQ(errors(), std::vector<std::string>{"No such location (destination)"});
    ASSERT_EQ(templ(0).edges.size(), 1u);
    EXPECT_TRUE(isConstantOne(edge(0, 0).guard));
    EXPECT_TRUE(edge(0, 0).sync.empty());
    EXPECT_EQ(edge(0, 0).select.getSize(), 0u);
    EXPECT_NE(templ(0).frame.getIndexOf("B"), -1);
    EXPECT_EQ(system.getGlobals().frame.getIndexOf("B"), -1);
}

struct SelectCase
{
    const char* name;
    const char* type;
    const char* error;  // "" when accepted
};

class Selects : public SystemBuilderTest, public ::testing::WithParamInterface<SelectCase>
{};

TEST_P(Selects, AcceptRangesOfIntegersAndScalarSets)
{
    const std::string text = std::string("typedef scalar[3] S;\n"
                                         "process P() { state A; init A; trans A -> A { select x : ") +
                             GetParam().type + "; }; }\nsystem P;";
    parse(text.c_str());
    // An empty error string means the type is expected to be accepted.
    const bool accepted = *GetParam().error == '\0';
    EXPECT_EQ(errors(), accepted ? std::vector<std::string>{} : std::vector<std::string>{GetParam().error});
    const VELK::frame_t& select = edge(0, 0).select;
    // A refused select type adds no variable, yet the edge itself is still built.
    ASSERT_EQ(select.getSize(), accepted ? 1u : 0u);
    if (accepted) {
        EXPECT_TRUE(select[0].getType().isKind(T::CONST));
    }
}

INSTANTIATE_TEST_SUITE_P(SystemBuilder, Selects,
                         ::testing::Values(SelectCase{"BoundedInt", "int[0,3]", ""},
                                           SelectCase{"PlainIntHasItsDefaultRange", "int", ""},
                                           SelectCase{"ScalarSet", "S", ""},
                                           SelectCase{"Bool", "bool", "Scalar set or integer expected"},
                                           SelectCase{"Clock", "clock", "Scalar set or integer expected"},
                                           SelectCase{"ConstIntWithoutRange", "const int", "Range expected"}),
                         [](const ::testing::TestParamInfo<SelectCase>& info) { return info.param.name; });

struct MarkCase
{
    const char* name;
    const char* marks;
    const char* error;
    // committed and urgent give the expected location type after all the marks are applied.
    bool committed;
    bool urgent;
};

class LocationMarks : public SystemBuilderTest, public ::testing::WithParamInterface<MarkCase>
{};

// The first of commit and urgent applied to a location stays, and the second is reported and
// ignored: "urgent A; commit A;" leaves A urgent only.
TEST_P(LocationMarks, KeepTheFirstOfCommittedAndUrgent)
{
    const std::string text =
        std::string("int v;\nprocess P() { state A; ") + GetParam().marks + " init A; }\nsystem P;";
    parse(text.c_str());
    EXPECT_EQ(errors(), *GetParam().error == '\0' ? std::vector<std::string>{}
                                                  : std::vector<std::string>{GetParam().error});
    // front() is A, the template's only location.
    const VELK::type_t type = templ(0).locations.front().uid.getType();
    EXPECT_EQ(type.isKind(T::COMMITTED), GetParam().committed);
    EXPECT_EQ(type.isKind(T::URGENT), GetParam().urgent);
}

INSTANTIATE_TEST_SUITE_P(
    SystemBuilder, LocationMarks,
    ::testing::Values(MarkCase{"Committed", "commit A;", "", true, false},
                      MarkCase{"Urgent", "urgent A;", "", false, true},
                      MarkCase{"UrgentThenCommitted", "urgent A; commit A;",
                               "States cannot be committed and urgent at the same time", false, true},
                      MarkCase{"CommittedThenUrgent", "commit A; urgent A;",
                               "States cannot be committed and urgent at the same time", true, false},
                      MarkCase{"VariableMarked", "commit v;", "Location expected", false, false}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return info.param.name; });

TEST_F(SystemBuilderTest, LocationFaults)
{
    // Both A's are kept as locations despite the duplicate error. init names the variable v, so no
    // initial location is set.
    parse("int v;\nprocess P() { state A, A; init v; }\nsystem P;");
    EXPECT_EQ(errors(), (std::vector<std::string>{"Duplicate definition of A", "Location expected"}));
    EXPECT_EQ(templ(0).locations.size(), 2u);
    EXPECT_TRUE(templ(0).initialLocation.empty());
}

TEST_F(SystemBuilderTest, TemplateNamedLikeAGlobalIsReportedAndAdded)
{
    // The clash with int P is reported, yet the template is still added and system P still makes
    // one process.
    parse("int P;\nprocess P() { state A; init A; }\nsystem P;");
    EXPECT_EQ(errors(), std::vector<std::string>{"Identifier defined multiple times"});
    ASSERT_EQ(system.getTemplates().size(), 1u);
    EXPECT_EQ(system.getProcesses().size(), 1u);
}

TEST_F(SystemBuilderTest, DeclarationsLandWhereTheyAreWritten)
{
    // Function locals, including the for-loop variable i after loc, belong to their function. own
    // and h belong to the template, and none of these names reach the global frame.
    parse("int g;\nint f() { int loc = 1; for (i : int[0,1]) { loc++; } return loc; }\n"
          "process P() { int own; int h() { int inner; return inner; } state A; init A; }\n"
          "system P;");
    ASSERT_EQ(errors(), std::vector<std::string>{});
    const VELK::declarations_t& globals = system.getGlobals();
    EXPECT_NE(globals.frame.getIndexOf("g"), -1);
    ASSERT_EQ(globals.functions.size(), 1u);
    std::vector<std::string> locals;
    for (const VELK::variable_t& variable : globals.functions.front().variables) {
        locals.push_back(variable.uid.getName());
    }
    EXPECT_EQ(locals, (std::vector<std::string>{"loc", "i"}));
    EXPECT_EQ(globals.frame.getIndexOf("loc"), -1);
    const VELK::template_t& p = templ(0);
    ASSERT_EQ(p.variables.size(), 1u);
    EXPECT_EQ(p.variables.front().uid.getName(), "own");
    ASSERT_EQ(p.functions.size(), 1u);
    EXPECT_EQ(p.functions.front().variables.front().uid.getName(), "inner");
    EXPECT_EQ(globals.frame.getIndexOf("h"), -1);
}

TEST_F(SystemBuilderTest, InstantiationsAndTheSystemLine)
{
    // Each refused instantiation and each bad name on the system line is reported with its XML
    // path and line:column.
    readFile("instantiations.xml");
    EXPECT_EQ(describe(system.getErrors()),
              (std::vector<std::string>{
                  "Too few arguments @ /nta/instantiation 3:0", "Too many arguments @ /nta/instantiation 4:0",
                  "Not a template @ /nta/instantiation 5:0",
                  "Identifier defined multiple times @ /nta/instantiation 6:0",
                  "Not a template: Whole @ /nta/system 2:28", "No such process: Nope @ /nta/system 2:36"}));

    // Half binds both parameters of P and has one of its own.
    VELK::instance_t& half = instance("Half");
    // unbound counts the parameters left free, and arguments counts the parameters that were
    // given.
    EXPECT_EQ(half.unbound, 1);
    EXPECT_EQ(half.arguments, 2);
    EXPECT_EQ(half.parameters.getSize(), 3u);
    VELK::instance_t& whole = instance("Whole");
    EXPECT_EQ(whole.unbound, 0);
    EXPECT_EQ(whole.mapping.size(), 3u);
    // Array sizes of P depend on a; Half passes a on to c, and Whole passes c on to N.
    VELK::template_t& p = templ(0);
    EXPECT_EQ(p.arrayDependencies.count(p.parameters[0]), 1u);
    EXPECT_EQ(half.arrayDependencies.count(half.parameters[0]), 1u);
    EXPECT_EQ(whole.arrayDependencies.count(global("N")), 1u);
    // The refused instantiations Few, Many and Bad declare no global name.
    EXPECT_EQ(global("Few").empty() && global("Many").empty() && global("Bad").empty(), true);

    std::vector<std::string> processes;
    for (const VELK::instance_t& process : system.getProcesses()) {
        processes.push_back(process.uid.getName());
    }
    EXPECT_EQ(processes, (std::vector<std::string>{"Whole", "Half", "Q", "Q2"}));
    // Half still has an unbound parameter, so its symbol is a FREEPROCESS; Whole binds everything
    // and is a PROCESS.
    EXPECT_EQ(global("Half").getType().getKind(), T::FREEPROCESS);
    EXPECT_EQ(global("Whole").getType().getKind(), T::PROCESS);
    EXPECT_EQ(system.getProcPriority("Whole"), 0);
    EXPECT_EQ(system.getProcPriority("Half"), 0);
    // Q and Q2 are one priority level above Whole and Half, and this file's system line counts as
    // a priority declaration.
    EXPECT_EQ(system.getProcPriority("Q"), 1);
    EXPECT_EQ(system.getProcPriority("Q2"), 1);
    EXPECT_TRUE(system.hasPriorityDeclaration());
}

// Recovery from the syntax error drops the instantiation; its end makes nothing and reports
// no argument count of the arguments that were never read.
TEST_F(SystemBuilderTest, InstantiationWhoseArgumentsWereLostMakesNothing)
{
    // The missing comma makes "1 2" a syntax error. P1 is never declared, and only system P yields
    // a process.
    parse("process P(int a) { state A; init A; } P1 = P(1 2); system P;");
    EXPECT_EQ(errors(), std::vector<std::string>{"syntax error, unexpected T_NAT, expecting ')' or ','"});
    EXPECT_TRUE(global("P1").empty());
    EXPECT_EQ(system.getProcesses().size(), 1u);
}

TEST_F(SystemBuilderTest, ProcessPrioritiesRiseWithEachSeparator)
{
    parse("process P() { state A; init A; }\nA1 = P(); A2 = P(); A3 = P();\n"
          "system A1 < A2 < A3;");
    ASSERT_EQ(errors(), std::vector<std::string>{});
    // Each < raises the level by one, so A1 gets 0, A2 gets 1 and A3 gets 2.
    EXPECT_EQ(system.getProcPriority("A1"), 0);
    EXPECT_EQ(system.getProcPriority("A2"), 1);
    EXPECT_EQ(system.getProcPriority("A3"), 2);
}

TEST_F(SystemBuilderTest, ProcessListedWithoutPrioritiesDeclaresNone)
{
    parse("process P() { state A; init A; }\nsystem P;");
    ASSERT_EQ(errors(), std::vector<std::string>{});
    // A system line without any < declares no priority.
    EXPECT_FALSE(system.hasPriorityDeclaration());
}

TEST_F(SystemBuilderTest, UnknownProcessPriorityIsReported)
{
    VELK::SystemBuilder builder(&system);
    builder.addPosition(1, 0, 1, "");
    // Naming a process that was never instantiated is reported together with the name.
    builder.procPriority("ghost");
    EXPECT_EQ(errors(), std::vector<std::string>{"No such process: ghost"});
}

TEST_F(SystemBuilderTest, ChannelPrioritiesProgressAndSystemWideUpdates)
{
    parse("chan a, b; int x;\nchan priority default < a, b;\n"
          "before_update { x = 1 }\nafter_update { x = 2 }\n"
          "process P() { state A; init A; }\nsystem P;\nprogress { x > 0 : x; x + 1; }");
    ASSERT_EQ(errors(), std::vector<std::string>{});
    ASSERT_EQ(system.getChanPriorities().size(), 1u);
    // default before the first < leaves head empty. Each later channel is stored with the
    // separator before it, so a pairs with < and b pairs with the comma.
    const VELK::chan_priority_t& priority = system.getChanPriorities().front();
    EXPECT_TRUE(priority.head.empty());
    ASSERT_EQ(priority.tail.size(), 2u);
    EXPECT_EQ(priority.tail.front().first, '<');
    EXPECT_EQ(priority.tail.front().second.toString(), "a");
    EXPECT_EQ(priority.tail.back().first, ',');
    // A channel priority on its own also counts as a priority declaration.
    EXPECT_TRUE(system.hasPriorityDeclaration());
    EXPECT_EQ(system.getBeforeUpdate().toString(), "x = 1");
    EXPECT_EQ(system.getAfterUpdate().toString(), "x = 2");
    // "x > 0 : x" and "x + 1" give two measures. The second has no guard, only its measure.
    const auto& progress = system.getGlobals().progress;
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress.front().guard.toString(), "x > 0");
    EXPECT_EQ(progress.front().measure.toString(), "x");
    EXPECT_TRUE(progress.back().guard.empty());
}

}  // namespace
