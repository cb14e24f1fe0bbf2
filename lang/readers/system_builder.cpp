/*
 * Completes the statement builder for a whole system, entering templates, locations, edges,
 * instantiations, processes and priorities into the TimedAutomataSystem. Declarations go to the
 * current template or, outside one, to the globals. enclosingTemplates keeps a template
 * interrupted by a nested one so that procEnd can return to it. Between procEdgeBegin and
 * procEdgeEnd, labels fill openEdge and select variables go to edgeScope; a refused edge leaves
 * openEdge null, so its labels are popped and dropped. Templates and instantiations take the
 * pending params when they begin.
 */
#include "lang/readers/system_builder.h"

#include "lang/readers/expression_builder_dependencies.h"

#include <boost/format.hpp>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace VELK {

SystemBuilder::SystemBuilder(TimedAutomataSystem* system) : StatementBuilder(system) {}

SystemBuilder::~SystemBuilder() = default;

// Helpers.

template_t& SystemBuilder::requireTemplate() const
{
    // Operations that need a template throw a logic error outside one instead of reporting it.
    if (currentTemplate == nullptr) {
        throw std::logic_error("template operation outside of a template");
    }
    return *currentTemplate;
}

bool SystemBuilder::resolveLocation(const char* name, symbol_t& symbol) const
{
    // A name counts only when it resolves to a symbol of location type.
    return resolve(name, symbol) && symbol.getType().isKind(TypeKind::LOCATION);
}

void SystemBuilder::closeEdgeScope()
{
    if (!edgeScope.empty()) {
        // Popping through edgeScope also drops scopes opened in the edge's labels and left open,
        // and it does the same for a refused edge's scope.
        popScopesThrough(edgeScope);
        edgeScope = frame_t();
    }
    openEdge = nullptr;
}

declarations_t* SystemBuilder::getCurrentDeclarations()
{
    // A template is itself a declarations record; outside a template, declarations go to the
    // globals.
    if (currentTemplate != nullptr) {
        return currentTemplate;
    }
    return &system->getGlobals();
}

// Declarations.

variable_t* SystemBuilder::addVariable(type_t type, const char* name, expression_t initialiser)
{
    // Inside a function body, the variable belongs to that function and to the innermost scope.
    if (currentFunction != nullptr) {
        return system->addVariableToFunction(currentFunction, scopes.back(), type, name, initialiser);
    }
    return system->addVariable(getCurrentDeclarations(), type, name, initialiser);
}

bool SystemBuilder::addFunction(type_t type, const char* name)
{
    // The declarations record is given currentFunction to set, and declFuncBegin throws if it
    // stays null.
    return getCurrentDeclarations()->addFunction(type, name, currentFunction);
}

void SystemBuilder::declProgress(bool hasGuard)
{
    // The measure was pushed after the guard, so it is popped first.
    const expression_t measure = popExpression();
    const expression_t guard = hasGuard ? popExpression() : expression_t();
    system->addProgressMeasure(getCurrentDeclarations(), guard, measure);
}

// Templates and locations.

void SystemBuilder::procBegin(const char* name)
{
    // A process declared in a template's declarations ("<declaration>process Q(){...}") used
    // to end the enclosing template with its own end, so that the template's next location
    // found no template.
    if (currentTemplate != nullptr) {
        handleError("Templates cannot be declared inside a template");
        // The outer template is saved and later restored by procEnd, so its remaining locations
        // and edges still find it.
        enclosingTemplates.push_back(currentTemplate);
    }
    if (scopes.back().getIndexOf(name) != -1) {
        handleError("Identifier defined multiple times");
    }
    // The template takes the pending parameters, its frame stays the innermost scope until
    // procEnd, and params restart empty.
    currentTemplate = system->addTemplate(name, params);
    scopes.push_back(currentTemplate->frame);
    params = frame_t::createFrame();
}

void SystemBuilder::procEnd()
{
    if (currentTemplate == nullptr) {
        return;
    }
    // The open edge and every scope down to the template's frame are closed before the template is
    // left.
    closeEdgeScope();
    popScopesThrough(currentTemplate->frame);
    currentTemplate = nullptr;
    if (!enclosingTemplates.empty()) {
        currentTemplate = enclosingTemplates.back();
        enclosingTemplates.pop_back();
    }
}

void SystemBuilder::procState(const char* name, bool hasInvariant)
{
    const expression_t invariant = hasInvariant ? popExpression() : expression_t();
    system->addLocation(&requireTemplate(), name, invariant);
}

void SystemBuilder::markLocation(const char* name, int mark, int exclusiveMark)
{
    symbol_t location;
    if (!resolveLocation(name, location)) {
        handleError("Location expected");
    } else if (location.getType().isKind(exclusiveMark)) {
        handleError("States cannot be committed and urgent at the same time");
    } else {
        location.setType(type_t::createPrefix(location.getType(), mark, currentRange()));
    }
}

void SystemBuilder::procStateCommit(const char* name)
{
    markLocation(name, TypeKind::COMMITTED, TypeKind::URGENT);
}

void SystemBuilder::procStateUrgent(const char* name)
{
    markLocation(name, TypeKind::URGENT, TypeKind::COMMITTED);
}

void SystemBuilder::procStateInit(const char* name)
{
    symbol_t location;
    if (!resolveLocation(name, location)) {
        handleError("Location expected");
        return;
    }
    requireTemplate().initialLocation = location;
}

// Edges.

