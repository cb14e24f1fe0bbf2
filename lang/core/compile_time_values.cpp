/*
 * Gathers into one set the symbols of constant-typed variables and the constant, non-reference
 * parameters of instances, skipping unknown types; contains only answers membership in that set,
 * so it reflects the system only after the traversal has visited it.
 */
#include "lang/core/compile_time_values.h"

namespace VELK {
namespace {
bool isConstantType(const type_t& type) { return !type.isUnknown() && type.isConstant(); }
}

void CompileTimeComputableValues::visitVariable(variable_t& variable)
{
    if (isConstantType(variable.uid.getType())) {
        symbols.insert(variable.uid);
    }
}

void CompileTimeComputableValues::visitInstance(instance_t& instance)
{
    const frame_t& parameters = instance.parameters;
    if (parameters.empty()) {
        return;
    }
    for (uint32_t i = 0; i < parameters.getSize(); ++i) {
        symbol_t parameter = parameters[i];
        type_t type = parameter.getType();
        if (!type.isKind(TypeKind::REF) && isConstantType(type)) {
            symbols.insert(parameter);
        }
    }
}

bool CompileTimeComputableValues::contains(const symbol_t& symbol) const { return symbols.count(symbol) > 0; }
}  // namespace VELK
