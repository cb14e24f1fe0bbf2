#ifndef QUORVA_LANG_CORE_SYSTEM_H
#define QUORVA_LANG_CORE_SYSTEM_H

#include "lang/core/expression.h"
#include "lang/core/position.h"
#include "lang/core/records.h"
#include "lang/core/symbols.h"
#include "lang/core/system_visitor.h"
#include "lang/core/type.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace VELK {
/// One parsed timed-automata model: global declarations, templates, instantiations,
/// processes, priorities, system-wide updates, diagnostics and the source-position table.
/// Every record it hands out stays at its address until the system is destroyed.
class TimedAutomataSystem
{
public:
    /// An empty model whose global frame holds only the built-in clock "t(0)".
    TimedAutomataSystem();
    /// Releases everything; each function body is deleted by its record.
    virtual ~TimedAutomataSystem();
    TimedAutomataSystem(const TimedAutomataSystem&) = delete;
    TimedAutomataSystem& operator=(const TimedAutomataSystem&) = delete;

    // Declarations; a block is the globals or the declaration part of a template.

    /// Declares a variable in block's frame and lists it; throws TypeException "Duplicate
    ///  definition of identifier <name>" after declaring it (without initialiser) when the
    ///  frame already had the name.
    variable_t* addVariable(declarations_t* block, const type_t& type, const std::string& name,
                            const expression_t& initial);
    /// The same for a local variable of function, declared in frame (the frame of the
    ///  statement block that declares it).
    variable_t* addVariableToFunction(function_t* function, const frame_t& frame, const type_t& type,
                                      const std::string& name, const expression_t& initial);
    /// Appends a progress measure (guard may be empty) to block.
    void addProgressMeasure(declarations_t* block, const expression_t& guard, const expression_t& measure);

    // Templates.

    /// Appends a template over the parameter frame and declares its name globally; no
    ///  duplicate check.
    template_t* addTemplate(const std::string& name, const frame_t& parameters);
    /// Appends a location to templ; throws TypeException "Duplicate definition of <name>"
    ///  after adding it when templ's frame already had the name.
    location_t* addLocation(template_t* templ, const std::string& name, const expression_t& invariant);
    /// Appends an edge between two location symbols of templ (both must carry location
    ///  records).
    edge_t* addEdge(template_t* templ, const symbol_t& source, const symbol_t& target, bool controllable);

    // Instantiations, processes and priorities.

    /// Appends an instantiation of base (a template or an earlier instance) with the free
    ///  parameters of the frame, which grows by base's parameters. No duplicate check; throws
    ///  TypeException "Too many arguments", before changing anything, when there are more
    ///  arguments than base has parameters.
    instance_t* addInstance(const std::string& name, instance_t& base, const frame_t& parameters,
                            const std::vector<expression_t>& arguments);
    /// Appends a process copied from instance and declares its name again globally; throws
    ///  std::logic_error when instance belongs to no template.
    instance_t* addProcess(instance_t& instance);
    /// Records the priority level of a process; a non-zero level marks a priority
    ///  declaration.
    void setProcPriority(const std::string& name, int32_t level);
    /// The level recorded for name; 0 when none was recorded.
    int32_t getProcPriority(const std::string& name) const;
    /// Begins a channel-priority declaration headed by channel (empty for default).
    void beginChanPriority(const expression_t& channel);
    /// Appends (separator, channel) to the last channel-priority declaration; throws
    ///  std::logic_error when none has begun.
    void addChanPriority(char separator, const expression_t& channel);
    /// The channel-priority declarations in order.
    const std::list<chan_priority_t>& getChanPriorities() const;
    /// The channel-priority declarations in order.
    std::list<chan_priority_t>& getChanPriorities();

    /// Replaces the system-wide before-update expression.
    void setBeforeUpdate(const expression_t& expression);
    /// The before-update expression (empty when none).
    expression_t getBeforeUpdate() const;
    /// Replaces the system-wide after-update expression.
    void setAfterUpdate(const expression_t& expression);
    /// The after-update expression (empty when none).
    expression_t getAfterUpdate() const;

    // Flags.

    /// True once a channel priority or a non-zero process priority was declared.
    bool hasPriorityDeclaration() const;
    /// True once the type checker met a strict invariant.
    bool hasStrictInvariants() const;
    /// True once the type checker met a location with rate equations.
    bool hasStopWatch() const;
    /// Marks that a strict invariant was met.
    void recordStrictInvariant();
    /// Marks that a location with rate equations was met.
    void recordStopWatch();

    // Positions and diagnostics.

    /// Appends a position record; throws std::logic_error when position decreases.
    void addPosition(uint32_t position, int32_t offset, int32_t line, const std::string& path);
    /// The record of the line that holds position; throws std::logic_error when none was
    ///  added.
    const position_t& findPosition(uint32_t position) const;
    /// The global position of the last position record, 0 when none was recorded.
    uint32_t getLastPosition() const;
    /// Appends an error over [start, end]; throws std::logic_error when no position was
    ///  added (nothing is appended then).
    void addError(int32_t start, int32_t end, const std::string& message);
    /// Appends a warning over [start, end]; as addError.
    void addWarning(int32_t start, int32_t end, const std::string& message);
    /// The errors in the order recorded.
    const std::vector<error_t>& getErrors() const;
    /// The warnings in the order recorded.
    const std::vector<error_t>& getWarnings() const;
    /// True when an error was recorded.
    bool hasErrors() const;
    /// True when a warning was recorded.
    bool hasWarnings() const;
    /// Forgets the errors.
    void clearErrors();
    /// Forgets the warnings.
    void clearWarnings();

    // Access.

    /// The global declarations; their frame is the global frame.
    declarations_t& getGlobals();
    /// The global declarations; their frame is the global frame.
    const declarations_t& getGlobals() const;
    /// The templates in declaration order.
    std::list<template_t>& getTemplates();
    /// The templates in declaration order.
    const std::list<template_t>& getTemplates() const;
    /// The processes in the order of the system line.
    std::list<instance_t>& getProcesses();
    /// The processes in the order of the system line.
    const std::list<instance_t>& getProcesses() const;

    /// Walks the model with visitor (see system.cpp for the order).
    void accept(SystemVisitor& visitor);

protected:
    bool priorityDeclaration{false};
    bool strictInvariants{false};
    bool stopWatch{false};
    std::list<chan_priority_t> chanPriorities;
    std::map<std::string, int32_t> procPriorities;
    std::list<template_t> templates;
    std::list<instance_t> instances;
    std::list<instance_t> processes;
    declarations_t globals;
    expression_t beforeUpdateExpr;
    expression_t afterUpdateExpr;
    std::vector<error_t> errors;
    std::vector<error_t> warnings;
    PositionTable positions;

private:
    variable_t* declareVariable(std::list<variable_t>& list, frame_t frame, const type_t& type,
                                const std::string& name, const expression_t& initial);
    error_t makeDiagnostic(int32_t start, int32_t end, const std::string& message) const;
    void visitFrame(SystemVisitor& visitor, const frame_t& frame);
    void visitProgress(SystemVisitor& visitor, declarations_t& block);
};
}  // namespace VELK

#endif  // QUORVA_LANG_CORE_SYSTEM_H
