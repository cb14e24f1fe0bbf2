#ifndef QUORVA_LANG_CORE_COMPILE_TIME_VALUES_H
#define QUORVA_LANG_CORE_COMPILE_TIME_VALUES_H

#include "lang/core/records.h"
#include "lang/core/symbols.h"
#include "lang/core/system.h"

#include <set>

namespace VELK {
/// Collects, over one traversal of a system, the symbols whose values are known at compile
/// time: constants, and the constant value parameters of templates and instantiations.
class CompileTimeComputableValues : public SystemVisitor
{
public:
    /// Adds the variable's symbol when its type is constant.
    void visitVariable(variable_t& variable) override;
    /// Adds every parameter of the instance that is constant and not a reference.
    void visitInstance(instance_t& instance) override;
    /// True when symbol was collected.
    bool contains(const symbol_t& symbol) const;

private:
    std::set<symbol_t> symbols;
};
}  // namespace VELK

#endif  // QUORVA_LANG_CORE_COMPILE_TIME_VALUES_H
