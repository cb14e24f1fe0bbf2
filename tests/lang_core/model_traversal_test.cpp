/*
 * Checks the order in which TimedAutomataSystem::accept calls a SystemVisitor over a model built
 * with the fixture's ModelBuilder, and what a visitor may do with the records it is handed.
 * Recorder turns each callback into a string and can refuse one template by name. The fixture
 * declares globals, templates, instances and processes interleaved, so the expected list pins down
 * both grouping and order. A second visitor keeps the system from visitSystemBefore and reports
 * ill-typed progress measures through addError, which needs that callback to arrive before any
 * record.
 */
#include "lang/core/system.h"

#include "model_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace VELK;
using fixture::id;
using fixture::intType;
using fixture::num;

namespace {
// Records every call of the traversal; refuses the templates named in skip.
struct Recorder : SystemVisitor
{
    std::vector<std::string> calls;
    std::string skip;

    void visitSystemBefore(TimedAutomataSystem*) override { calls.push_back("system before"); }
    void visitSystemAfter(TimedAutomataSystem*) override { calls.push_back("system after"); }
    void visitVariable(variable_t& v) override { calls.push_back("variable " + v.uid.getName()); }
    bool visitTemplateBefore(template_t& t) override
    {
        calls.push_back("template " + t.uid.getName());
        // Returning false refuses the template; the expected list shows a refused template still
        // gets its template and instance calls but none for its declarations, locations, edges or
        // after.
        return t.uid.getName() != skip;
    }
    void visitTemplateAfter(template_t& t) override { calls.push_back("after " + t.uid.getName()); }
    void visitLocation(location_t& l) override { calls.push_back("location " + l.uid.getName()); }
    // Edges are named by nr, which the expected list shows as 0 and 1 in the order T's edges were
    // added.
    void visitEdge(edge_t& e) override { calls.push_back("edge " + std::to_string(e.nr)); }
    void visitInstance(instance_t& i) override { calls.push_back("instance " + i.uid.getName()); }
    void visitProcess(instance_t& p) override { calls.push_back("process " + p.uid.getName()); }
    void visitFunction(function_t& f) override { calls.push_back("function " + f.uid.getName()); }
    void visitTypeDef(symbol_t s) override { calls.push_back("typedef " + s.getName()); }
    // Prints the measure, not the guard: the global measure added with guard x appears as progress
    // 1.
    void visitProgressMeasure(progress_t& m) override { calls.push_back("progress " + m.measure.toString()); }
};

class Traversal : public testing::Test
{
protected:
    TimedAutomataSystem system;
    // Declared after system so that system is constructed first; the builder adds everything into
    // it.
    fixture::ModelBuilder model{system};

    // A model with every kind of record, declared in an order that interleaves them.
    void buildModel()
    {
        const symbol_t x = model.global(intType(), "x");
        system.getGlobals().frame.addSymbol("id_t", type_t::createTypedef("id_t", intType()));
        model.global(fixture::arrayOf(intType(), 2), "arr");
        model.function(nullptr, fixture::voidType(), "f");
        system.addProgressMeasure(&system.getGlobals(), id(x), num(1));

        template_t* t = model.templ("T", {{intType(), "a"}});
        model.local(t, intType(), "y");
        location_t* l0 = model.location(t, "l0");
        model.function(t, fixture::voidType(), "g");
        location_t* l1 = model.location(t, "l1");
        // An empty guard; the number given last is the measure that the recorder prints.
        system.addProgressMeasure(t, expression_t(), num(2));
        model.edge(t, l0, l1);
        model.edge(t, l1, l0);

        template_t* u = model.templ("U");
        model.location(u, "u0");
        system.addProgressMeasure(u, expression_t(), num(3));

        instance_t* p = model.instance("P", *t, {}, {num(1)});
        instance_t* q = model.instance("Q", *t, {{intType(), "c"}}, {id(x)});
        model.process(*p);
        model.process(*q);
        model.process(*u);
    }
};

TEST_F(Traversal, VisitsInAFixedOrder)
{
    buildModel();
    Recorder recorder;
    recorder.skip = "U";
    system.accept(recorder);
    // Globals come in declaration order, then each template with its declarations in declaration
    // order followed by its edges, then instances with the templates first, then processes in the
    // order they were added.
    const std::vector<std::string> expected{"system before", "variable t(0)", "variable x", "typedef id_t",
                                            "variable arr",  "function f",    "progress 1", "template T",
                                            "variable y",    "location l0",   "function g", "location l1",
                                            "progress 2",    "edge 0",        "edge 1",     "after T",
                                            "template U",  // refused: no declarations, edges or after
                                            "instance T",    "instance U",    "instance P", "instance Q",
                                            "process P",     "process Q",     "process U",  "system after"};
    EXPECT_EQ(recorder.calls, expected);
}

TEST_F(Traversal, AcceptedTemplatesVisitTheirProgressMeasuresBeforeTheirEdges)
{
    buildModel();
    Recorder recorder;
    system.accept(recorder);
    const auto& calls = recorder.calls;
    // Index of the first matching call, or calls.size() when the call never happened, so a missing
    // call sorts after all others.
    const auto at = [&calls](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    EXPECT_LT(at("location u0"), at("progress 3"));
    EXPECT_LT(at("progress 3"), at("after U"));
    // With nothing skipped, U's measure is visited once, between its location and its after call.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "progress 3"), 1);
}

// Stands in for a checker: reports every progress measure that is no integer value.
struct ProgressChecker : SystemVisitor
{
    // Null until visitSystemBefore, which accept calls before any record, as the first test shows.
    TimedAutomataSystem* system{nullptr};
    void visitSystemBefore(TimedAutomataSystem* s) override { system = s; }
    void visitProgressMeasure(progress_t& m) override
    {
        // A measure naming the clock c has a type that is neither int nor bool, so exactly one
        // error is expected.
        if (!m.measure.getType().isIntOrBool()) {
            system->addError(m.measure.getPosition().start, m.measure.getPosition().end,
                             "Progress measure must evaluate to a value");
        }
        m.guard = expression_t();  // records are handed over modifiable
    }
};

TEST_F(Traversal, IllTypedProgressMeasureReachesTheChecker)
{
    const symbol_t clock = model.global(fixture::clockType(), "c");
    system.addProgressMeasure(&system.getGlobals(), num(1),
                              expression_t::createIdentifier(clock, fixture::at(4, 5)));
    ProgressChecker checker;
    system.accept(checker);
    ASSERT_EQ(system.getErrors().size(), 1u);
    // The error starts where the identifier's source range starts, taken from the measure's
    // position.
    EXPECT_EQ(system.getErrors().front().start, 4);
    EXPECT_EQ(system.getErrors().front().message, "Progress measure must evaluate to a value");
    // The guard num(1) given to addProgressMeasure is gone, so the checker's change reached the
    // stored record.
    EXPECT_TRUE(system.getGlobals().progress.front().guard.empty());
}
}  // namespace
