// Processes, locations and edges: process instances expanded over their free parameters and
// select values into runtime processes with their locations and edges.
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/start_up_switches.h"
#include "compiler/compile_dumps.h"
#include "compiler/compiler.h"
#include "compiler/model_faults.h"
#include "compiler/program.h"
#include "compiler/substitute_symbol.h"
#include "compiler/symbol.h"
#include "lang/core/records.h"
#include "lang/core/system.h"
#include "runtime/edge.h"
#include "runtime/exceptions.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/system.h"
#include "runtime/variable.h"

using VELK::expression_t;
using VELK::source_range_t;
using VELK::type_t;
namespace ExprKind = VELK::ExprKind;
namespace TypeKind = VELK::TypeKind;

namespace {
/// The template of the process record s stands for; Bug when s has none.
const VELK::instance_t& instanceOf(const Symbol* s)
{
    // The node s must stand for a process instance, because its record is read as an instance_t. A
    // null record or a record without a template throws Bug instead of handing back a reference to
    // nothing.
    const auto* instance = static_cast<const VELK::instance_t*>(s->getRecord());
    if (instance == nullptr || instance->templ == nullptr) {
        throw Bug("The process " + s->getName() + " has no template");
    }
    return *instance;
}

/// name(v1,v2,...) for the values of the free parameters.
std::string expandedName(const std::string& name, const std::vector<int32_t>& arguments)
{
    std::string text = name + "(";
    // A comma goes before every value except the first. For example, name "P" with arguments {2,0}
    // gives "P(2,0)".
    for (size_t k = 0; k < arguments.size(); ++k) text += (k > 0 ? "," : "") + std::to_string(arguments[k]);
    return text + ")";
}

/// The source range of expression; none for the empty expression.
source_range_t rangeOf(const expression_t& expression)
{
    // An empty expression has no position of its own, so faults in it are reported at a default
    // range.
    return expression.empty() ? source_range_t() : expression.getPosition();
}

/// The model's location record of a location node.
const VELK::location_t& locationOf(const Symbol* s)
{
    // As with instanceOf, s must be a location node; a missing record throws Bug.
    const auto* location = static_cast<const VELK::location_t*>(s->getRecord());
    if (location == nullptr) throw Bug("The location " + s->getName() + " has no model record");
    return *location;
}
}  // namespace

void Compiler::compileProcess(std::string name, Symbol* s, std::vector<int32_t>& arguments)
{
    // The offset is taken before any variable of this node or its expansions is added, so the size
    // set at the end covers everything compiled below.
    s->setAbsoluteOffset(static_cast<uint32_t>(system->getVariables().size()));
    const VELK::instance_t& instance = instanceOf(s);
    // Once every free parameter has a value, one concrete process is compiled. For example, with
    // unbound 2 the calls go from {} to {v} to {v,w}, and only the last compiles an instance.
    if (arguments.size() >= static_cast<size_t>(instance.unbound)) {
        compileProcessInstance(name, s, arguments);
        return;
    }
    // An expansion level: one process per value of the next free parameter.
    Symbol* inner = s->getFirstChild();
    // Each value of the parameter recurses into the same first child, which is the next expansion
    // level or the instance node.
    if (inner == nullptr) throw Bug("No expansion level below the process " + name);
    // The type is that of the parameter at index arguments.size(), which is the next one still
    // without a value.
    scalarsetInfo.enterArray(instance.parameters[static_cast<uint32_t>(arguments.size())].getType());
    // The counter is 64-bit, so an upper bound of INT32_MAX ends the loop instead of wrapping the
    // increment.
    for (int64_t value = s->getLowerBound(); value <= s->getUpperBound(); ++value) {
        arguments.push_back(static_cast<int32_t>(value));
        scalarsetInfo.pushIndex(static_cast<int32_t>(value));
        compileProcess(name, inner, arguments);
        scalarsetInfo.popIndex();
        // Each push is undone after its recursive call, so arguments and the scalarset index stack
        // are back to the caller's state when the loop ends.
        arguments.pop_back();
    }
    scalarsetInfo.leaveArray();
    s->setSize(static_cast<uint32_t>(system->getVariables().size() - s->absoluteOffset()));
}

