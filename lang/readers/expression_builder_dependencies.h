#ifndef QUORVA_LANG_READERS_EXPRESSION_BUILDER_DEPENDENCIES_H
#define QUORVA_LANG_READERS_EXPRESSION_BUILDER_DEPENDENCIES_H

// The symbols on which array sizes and scalar-set sizes depend: the builders record them in a
// template's restricted set, so that the type checker can refuse free parameters among them.

#include "lang/core/expression.h"
#include "lang/core/records.h"
#include "lang/core/symbols.h"
#include "lang/core/type.h"

#include <set>

namespace VELK {

/// The variable record that symbol declares, or null (parameters, typedefs, functions,
/// locations, templates, instances and processes carry none).
variable_t* declaredVariable(const symbol_t& symbol);

/// Adds every symbol that e reads and, transitively, every symbol read by the initialiser of a
/// variable among them. An empty e adds nothing.
void collectDependencies(std::set<symbol_t>& symbols, const expression_t& e);

/// Adds the dependencies of both bound expressions of every range node in the type tree t.
void collectRangeDependencies(std::set<symbol_t>& symbols, const type_t& t);

}  // namespace VELK

#endif
