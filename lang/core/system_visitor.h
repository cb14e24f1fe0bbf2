#ifndef QUORVA_LANG_CORE_SYSTEM_VISITOR_H
#define QUORVA_LANG_CORE_SYSTEM_VISITOR_H

#include "lang/core/records.h"
#include "lang/core/symbols.h"

namespace VELK {
class TimedAutomataSystem;

/// The visitor over a whole model; TimedAutomataSystem::accept calls it in a fixed order.
/// Every operation does nothing by default; visitTemplateBefore answers true.
class SystemVisitor
{
public:
    virtual ~SystemVisitor() = default;
    /// Called first.
    virtual void visitSystemBefore(TimedAutomataSystem* system);
    /// Called last.
    virtual void visitSystemAfter(TimedAutomataSystem* system);
    /// A global, template or function-local variable with a record.
    virtual void visitVariable(variable_t& variable);
    /// Before a template's declarations and edges; false skips them and visitTemplateAfter.
    virtual bool visitTemplateBefore(template_t& templ);
    /// After a template's declarations and edges.
    virtual void visitTemplateAfter(template_t& templ);
    /// A location, in its template's frame order.
    virtual void visitLocation(location_t& location);
    /// An edge, after its template's declarations and locations.
    virtual void visitEdge(edge_t& edge);
    /// A template or an instantiation, in global frame order.
    virtual void visitInstance(instance_t& instance);
    /// A process of the system line, in global frame order.
    virtual void visitProcess(instance_t& process);
    /// A declared function.
    virtual void visitFunction(function_t& function);
    /// The symbol of a type definition.
    virtual void visitTypeDef(symbol_t symbol);
    /// A progress measure, after the declarations of the block that holds it.
    virtual void visitProgressMeasure(progress_t& progress);
};
}  // namespace VELK

#endif  // QUORVA_LANG_CORE_SYSTEM_VISITOR_H