void Compiler::compileProcessInstance(const std::string& name, Symbol* s,
                                      const std::vector<int32_t>& arguments)
{
    const VELK::instance_t& instance = instanceOf(s);
    const VELK::template_t& templ = *instance.templ;
    // Parameters, children and location variables below are resolved in this process's scope. The
    // scope goes back to the parent only after the edges and the dump of the initial location,
    // since both resolve through it.
    setScope(s);
    // A process without free parameters keeps its plain name, with no empty parentheses.
    const std::string processName = arguments.empty() ? name : expandedName(name, arguments);
    // The process gets one location slot per template location. compileLocation fills these slots
    // while the children below are compiled.
    Counted<Process> process(new Process(static_cast<int>(templ.locations.size()), processName));
    process->setTemplateName(templ.uid.getName());
    system->addProcess(process);
    scalarsetInfo.addLocation(process->getNumber());
    // The model records priorities under the names of the system line: every expansion of a
    // process with free parameters takes the level of its name there.
    process->setPriority(model->getProcPriority(name));

    const source_range_t none;
    for (size_t j = 0; j < arguments.size(); ++j) {
        // The free parameters are the first arguments.size() parameters of the instance, in order.
        // Each is fixed to a constant, so the code compiled afterwards sees the value and not a
        // variable.
        Symbol* parameter = s->resolve(instance.parameters[static_cast<uint32_t>(j)]);
        if (parameter == nullptr) throw Bug("No layout for a free parameter of " + name);
        parameter->setExpression(expression_t::createConstant(arguments[j], none));
    }

    std::vector<std::pair<std::string, std::string>> parameterTexts;
    for (Symbol* c = s->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        // Faults inside a child are reported at the declaration of its type, not at the instance.
        reportFaultsAt(declaredAt(c->getType()), [&] {
            evaluateBounds(c);
            if (c->isParameter())
                parameterTexts.emplace_back(c->getName(), c->getExpression().toString(false));
            prepareInitialValues(c);
            compileVariable(processName + ".", c, false);
        });
    }
    process->setArguments(parameterTexts);
    for (Location* location : process->getLocations()) {
        // After every child is compiled, each slot must hold a location. A null slot means some
        // template location never reached compileLocation.
        if (location == nullptr) throw Bug("A location of " + processName + " has no layout");
    }

    std::vector<Counted<Edge>> edges;
    int32_t number = 0;
    // The number counts template edges, not compiled edges. All select expansions of one template
    // edge share its number, and an edge whose select range is empty still uses up its number.
    for (const VELK::edge_t& edge : templ.edges) compileEdgeExpansions(process.get(), edge, number++, edges);
    process->setEdges(edges);

    const auto* initial = static_cast<const VELK::location_t*>(
        templ.initialLocation.empty() ? nullptr : templ.initialLocation.getData());
    if (initial == nullptr) throw Bug("The template " + templ.uid.getName() + " has no initial location");
    process->setInitial(process->getLocations()[static_cast<size_t>(initial->locNr)]);
    if (startUpSwitches().compileOnly) {
        compileDumps().initialLocations.push_back(static_cast<int32_t>(locationVariableOf(initial)));
    }

    setScope(s->getParent());
    // The size is measured after the edges as well, so it also covers any variables added while
    // they were compiled.
    s->setSize(static_cast<uint32_t>(system->getVariables().size() - s->absoluteOffset()));
}

