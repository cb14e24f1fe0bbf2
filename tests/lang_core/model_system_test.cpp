/*
 * Tests TimedAutomataSystem directly, building models through fixture::ModelBuilder and
 * FunctionBuilder instead of parsing text. It checks the state of a new system, duplicate
 * declarations, the deletion of function bodies, the numbering of locations and edges, that
 * records keep their addresses, and template instantiation. Priorities, system updates and the
 * mapping of diagnostics to lines are checked too. The typeError helper turns a thrown
 * TypeException into its message, so an error and its side effects can be checked together.
 */
#include "lang/core/system.h"

#include "model_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

using namespace VELK;
using fixture::id;
using fixture::intType;
using fixture::num;

namespace {
// Runs action and answers the message of the TypeException it throws ("" when none).
template <typename Action>
std::string typeError(Action action)
{
    // Only TypeException is caught; any other exception still propagates out of the test.
    try {
        action();
    } catch (const TypeException& e) {
        return e.what();
    }
    return "";
}

TEST(NewSystem, HoldsOnlyTheBuiltInClock)
{
    TimedAutomataSystem system;
    EXPECT_FALSE(system.hasErrors());
    EXPECT_FALSE(system.hasWarnings());
    EXPECT_FALSE(system.hasPriorityDeclaration());
    EXPECT_FALSE(system.hasStrictInvariants());
    EXPECT_FALSE(system.hasStopWatch());
    const declarations_t& globals = system.getGlobals();
    // A new global frame holds exactly one symbol, a clock, and that symbol's data points at the
    // only variable record.
    ASSERT_EQ(globals.frame.getSize(), 1u);
    EXPECT_FALSE(globals.frame.hasParent());
    const symbol_t clock = globals.frame[0];
    EXPECT_EQ(clock.getName(), "t(0)");
    EXPECT_EQ(clock.getType().getKind(), TypeKind::CLOCK);
    ASSERT_EQ(globals.variables.size(), 1u);
    EXPECT_EQ(clock.getData(), &globals.variables.front());
    EXPECT_EQ(globals.variables.front().uid, clock);
    EXPECT_TRUE(globals.variables.front().init.empty());
}

TEST(Declarations, DuplicateGlobalVariableIsDeclaredWithoutInitialiserAndReported)
{
    TimedAutomataSystem system;
    fixture::ModelBuilder model(system);
    const symbol_t first = model.global(intType(), "x", num(1));
    EXPECT_EQ(typeError([&] { model.global(intType(), "x", num(2)); }),
              "Duplicate definition of identifier x");

    const declarations_t& globals = system.getGlobals();
    // The duplicate is still declared. The frame and the variables each reach 3 (the clock, the
    // first x, the second x), the later x resolves, and its initialiser is dropped.
    ASSERT_EQ(globals.frame.getSize(), 3u);
    ASSERT_EQ(globals.variables.size(), 3u);
    const variable_t& second = globals.variables.back();
    EXPECT_EQ(globals.frame.getIndexOf("x"), 2);
    EXPECT_EQ(model.lookup("x"), second.uid);
    EXPECT_NE(second.uid, first);
    EXPECT_EQ(second.uid.getData(), &second);
    EXPECT_TRUE(second.init.empty());
    EXPECT_EQ(globals.frame[1], first);
}

TEST(Declarations, TemplateFrameHoldsParametersLocalsAndLocations)
{
    TimedAutomataSystem system;
    fixture::ModelBuilder model(system);
    template_t* t = model.templ("T", {{intType(), "x"}});
    // The template parameter x is already in scope, so a local x collides with it.
    EXPECT_EQ(typeError([&] { model.local(t, intType(), "x"); }), "Duplicate definition of identifier x");

    model.local(t, intType(), "n");
    // The location is still added after the error, with locNr 0 and invariant 5, and the newest
    // "n", the location, is what resolves.
    EXPECT_EQ(typeError([&] { model.location(t, "n", num(5)); }), "Duplicate definition of n");
    ASSERT_EQ(t->locations.size(), 1u);
    const location_t& n = t->locations.front();
    EXPECT_EQ(n.locNr, 0);
    EXPECT_EQ(n.invariant.getValue(), 5);
    EXPECT_EQ(model.lookup(t, "n"), n.uid);
    EXPECT_EQ(n.uid.getType().getKind(), TypeKind::LOCATION);
    // The parameter stays a symbol of the parameter frame.
    EXPECT_EQ(t->frame[0], t->parameters[0]);
    // The template frame lists the parameter, but the parameter frame stays its owner.
    EXPECT_EQ(t->frame[0].getFrame(), t->parameters);
    EXPECT_EQ(t->frame.getParent(), system.getGlobals().frame);
}

TEST(Declarations, DuplicateFunctionIsAddedAndAnsweredFalse)
{
    TimedAutomataSystem system;
    declarations_t& globals = system.getGlobals();
    const type_t type = type_t::createFunction(fixture::voidType(), {}, {});
    function_t* first = nullptr;
    function_t* second = nullptr;
    // addFunction answers false for a duplicate, yet both records are added and the later one
    // resolves; no body is set for it.
    EXPECT_TRUE(globals.addFunction(type, "f", first));
    EXPECT_FALSE(globals.addFunction(type, "f", second));
    ASSERT_EQ(globals.functions.size(), 2u);
    EXPECT_EQ(first, &globals.functions.front());
    EXPECT_EQ(second, &globals.functions.back());
    EXPECT_EQ(second->body, nullptr);
    symbol_t resolved;
    ASSERT_TRUE(globals.frame.resolve("f", resolved));
    EXPECT_EQ(resolved, second->uid);
}

TEST(Declarations, DuplicateLocalOfAFunctionIsReported)
{
    TimedAutomataSystem system;
    fixture::ModelBuilder model(system);
    fixture::FunctionBuilder f = model.function(nullptr, intType(), "f", {{intType(), "p"}});
    EXPECT_EQ(typeError([&] { f.local(intType(), "p"); }), "Duplicate definition of identifier p");
    f.local(intType(), "q", num(3));
    EXPECT_EQ(f.record()->variables.size(), 2u);
    // The rejected p is still declared. The body frame holds parameter p, local p and q (3
    // symbols), and the function lists the 2 locals.
    EXPECT_EQ(f.current()->frame.getSize(), 3u);
    EXPECT_EQ(f.record()->variables.back().init.getValue(), 3);
}

// A statement that counts its deletions, to show that a body is deleted exactly once.
struct Counted : EmptyStatement
{
    // Every deletion increments the counter held by reference.
    explicit Counted(int& deletions) : deletions(deletions) {}
    ~Counted() override { ++deletions; }
    int& deletions;
};

TEST(Declarations, DestroyingTheSystemDeletesEveryBodyOnce)
{
    int deletions = 0;
    {
        TimedAutomataSystem system;
        fixture::ModelBuilder model(system);
        // The temporary FunctionBuilder is destroyed at the end of this statement, which leaves
        // the Counted statement in f's body.
        model.function(nullptr, fixture::voidType(), "f").add(new Counted(deletions));
        template_t* t = model.templ("T");
        fixture::FunctionBuilder g = model.function(t, fixture::voidType(), "g");
        g.open().add(new Counted(deletions)).close();
    }
    // One Counted sits directly in f's body and one in a nested block of g, so a count of 2 means
    // each was deleted once.
    EXPECT_EQ(deletions, 2);
}

TEST(Templates, EdgesAndLocationsAreNumberedPerTemplate)
{
    TimedAutomataSystem system;
    fixture::ModelBuilder model(system);
    template_t* t = model.templ("T", {{intType(), "a"}, {intType(), "b"}});
    location_t* l0 = model.location(t, "l0");
    location_t* l1 = model.location(t, "l1");
    edge_t* e0 = model.edge(t, l0, l1);
    edge_t* e1 = model.edge(t, l1, l0);
    template_t* u = model.templ("U");
    location_t* m = model.location(u, "m");
    edge_t* f0 = model.edge(u, m, m);

    // Numbering starts again in each template: U's first edge is 0, as T's was.
    EXPECT_EQ(l0->locNr, 0);
    EXPECT_EQ(l1->locNr, 1);
    EXPECT_EQ(e0->nr, 0);
    EXPECT_EQ(e1->nr, 1);
    EXPECT_EQ(f0->nr, 0);
    EXPECT_EQ(e1->src, l1);
    EXPECT_EQ(e1->dst, l0);
    EXPECT_EQ(l0->uid.getData(), l0);
    // A template is its own instantiation with every parameter free.
    EXPECT_EQ(t->templ, t);
    EXPECT_EQ(t->arguments, 0);
    // Both parameters are unbound, and the instance type has one entry for each.
    EXPECT_EQ(t->unbound, 2);
    EXPECT_EQ(t->uid.getType().getKind(), TypeKind::INSTANCE);
    EXPECT_EQ(t->uid.getType().size(), 2u);
    // The template is declared as a global whose data points at its instance_t part.
    EXPECT_EQ(model.lookup("T").getData(), static_cast<instance_t*>(t));
    EXPECT_EQ(&system.getTemplates().front(), t);
}

TEST(Templates, RecordsStayInPlaceWhileTheModelGrows)
{
    TimedAutomataSystem system;
    fixture::ModelBuilder model(system);
    template_t* first = model.templ("T0");
    location_t* location = model.location(first, "l");
    const symbol_t variable = model.global(intType(), "v0");
    // 199 more templates, locations and globals are added; the pointers taken before the loop must
    // still be valid afterwards.
    for (int i = 1; i < 200; ++i) {
        template_t* t = model.templ("T" + std::to_string(i));
        model.location(t, "l");
        model.location(first, "m" + std::to_string(i));
        model.global(intType(), "v" + std::to_string(i));
    }
    EXPECT_EQ(model.lookup("T0").getData(), static_cast<instance_t*>(first));
    EXPECT_EQ(model.lookup(first, "l").getData(), location);
    EXPECT_EQ(static_cast<const variable_t*>(variable.getData())->uid, variable);
}

class Instances : public testing::Test
{
protected:
    TimedAutomataSystem system;
    fixture::ModelBuilder model{system};
    // Each test starts with template T(a, b).
    template_t* t = model.templ("T", {{intType(), "a"}, {intType(), "b"}});
    symbol_t a = t->parameters[0];
    symbol_t b = t->parameters[1];
};

TEST_F(Instances, CompleteInstantiationBindsEveryParameter)
{
    // Two arguments bind both parameters, leaving unbound 0 and mapping a to 1 and b to 2.
    instance_t* p = model.instance("P", *t, {}, {num(1), num(2)});
    EXPECT_EQ(p->unbound, 0);
    EXPECT_EQ(p->arguments, 2);
    EXPECT_EQ(p->templ, t);
    ASSERT_EQ(p->parameters.getSize(), 2u);
    EXPECT_EQ(p->parameters[0], a);
    EXPECT_EQ(p->parameters[1], b);
    ASSERT_EQ(p->mapping.size(), 2u);
    EXPECT_EQ(p->mapping.at(a).getValue(), 1);
    EXPECT_EQ(p->mapping.at(b).getValue(), 2);
    EXPECT_EQ(p->uid.getType().getKind(), TypeKind::INSTANCE);
    EXPECT_EQ(p->uid.getType().size(), 0u);

    instance_t* process = model.process(*p);
    EXPECT_EQ(process->uid.getType().getKind(), TypeKind::PROCESS);
    // A process type has one entry per symbol in the template frame.
    EXPECT_EQ(process->uid.getType().size(), t->frame.getSize());
    EXPECT_EQ(process->mapping, p->mapping);
}

TEST_F(Instances, ChainedInstantiationsAccumulateParametersAndBindings)
{
    // Q binds a to 0 and b to 5 and adds the free parameter c, so its parameter frame lists c,
    // then a, then b.
    instance_t* q = model.instance("Q", *t, {{intType(), "c"}}, {num(0), num(5)});
    const symbol_t c = q->parameters[0];
    q->mapping[a] = id(c);  // as if the argument had been c itself
    // R binds the one remaining parameter, c, to 7. Its mapping holds Q's 2 bindings plus c,
    // giving 3, and its template is still T.
    instance_t* r = model.instance("R", *q, {}, {num(7)});

    EXPECT_EQ(q->unbound, 1);
    ASSERT_EQ(q->parameters.getSize(), 3u);
    EXPECT_EQ(q->parameters[1], a);
    EXPECT_EQ(q->parameters[2], b);

    EXPECT_EQ(r->unbound, 0);
    EXPECT_EQ(r->arguments, 1);
    EXPECT_EQ(r->templ, t);
    ASSERT_EQ(r->parameters.getSize(), 3u);
    EXPECT_EQ(r->parameters[0], c);
    ASSERT_EQ(r->mapping.size(), 3u);
    EXPECT_EQ(r->mapping.at(c).getValue(), 7);
    EXPECT_EQ(r->mapping.at(a).getKind(), ExprKind::ID);
    EXPECT_EQ(r->mapping.at(b).getValue(), 5);
    // The earlier instance keeps its own mapping.
    EXPECT_EQ(q->mapping.count(c), 0u);
}

TEST_F(Instances, ProcessWithFreeParametersHasOneEntryPerFreeParameter)
{
    instance_t* q = model.instance("Q", *t, {{intType(), "c"}}, {num(0), num(5)});
    instance_t* process = model.process(*q);
    const type_t type = process->uid.getType();
    // Q's one free parameter makes the process a FREEPROCESS whose type has a single entry
    // labelled "c".
    EXPECT_EQ(type.getKind(), TypeKind::FREEPROCESS);
    ASSERT_EQ(type.size(), 1u);
    EXPECT_EQ(type.getSubEntry(0).label, "c");
    EXPECT_EQ(process->unbound, 1);
    EXPECT_EQ(&system.getProcesses().back(), process);
}

TEST_F(Instances, ProcessShadowsTheInstanceOfTheSameName)
{
    instance_t* p = model.instance("P", *t, {}, {num(1), num(2)});
    // before counts the clock, T and P.
    const uint32_t before = system.getGlobals().frame.getSize();
    instance_t* process = model.process(*p);
    EXPECT_EQ(system.getGlobals().frame.getSize(), before + 1);
    EXPECT_EQ(model.lookup("P"), process->uid);
    EXPECT_EQ(model.lookup("P").getData(), process);
    // The process adds a second "P" that hides the instance; the instance symbol stays in the last
    // slot before it.
    EXPECT_EQ(system.getGlobals().frame[before - 1], p->uid);
    EXPECT_NE(process, p);
}

TEST_F(Instances, TooManyArgumentsAreRefusedBeforeAnythingChanges)
{
    const uint32_t before = system.getGlobals().frame.getSize();
    EXPECT_EQ(typeError([&] {
                  // T takes 2 arguments, so 3 are refused with a TypeException; the frame keeps
                  // its size and no "P" is declared.
                  model.instance("P", *t, {}, {num(1), num(2), num(3)});
              }),
              "Too many arguments");
    EXPECT_EQ(system.getGlobals().frame.getSize(), before);
    EXPECT_TRUE(model.lookup("P").empty());
}

TEST(Priorities, ProcessLevelsAndChannelPrioritiesMarkADeclaration)
{
    TimedAutomataSystem system;
    // Setting level 0 does not count as a declaration, but any other level does, as B's 2 shows.
    system.setProcPriority("A", 0);
    EXPECT_FALSE(system.hasPriorityDeclaration());
    system.setProcPriority("B", 2);
    system.setProcPriority("C", 0);
    EXPECT_TRUE(system.hasPriorityDeclaration());
    system.setProcPriority("B", 3);
    EXPECT_EQ(system.getProcPriority("B"), 3);
    EXPECT_EQ(system.getProcPriority("C"), 0);
    // A name that was never given a level answers 0.
    EXPECT_EQ(system.getProcPriority("unknown"), 0);

    TimedAutomataSystem channels;
    // Adding a channel priority before any group has been begun throws logic_error.
    EXPECT_THROW(channels.addChanPriority(',', num(1)), std::logic_error);
    // Beginning a group counts as a declaration even with an empty head, and later adds go to the
    // newest group.
    channels.beginChanPriority(expression_t());
    EXPECT_TRUE(channels.hasPriorityDeclaration());
    channels.addChanPriority(',', num(1));
    channels.beginChanPriority(num(2));
    channels.addChanPriority('<', num(3));
    // An empty expression is kept as it is in the group's tail.
    channels.addChanPriority(',', expression_t());
    const std::list<chan_priority_t>& priorities = channels.getChanPriorities();
    ASSERT_EQ(priorities.size(), 2u);
    EXPECT_TRUE(priorities.front().head.empty());
    EXPECT_EQ(priorities.front().tail.size(), 1u);
    ASSERT_EQ(priorities.back().tail.size(), 2u);
    EXPECT_EQ(priorities.back().tail.front().first, '<');
    EXPECT_EQ(priorities.back().tail.front().second.getValue(), 3);
    EXPECT_TRUE(priorities.back().tail.back().second.empty());
}

TEST(SystemUpdates, AreKeptAsGiven)
{
    TimedAutomataSystem system;
    EXPECT_TRUE(system.getBeforeUpdate().empty());
    const expression_t before = num(1);
    system.setBeforeUpdate(before);
    system.setAfterUpdate(num(2));
    EXPECT_EQ(system.getBeforeUpdate(), before);
    EXPECT_EQ(system.getAfterUpdate().getValue(), 2);
    system.recordStopWatch();
    system.recordStrictInvariant();
    EXPECT_TRUE(system.hasStopWatch());
    EXPECT_TRUE(system.hasStrictInvariants());
}

TEST(Diagnostics, NeedAPositionRecord)
{
    TimedAutomataSystem system;
    try {
        // With no position record, addError throws logic_error and records nothing.
        system.addError(0, 5, "oops");
        FAIL() << "expected std::logic_error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "No positions have been added");
    }
    EXPECT_THROW(system.addWarning(0, 5, "oops"), std::logic_error);
    EXPECT_FALSE(system.hasErrors());
    EXPECT_FALSE(system.hasWarnings());
}

TEST(Diagnostics, AreTranslatedToLinesAndClearedSeparately)
{
    TimedAutomataSystem system;
    system.addPosition(1, 0, 1, "/nta/declaration");
    system.addPosition(11, 10, 2, "/nta/declaration");
    system.addPosition(30, 0, 1, "/nta/system");
    system.addError(13, 32, "bad");
    system.addWarning(2, -1, "odd");
    system.addError(3, 4, "worse");

    ASSERT_EQ(system.getErrors().size(), 2u);
    const VELK::error_t& error = system.getErrors().front();
    EXPECT_EQ(error.startLine.line, 2);
    EXPECT_EQ(error.endLine.path, "/nta/system");
    EXPECT_EQ(error.start, 13);
    EXPECT_EQ(error.end, 32);
    std::ostringstream text;
    text << error;
    // The printed path is the one of the start position.
    EXPECT_EQ(text.str(), "bad in /nta/declaration at line 2 column 2 to line 1 column 2");
    EXPECT_EQ(system.getErrors().back().message, "worse");
    // An end of -1 (unknown) maps to the last record.
    EXPECT_EQ(system.getWarnings().front().endLine.position, 30u);
    EXPECT_EQ(system.findPosition(12).line, 2);

    // Errors and warnings are cleared separately: clearing errors leaves the warning in place.
    system.clearErrors();
    EXPECT_FALSE(system.hasErrors());
    EXPECT_TRUE(system.hasWarnings());
    system.clearWarnings();
    EXPECT_FALSE(system.hasWarnings());
}
}  // namespace
