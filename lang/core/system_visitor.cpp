/*
 * Gives each visit operation an empty body, so a visitor subclass overrides just the steps it
 * uses. Because visitTemplateBefore defaults to true, a visitor that ignores templates still has
 * their declarations and edges walked.
 */
#include "lang/core/system_visitor.h"

namespace VELK {
void SystemVisitor::visitSystemBefore(TimedAutomataSystem*) {}
void SystemVisitor::visitSystemAfter(TimedAutomataSystem*) {}
void SystemVisitor::visitVariable(variable_t&) {}
bool SystemVisitor::visitTemplateBefore(template_t&) { return true; }
void SystemVisitor::visitTemplateAfter(template_t&) {}
void SystemVisitor::visitLocation(location_t&) {}
void SystemVisitor::visitEdge(edge_t&) {}
void SystemVisitor::visitInstance(instance_t&) {}
void SystemVisitor::visitProcess(instance_t&) {}
void SystemVisitor::visitFunction(function_t&) {}
void SystemVisitor::visitTypeDef(symbol_t) {}
void SystemVisitor::visitProgressMeasure(progress_t&) {}
}  // namespace VELK