void Compiler::compileEdgeExpansions(Process* process, const VELK::edge_t& edge, int32_t number,
                                     std::vector<Counted<Edge>>& edges)
{
    const VELK::frame_t& select = edge.select;
    // With no select, the loop below is skipped: combinations stays 1, values stays empty, and
    // exactly one edge is compiled.
    const uint32_t selects = select.empty() ? 0 : select.getSize();
    std::vector<VELK::symbol_t> symbols;
    std::vector<int32_t> lower;
    std::vector<int32_t> upper;
    uint64_t combinations = 1;
    for (uint32_t k = 0; k < selects; ++k) {
        symbols.push_back(select[k]);
        const std::pair<expression_t, expression_t> range = symbols.back().getType().getRange();
        lower.push_back(evaluateConstant(range.first));
        upper.push_back(evaluateConstant(range.second));
        // The function returns before any edge is appended, so this template edge contributes
        // nothing to edges.
        if (upper.back() < lower.back()) return;  // an empty select range leaves no edge
        // Checked at every factor: the product so far is within the limit, so it cannot wrap.
        combinations *= valueCount(lower.back(), upper.back());
        checkExpansion(combinations, "select", "edges", declaredAt(symbols.back().getType()));
    }
    // Every combination of values, the first select variable fastest, like an odometer. Each
    // compiles the edge's quantifiers again: they count as nested in the select.
    if (selects > 0) {
        // The charge counts the parts of guard, sync and update plus a fixed share per edge,
        // multiplied by the number of combinations. Only edges with a select pay it.
        const uint64_t labels = partsOf(edge.guard) + partsOf(edge.sync) + partsOf(edge.assign);
        chargeExpansion(combinations, labels + partsPerEdge, "select", declaredAt(symbols.back().getType()));
    }
    // The scope object lives until the function returns, so it covers every compileEdge below.
    const QuantifierScope instances(enclosingQuantifierInstances, combinations);
    std::vector<int32_t> values = lower;
    for (;;) {
        // Each combination starts from a fresh copy of the template edge, so substitutions from
        // the previous combination do not carry over.
        VELK::edge_t instance = edge;
        for (size_t k = 0; k < symbols.size(); ++k) {
            instance.guard = substituteSymbol(instance.guard, symbols[k], values[k]);
            instance.sync = substituteSymbol(instance.sync, symbols[k], values[k]);
            instance.assign = substituteSymbol(instance.assign, symbols[k], values[k]);
        }
        Counted<Edge> compiled = compileEdge(process, instance);
        compiled->setNumber(number);
        edges.push_back(std::move(compiled));
        size_t k = 0;
        while (k < values.size() && values[k] >= upper[k]) ++k;
        // With no select variables, k is 0, which equals values.size(), so the single compiled
        // edge ends the loop.
        if (k == values.size()) return;
        ++values[k];
        for (size_t j = 0; j < k; ++j) values[j] = lower[j];
    }
}

Counted<Edge> Compiler::compileEdge(Process* process, const VELK::edge_t& e)
{
    const source_range_t none;
    Counted<Edge> edge(new Edge());
    // Source and target index the location slots that compileProcessInstance has already checked
    // for null.
    edge->setSource(process->getLocations()[static_cast<size_t>(e.src->locNr)]);
    edge->setTarget(process->getLocations()[static_cast<size_t>(e.dst->locNr)]);
    edge->setControllable(e.controllable);

    // The addresses are only used for the dump row. Each stays 0 if the fault handler catches an
    // error before it is set.
    int32_t guardAddress = 0;
    reportFaultsAt(rangeOf(e.guard), [&] {
        expression_t clockPart = extractClockGuard(e.guard);
        // A guard without a clock conjunct gets the constant 1, which is true, as its clock part.
        if (clockPart.empty()) clockPart = expression_t::createConstant(1, none);
        // currentAddress empties the optimiser window, so the guard code starts at this index and
        // is not rewritten together with earlier code.
        guardAddress = program->currentAddress();
        // The discrete program is compiled from the whole guard. The clock part is built
        // separately through makeExpression.
        Counted<Expression> discrete = compileExpression(e.guard);
        Counted<Expression> clock = makeExpression(clockPart, nullptr);
        edge->setGuard(std::move(discrete), std::move(clock), e.guard.toString(true));
    });

    int32_t updateAddress = 0;
    reportFaultsAt(rangeOf(e.assign), [&] {
        updateAddress = program->currentAddress();
        edge->setUpdate(compileUpdate(e.assign), e.assign.toString(true));
    });

    int32_t syncAddress = 0;
    if (e.sync.empty()) {
        syncAddress = program->currentAddress();
        // An edge without sync is a tau edge: constant 0 as its sync program and no channel
        // values.
        edge->setSync(compileExpression(expression_t::createConstant(0, none)), {}, "tau");
    } else {
        reportFaultsAt(e.sync.getPosition(), [&] {
            ExpressionAnalyser::PairSet pairs;
            // The possible index values of the channel expression become channel numbers. A
            // receive, shown by a sync value of 0, stores each one negated; channels {3,5} on a
            // receive give {-3,-5}.
            analyser->collectPossibleIndex(e.sync[0], pairs);
            std::set<int> channels;
            collectChannelValues(pairs, channels);
            std::set<int> values;
            const bool receive = e.sync.getValue() == 0;
            for (int channel : channels) values.insert(receive ? -channel : channel);
            syncAddress = program->currentAddress();
            edge->setSync(compileExpression(e.sync), values, e.sync.toString(true));
        });
    }

    if (startUpSwitches().compileOnly) {
        std::ostringstream row;
        // The process number is that of the most recently added process, so edges must be compiled
        // while their process is the last one in the system.
        row << system->processCount() - 1 << ':' << locationVariableOf(e.src) << ':'
            << locationVariableOf(e.dst) << ':' << guardAddress << ':' << syncAddress << ':' << updateAddress
            << '\n';
        compileDumps().edgeRows += row.str();
    }
    return edge;
}

