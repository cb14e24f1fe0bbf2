/*
 * Builds and walks the in-memory model of a timed-automata system. Each declared record (variable,
 * location, template, instance, process) is appended to a std::list, whose elements keep their
 * addresses. A symbol whose data pointer is that address is then added to the matching frame.
 * Duplicate checks read the frame before the symbol is added but throw only afterwards, so a
 * rejected duplicate still stays in both the list and the frame. Diagnostics turn global offsets
 * into line records through the position table. accept walks the globals, then the templates, then
 * the global instances and processes, and picks a visitor method by the element type of each
 * symbol.
 */
#include "lang/core/system.h"

#include <boost/format.hpp>

#include <stdexcept>

namespace VELK {
namespace {
// Declared types made by the model itself carry no source text of their own.
const source_range_t noSource(0, -1);

// Kinds of element types whose symbols declare variables.
bool declaresVariable(const type_t& element)
{
    return element.isKind(TypeKind::INT) || element.isKind(TypeKind::BOOL) ||
           element.isKind(TypeKind::CLOCK) || element.isKind(TypeKind::CHANNEL) ||
           element.isKind(TypeKind::SCALAR) || element.getKind() == TypeKind::STRUCT;
}

// The data pointer stored in the symbol of a template or an instance.
void* instanceData(instance_t& instance) { return &instance; }
}  // namespace

TimedAutomataSystem::TimedAutomataSystem()
{
    // The global frame must exist before addVariable, which adds to it. The built-in clock becomes
    // symbol 0 of that frame.
    globals.frame = frame_t::createFrame();
    addVariable(&globals, type_t::makeLeaf(TypeKind::CLOCK, noSource), "t(0)", expression_t());
}

TimedAutomataSystem::~TimedAutomataSystem() = default;

variable_t* TimedAutomataSystem::declareVariable(std::list<variable_t>& list, frame_t frame,
                                                 const type_t& type, const std::string& name,
                                                 const expression_t& initial)
{
    // Read before addSymbol, because once the new symbol is added getIndexOf would always find the
    // name.
    const bool duplicate = frame.getIndexOf(name) != -1;
    list.emplace_back();
    variable_t& variable = list.back();
    // The symbol stores the address of the list element. This stays valid because std::list never
    // moves elements on later emplace_back.
    variable.uid = frame.addSymbol(name, type, &variable);
    if (duplicate) {
        // Thrown after the declaration, so the duplicate variable remains listed and declared,
        // with its init left default-constructed.
        throw TypeException(boost::format("Duplicate definition of identifier %1%") % name);
    }
    variable.init = initial;
    return &variable;
}

variable_t* TimedAutomataSystem::addVariable(declarations_t* block, const type_t& type,
                                             const std::string& name, const expression_t& initial)
{
    return declareVariable(block->variables, block->frame, type, name, initial);
}

variable_t* TimedAutomataSystem::addVariableToFunction(function_t* function, const frame_t& frame,
                                                       const type_t& type, const std::string& name,
                                                       const expression_t& initial)
{
    return declareVariable(function->variables, frame, type, name, initial);
}

void TimedAutomataSystem::addProgressMeasure(declarations_t* block, const expression_t& guard,
                                             const expression_t& measure)
{
    block->progress.push_back(progress_t{guard, measure});
}

template_t* TimedAutomataSystem::addTemplate(const std::string& name, const frame_t& parameters)
{
    const type_t type = type_t::createInstance(parameters, noSource);
    templates.emplace_back();
    template_t& templ = templates.back();
    templ.parameters = parameters;
    // Lookups in the template fall back to the globals. The parameters are shared into the
    // template frame by add, so their owner stays the parameter frame.
    templ.frame = frame_t::createFrame(globals.frame);
    templ.frame.add(parameters);
    // A template is its own templ; addProcess relies on this pointer being set.
    templ.templ = &templ;
    templ.uid = globals.frame.addSymbol(name, type, instanceData(templ));
    templ.arguments = 0;
    // No arguments are bound yet, so every parameter counts as unbound.
    templ.unbound = static_cast<int32_t>(parameters.getSize());
    return &templ;
}

location_t* TimedAutomataSystem::addLocation(template_t* templ, const std::string& name,
                                             const expression_t& invariant)
{
    const bool duplicate = templ->frame.getIndexOf(name) != -1;
    templ->locations.emplace_back();
    location_t& location = templ->locations.back();
    location.uid = templ->frame.addSymbol(name, type_t::makeLeaf(TypeKind::LOCATION, noSource), &location);
    // Positions are 0-based: the first location gets 0, the second 1.
    location.locNr = static_cast<int32_t>(templ->locations.size()) - 1;
    location.invariant = invariant;
    if (duplicate) {
        throw TypeException(boost::format("Duplicate definition of %1%") % name);
    }
    return &location;
}

edge_t* TimedAutomataSystem::addEdge(template_t* templ, const symbol_t& source, const symbol_t& target,
                                     bool controllable)
{
    // One past the number of the last edge, or 0 for the first. Example: after edges 0, 1 and 2,
    // the next edge gets 3.
    const int32_t nr = templ->edges.empty() ? 0 : templ->edges.back().nr + 1;
    templ->edges.emplace_back();
    edge_t& edge = templ->edges.back();
    // const_cast is needed because getData is called through the const reference. A symbol without
    // a record yields a null src.
    edge.src = static_cast<location_t*>(const_cast<void*>(source.getData()));
    edge.dst = static_cast<location_t*>(const_cast<void*>(target.getData()));
    edge.controllable = controllable;
    edge.nr = nr;
    return &edge;
}

instance_t* TimedAutomataSystem::addInstance(const std::string& name, instance_t& base,
                                             const frame_t& parameters,
                                             const std::vector<expression_t>& arguments)
{
    // Checked before anything changes: binding beyond the base's parameters is impossible.
    if (arguments.size() > base.parameters.getSize()) {
        throw TypeException("Too many arguments");
    }
    const type_t type = type_t::createInstance(parameters, noSource);
    instances.emplace_back();
    instance_t& instance = instances.back();
    instance.uid = globals.frame.addSymbol(name, type, instanceData(instance));
    // Counts only the new free parameters, not those of base that stay unbound.
    instance.unbound = static_cast<int32_t>(parameters.getSize());
    instance.parameters = parameters;
    // Because frame handles share records, this appends base's parameters to the caller's frame
    // itself, after its own.
    instance.parameters.add(base.parameters);
    instance.mapping = base.mapping;
    instance.arguments = static_cast<int32_t>(arguments.size());
    instance.templ = base.templ;
    for (uint32_t k = 0; k < arguments.size(); ++k) {
        // Argument k binds base's k-th parameter, on top of the bindings copied from base.
        // Example: base parameters (a, b) with arguments [e] add the binding a→e.
        instance.mapping[base.parameters[k]] = arguments[k];
    }
    return &instance;
}

instance_t* TimedAutomataSystem::addProcess(instance_t& instance)
{
    if (instance.templ == nullptr) {
        throw std::logic_error("A process needs an instance of a template");
    }
    // The process is a copy of instance. Its name is then declared a second time in the global
    // frame, so the index now leads to the process rather than the instance.
    processes.push_back(instance);
    instance_t& process = processes.back();
    // A process with unbound parameters takes its type from the instance's type. Otherwise it gets
    // a process type over the template frame.
    const type_t type = process.unbound != 0 ? type_t::createFromRecord(instance.uid.getType(), noSource)
                                             : type_t::createProcess(process.templ->frame, noSource);
    process.uid = globals.frame.addSymbol(instance.uid.getName(), type, instanceData(process));
    return &process;
}

void TimedAutomataSystem::setProcPriority(const std::string& name, int32_t level)
{
    // Level 0 is stored like any other level but does not mark a priority declaration.
    if (level != 0) {
        priorityDeclaration = true;
    }
    procPriorities[name] = level;
}

int32_t TimedAutomataSystem::getProcPriority(const std::string& name) const
{
    const auto it = procPriorities.find(name);
    return it == procPriorities.end() ? 0 : it->second;
}

void TimedAutomataSystem::beginChanPriority(const expression_t& channel)
{
    priorityDeclaration = true;
    // The tail starts empty and is filled by addChanPriority.
    chanPriorities.push_back(chan_priority_t{channel, {}});
}

void TimedAutomataSystem::addChanPriority(char separator, const expression_t& channel)
{
    if (chanPriorities.empty()) {
        throw std::logic_error("No channel priority has begun");
    }
    chanPriorities.back().tail.emplace_back(separator, channel);
}

const std::list<chan_priority_t>& TimedAutomataSystem::getChanPriorities() const { return chanPriorities; }

std::list<chan_priority_t>& TimedAutomataSystem::getChanPriorities() { return chanPriorities; }

void TimedAutomataSystem::setBeforeUpdate(const expression_t& expression) { beforeUpdateExpr = expression; }

expression_t TimedAutomataSystem::getBeforeUpdate() const { return beforeUpdateExpr; }

void TimedAutomataSystem::setAfterUpdate(const expression_t& expression) { afterUpdateExpr = expression; }

expression_t TimedAutomataSystem::getAfterUpdate() const { return afterUpdateExpr; }

bool TimedAutomataSystem::hasPriorityDeclaration() const { return priorityDeclaration; }
bool TimedAutomataSystem::hasStrictInvariants() const { return strictInvariants; }
bool TimedAutomataSystem::hasStopWatch() const { return stopWatch; }
void TimedAutomataSystem::recordStrictInvariant() { strictInvariants = true; }
void TimedAutomataSystem::recordStopWatch() { stopWatch = true; }

uint32_t TimedAutomataSystem::getLastPosition() const
{
    return positions.size() == 0 ? 0 : positions[positions.size() - 1].position;
}

void TimedAutomataSystem::addPosition(uint32_t position, int32_t offset, int32_t line,
                                      const std::string& path)
{
    positions.add(position, offset, line, path);
}

const position_t& TimedAutomataSystem::findPosition(uint32_t position) const
{
    return positions.find(position);
}

error_t TimedAutomataSystem::makeDiagnostic(int32_t start, int32_t end, const std::string& message) const
{
    // Unsigned lookups: an end of -1 (no end known) finds the last record.
    const position_t& endLine = positions.find(static_cast<uint32_t>(end));
    const position_t& startLine = positions.find(static_cast<uint32_t>(start));
    return error_t{startLine, endLine, start, end, message};
}

void TimedAutomataSystem::addError(int32_t start, int32_t end, const std::string& message)
{
    errors.push_back(makeDiagnostic(start, end, message));
}

void TimedAutomataSystem::addWarning(int32_t start, int32_t end, const std::string& message)
{
    warnings.push_back(makeDiagnostic(start, end, message));
}

const std::vector<error_t>& TimedAutomataSystem::getErrors() const { return errors; }
const std::vector<error_t>& TimedAutomataSystem::getWarnings() const { return warnings; }
bool TimedAutomataSystem::hasErrors() const { return !errors.empty(); }
bool TimedAutomataSystem::hasWarnings() const { return !warnings.empty(); }
void TimedAutomataSystem::clearErrors() { errors.clear(); }
void TimedAutomataSystem::clearWarnings() { warnings.clear(); }

declarations_t& TimedAutomataSystem::getGlobals() { return globals; }
std::list<template_t>& TimedAutomataSystem::getTemplates() { return templates; }
std::list<instance_t>& TimedAutomataSystem::getProcesses() { return processes; }
const declarations_t& TimedAutomataSystem::getGlobals() const { return globals; }
const std::list<template_t>& TimedAutomataSystem::getTemplates() const { return templates; }
const std::list<instance_t>& TimedAutomataSystem::getProcesses() const { return processes; }

void TimedAutomataSystem::visitFrame(SystemVisitor& visitor, const frame_t& frame)
{
    // The size is read again at every step: a visitor may declare symbols while it walks.
    for (uint32_t i = 0; i < frame.getSize(); ++i) {
        const symbol_t symbol = frame[i];
        const type_t type = symbol.getType();
        // Type definitions are visited whether or not they carry data.
        if (type.getKind() == TypeKind::DEF) {
            visitor.visitTypeDef(symbol);
            continue;
        }
        void* data = const_cast<void*>(symbol.getData());
        if (data == nullptr) {
            continue;  // parameters, select and quantifier variables have no record
        }
        const type_t element = type.elementType();
        if (declaresVariable(element)) {
            visitor.visitVariable(*static_cast<variable_t*>(data));
        } else if (element.isKind(TypeKind::LOCATION)) {
            visitor.visitLocation(*static_cast<location_t*>(data));
        } else if (element.isKind(TypeKind::FUNCTION)) {
            // The void pointer is read first as function_effects_t and only then converted to
            // function_t.
            visitor.visitFunction(*static_cast<function_t*>(static_cast<function_effects_t*>(data)));
        }
    }
}

void TimedAutomataSystem::visitProgress(SystemVisitor& visitor, declarations_t& block)
{
    for (progress_t& progress : block.progress) {
        visitor.visitProgressMeasure(progress);
    }
}

// Order: the system; the global declarations, then the global progress measures; per
// template (unless visitTemplateBefore refuses it) its declarations and locations in frame
// order, its progress measures, its edges and visitTemplateAfter; then every template,
// instance and process in global frame order; and the system again.
void TimedAutomataSystem::accept(SystemVisitor& visitor)
{
    visitor.visitSystemBefore(this);
    visitFrame(visitor, globals.frame);
    visitProgress(visitor, globals);
    for (template_t& templ : templates) {
        // A refused template is skipped entirely, including its edges and visitTemplateAfter.
        if (!visitor.visitTemplateBefore(templ)) {
            continue;
        }
        visitFrame(visitor, templ.frame);
        visitProgress(visitor, templ);
        for (edge_t& edge : templ.edges) {
            visitor.visitEdge(edge);
        }
        visitor.visitTemplateAfter(templ);
    }
    // The global frame also holds variables and template symbols. Symbols without data are
    // skipped, and only the kinds tested below reach the visitor.
    for (uint32_t i = 0; i < globals.frame.getSize(); ++i) {
        const symbol_t symbol = globals.frame[i];
        void* data = const_cast<void*>(symbol.getData());
        const type_t element = symbol.getType().elementType();
        if (data == nullptr) {
            continue;
        }
        if (element.isKind(TypeKind::PROCESS) || element.isKind(TypeKind::FREEPROCESS)) {
            visitor.visitProcess(*static_cast<instance_t*>(data));
        } else if (element.isKind(TypeKind::INSTANCE)) {
            visitor.visitInstance(*static_cast<instance_t*>(data));
        }
    }
    visitor.visitSystemAfter(this);
}
}  // namespace VELK