void SystemBuilder::procEdgeBegin(const char* source, const char* target, bool controllable)
{
    // openEdge stays null when either end is not a location, so procGuard, procSync and procUpdate
    // drop their labels.
    openEdge = nullptr;
    symbol_t from;
    symbol_t to;
    if (!resolveLocation(source, from)) {
        handleError("No such location (source)");
    } else if (!resolveLocation(target, to)) {
        handleError("No such location (destination)");
    } else {
        openEdge = system->addEdge(&requireTemplate(), from, to, controllable);
        // Guard and update default to the constant 1 until labels replace them.
        openEdge->guard = makeConstant(1);
        openEdge->assign = makeConstant(1);
        currentEdge = openEdge;
    }
    // A refused edge still gets a scope of its own, attached to no edge, so that its select
    // variables resolve in its labels and its end pops exactly this scope.
    edgeScope = pushScope();
    if (openEdge != nullptr) {
        openEdge->select = edgeScope;
    }
}

void SystemBuilder::procEdgeEnd(const char*, const char*) { closeEdgeScope(); }

void SystemBuilder::procSelect(const char* name)
{
    const type_t type = constOf(popType());
    // The constant select type must be a range over int or a scalar set, and it is declared only
    // while an edge scope is open.
    if (!type.isKind(TypeKind::SCALAR) && !type.isKind(TypeKind::INT)) {
        handleError("Scalar set or integer expected");
    } else if (!type.isKind(TypeKind::RANGE)) {
        handleError("Range expected");
    } else if (!edgeScope.empty()) {
        edgeScope.addSymbol(name, type);
    }
}

void SystemBuilder::procGuard()
{
    const expression_t guard = popExpression();
    if (openEdge != nullptr) {
        openEdge->guard = guard;
    }
}

void SystemBuilder::procSync(int direction)
{
    const expression_t channel = popExpression();
    if (openEdge != nullptr) {
        openEdge->sync = expression_t::createSync(channel, direction, currentRange());
    }
}

void SystemBuilder::procUpdate()
{
    const expression_t update = popExpression();
    if (openEdge != nullptr) {
        openEdge->assign = update;
    }
}

// Instantiations and the system line.

void SystemBuilder::instantiationBegin(const char* name, int, const char* templateName)
{
    if (scopes.back().getIndexOf(name) != -1) {
        handleError("Identifier defined multiple times");
    }
    symbol_t base;
    if (!resolve(templateName, base) || base.getType().getKind() != TypeKind::INSTANCE) {
        handleError("Not a template");
    }
    // The instantiation's own parameters are moved into a new scope so that its arguments can
    // refer to them, and instantiationEnd takes that scope off again.
    const frame_t parameters = pushScope();
    params.moveTo(parameters);
    params = frame_t::createFrame();
}

void SystemBuilder::instantiationEnd(const char* name, int, const char* templateName, int nargs)
{
    // The parameter scope is read before it is popped; with a negative nargs nothing else happens
    // and no arguments are popped.
    const frame_t parameters = scopes.back();
    popScope();
    if (nargs < 0) {
        return;
    }
    const uint32_t count = static_cast<uint32_t>(std::max(nargs, 0));
    symbol_t base;
    // The argument count must equal the number of open parameters of the instance type; a mismatch
    // is reported and no instance is added.
    if (resolve(templateName, base) && base.getType().getKind() == TypeKind::INSTANCE) {
        const uint32_t open = base.getType().size();
        if (count < open) {
            handleError("Too few arguments");
        } else if (count > open) {
            handleError("Too many arguments");
        } else {
            std::vector<expression_t> arguments;
            for (uint32_t k = 0; k < count; ++k) {
                // expressions[count - 1] is the first argument, so the arguments keep their source
                // order: with 2 arguments, k = 0 reads expressions[1].
                arguments.push_back(expressions[count - 1 - k]);
            }
            instance_t& record = *static_cast<instance_t*>(base.getData());
            instance_t* instance = system->addInstance(name, record, parameters, arguments);
            // A parameter that sizes an array passes that role on to what its argument reads.
            for (uint32_t k = 0; k < open; ++k) {
                if (record.arrayDependencies.count(record.parameters[k]) != 0) {
                    collectDependencies(instance->arrayDependencies, arguments[k]);
                }
            }
        }
    }
    // The arguments leave the stack whether or not an instance was added.
    expressions.pop(count);
}

void SystemBuilder::process(const char* name)
{
    symbol_t symbol;
    if (!resolve(name, symbol)) {
        // Unlike most faults here, a bad process name throws a TypeException instead of being
        // reported and passed over.
        throw TypeException(boost::format("No such process: %1%") % name);
    }
    if (symbol.getType().getKind() != TypeKind::INSTANCE) {
        throw TypeException(boost::format("Not a template: %1%") % symbol.getName());
    }
    system->addProcess(*static_cast<instance_t*>(symbol.getData()));
    // Each process gets the priority level current at its place in the system line.
    procPriority(name);
}

void SystemBuilder::done() {}

// System-wide updates and priorities.

void SystemBuilder::beforeUpdate() { system->setBeforeUpdate(popExpression()); }

void SystemBuilder::afterUpdate() { system->setAfterUpdate(popExpression()); }

void SystemBuilder::beginChanPriority() { system->beginChanPriority(popExpression()); }

void SystemBuilder::addChanPriority(char separator) { system->addChanPriority(separator, popExpression()); }

// An empty expression is pushed where a channel expression would be, for the next priority call to
// pop.
void SystemBuilder::defaultChanPriority() { expressions.push(expression_t()); }

// Each increment raises the level that later processes get from procPriority.
void SystemBuilder::incProcPriority() { ++currentPriority; }

void SystemBuilder::procPriority(const char* name)
{
    symbol_t symbol;
    if (resolve(name, symbol)) {
        system->setProcPriority(name, currentPriority);
    } else {
        handleError((boost::format("No such process: %1%") % name).str());
    }
}

}  // namespace VELK