expression_t Compiler::extractClockGuard(const expression_t& guard)
{
    // An empty guard has no clock part and stays empty.
    if (guard.empty()) return guard;
    if (guard.getKind() == ExprKind::AND) {
        // Both sides of a conjunction are split recursively. Only a side with clock conjuncts
        // survives, and if one side has none the other is returned as it is.
        const expression_t left = extractClockGuard(guard[0]);
        const expression_t right = extractClockGuard(guard[1]);
        if (left.empty()) return right;
        if (right.empty()) return left;
        const auto either = [&left, &right](int kind) {
            return left.getType().isKind(kind) || right.getType().isKind(kind);
        };
        // The rebuilt conjunction takes the strongest kind of its sides: constraint over guard
        // over invariant. For example, a guard side joined with an invariant side is typed as a
        // guard.
        const int kind = either(TypeKind::CONSTRAINT) ? TypeKind::CONSTRAINT
                         : either(TypeKind::GUARD)    ? TypeKind::GUARD
                                                      : TypeKind::INVARIANT;
        return expression_t::createBinary(ExprKind::AND, left, right, source_range_t(),
                                          type_t::makeLeaf(kind));
    }
    const type_t& type = guard.getType();
    // A conjunct that is not an AND is kept whole if it has a guard type other than int or bool.
    // Otherwise it is dropped as an empty expression.
    if (type.isGuardType() && !type.isIntOrBool()) return guard;
    return expression_t();
}

void Compiler::collectChannelValues(const ExpressionAnalyser::PairSet& pairs, std::set<int>& values) const
{
    for (const ExpressionAnalyser::Pair& pair : pairs)
        values.insert(system->valueOf(static_cast<size_t>(pair.second), nullptr));
}

void Compiler::compileLocation(Symbol* s)
{
    const VELK::location_t& location = locationOf(s);
    // The location belongs to the most recently added process, so compileLocation must run while
    // that process's children are being compiled.
    Process* process = system->getProcesses().back().get();
    const int number = process->getNumber();
    const type_t& type = s->getType();
    Location* record =
        system->getLocationTable().add(number, location.locNr, location.uid.getName(),
                                       type.isKind(TypeKind::COMMITTED), type.isKind(TypeKind::URGENT));

    const source_range_t none;
    // A missing invariant becomes the constant 1. The text still comes from the empty original, so
    // no invariant text is shown.
    const expression_t invariant =
        location.invariant.empty() ? expression_t::createConstant(1, none) : location.invariant;
    reportFaultsAt(invariant.getPosition(), [&] {
        record->setInvariant(makeExpression(invariant, nullptr), location.invariant.toString(true));
        // A location without a cost rate gets the constant 0.
        record->setCostRate(location.costRate.empty() ? makeConstant(0)
                                                      : compileExpression(location.costRate));
        for (const auto& [clock, rate] : location.rates) {
            // The rate is compiled into a named local before compileUpdate(clock) is called. C++
            // leaves the order of argument evaluation unspecified, and this fixes the order in
            // which their code is emitted.
            Counted<Expression> rateProgram = compileExpression(rate);
            record->addRate(compileUpdate(clock), std::move(rateProgram));
        }
    });

    // Calls in the invariant may have made temporaries since the node was placed: its own
    // variable is the location variable. Placed on the last variable instead, the state
    // formula P.L of invariant x <= f() read f's result temporary.
    const Variable* variable = system->addLocationVariable(number, record);
    // The location node takes the index of its location variable and a size of one word.
    s->setAbsoluteOffset(variable->getIndex());
    s->setSize(1);
    process->setLocation(location.locNr, record);

    if (startUpSwitches().compileOnly) {
        // The invariant once more as an update, so that the listing shows its code here.
        const int32_t address = program->currentAddress();
        compileUpdate(invariant);
        std::ostringstream row;
        row << variable->getIndex() << ':' << number << ':' << address << '\n';
        compileDumps().locationRows += row.str();
    }
}

uint32_t Compiler::locationVariableOf(const VELK::location_t* location) const
{
    // The location is resolved in the current scope, so callers must run while the owning
    // process's scope is set.
    const Symbol* node = currentScope->resolve(location->uid);
    if (node == nullptr) throw Bug("No layout for the location " + location->uid.getName());
    return node->absoluteOffset();
}
