#ifndef QUORVA_LANG_READERS_SYSTEM_BUILDER_H
#define QUORVA_LANG_READERS_SYSTEM_BUILDER_H

#include "lang/core/expression.h"
#include "lang/core/records.h"
#include "lang/core/symbols.h"
#include "lang/core/system.h"
#include "lang/core/type.h"
#include "lang/readers/statement_builder.h"

#include <cstdint>
#include <vector>

namespace VELK {

/// Builds a whole model into a TimedAutomataSystem: global declarations, templates with their
/// locations and edges, progress measures, instantiations, the system line with process
/// priorities, channel priorities and the system-wide updates. Problems are reported at the
/// current range and building goes on; process() and the core's duplicate checks throw
/// TypeException instead.
class SystemBuilder : public StatementBuilder
{
public:
    /// A builder filling system (which must outlive it), at priority level 0 and outside any
    /// template or edge.
    explicit SystemBuilder(TimedAutomataSystem* system);
    /// Releases the builder's working state; the system keeps every record made.
    ~SystemBuilder() override;

    /// Declares a progress measure from the popped measure (and the guard below it).
    void declProgress(bool hasGuard) override;

    // Templates and locations.
    /// Starts a template with the pending parameters and enters its scope. Inside a template
    /// (a process declared in a template's declarations) it reports the fault and starts the
    /// template all the same, to return to the enclosing one at its end.
    void procBegin(const char* name) override;
    /// Leaves the current template for the enclosing one, if any.
    void procEnd() override;
    /// Adds a location, popping its invariant when it has one; the core throws TypeException
    /// for a repeated name after adding it.
    void procState(const char* name, bool hasInvariant) override;
    /// Marks the named location committed.
    void procStateCommit(const char* name) override;
    /// Marks the named location urgent.
    void procStateUrgent(const char* name) override;
    /// Makes the named location the initial one of the current template.
    void procStateInit(const char* name) override;

    // Edges.
    /// Starts an edge between two locations of the current template and opens its select
    /// scope; an edge whose ends are not both locations is reported and not made.
    void procEdgeBegin(const char* source, const char* target, bool controllable) override;
    /// Closes the select scope opened by the matching procEdgeBegin.
    void procEdgeEnd(const char* source, const char* target) override;
    /// Pops the current type and adds a select variable of it to the edge being read.
    void procSelect(const char* name) override;
    /// Pops the guard of the edge being read.
    void procGuard() override;
    /// Pops the channel of the edge's synchronisation: 1 send, 0 receive.
    void procSync(int direction) override;
    /// Pops the update of the edge being read.
    void procUpdate() override;

    // Instantiations and the system line.
    /// Checks the name and the instantiated template and opens the instantiation's parameters.
    void instantiationBegin(const char* name, int nparams, const char* templateName) override;
    /// Pops the nargs arguments and adds the instance when their number fits; a negative nargs
    /// (the arguments were lost to a syntax error) closes the instantiation and makes nothing.
    void instantiationEnd(const char* name, int nparams, const char* templateName, int nargs) override;
    /// Adds the named template or instance as a process at the current priority level; throws
    /// TypeException when the name is unknown or no template.
    void process(const char* name) override;
    /// The end of a whole model: nothing to do.
    void done() override;

    // System-wide updates and priorities.
    /// Pops the system's before-update expression.
    void beforeUpdate() override;
    /// Pops the system's after-update expression.
    void afterUpdate() override;
    /// Pops the first channel and starts a channel-priority declaration with it.
    void beginChanPriority() override;
    /// Pops the next channel and appends it with its separator to the last declaration.
    void addChanPriority(char separator) override;
    /// Pushes the empty expression that stands for the keyword default.
    void defaultChanPriority() override;
    /// Raises the process-priority level by one.
    void incProcPriority() override;
    /// Records the current priority level for the named process.
    void procPriority(const char* name) override;

    /// Declares a variable in the current function's innermost block, or else in the current
    /// declarations; the core throws TypeException for a name already declared there.
    variable_t* addVariable(type_t type, const char* name, expression_t initialiser) override;
    /// Declares a function in the current declarations and makes it the current function;
    /// false when the name was already declared there.
    bool addFunction(type_t type, const char* name) override;

    /// The declarations of the current template, or the global ones outside templates.
    declarations_t* getCurrentDeclarations();

protected:
    int32_t currentPriority{0};    ///< process priority level of the system line
    edge_t* currentEdge{nullptr};  ///< the last edge made

private:
    /// The edge whose labels are being read; null when its begin was refused, so that its
    /// labels change no other edge.
    edge_t* openEdge{nullptr};
    /// The select scope pushed by the last procEdgeBegin and not yet popped, or null.
    frame_t edgeScope;
    /// Templates left for one declared inside them, the innermost last.
    std::vector<template_t*> enclosingTemplates;

    template_t& requireTemplate() const;
    bool resolveLocation(const char* name, symbol_t& symbol) const;
    /// Adds the prefix mark to the named location unless it already carries exclusiveMark.
    void markLocation(const char* name, int mark, int exclusiveMark);
    void closeEdgeScope();
};

}  // namespace VELK

#endif
