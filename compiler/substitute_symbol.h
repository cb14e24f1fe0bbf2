// Replacing the identifiers of one symbol in a model expression by an integer constant.
#ifndef QUORVA_COMPILER_SUBSTITUTE_SYMBOL_H
#define QUORVA_COMPILER_SUBSTITUTE_SYMBOL_H

#include <cstdint>

#include "lang/core/expression.h"
#include "lang/core/symbols.h"

/// A copy of expression in which every identifier of symbol (compared by identity, never by
/// name) is a new int constant value at the identifier's source range. Nodes on the way are
/// copied one level at a time, other leaves are shared, and expression itself is never
/// changed. Instantiates quantifier bodies and select bindings.
VELK::expression_t substituteSymbol(const VELK::expression_t& expression, const VELK::symbol_t& symbol,
                                    int32_t value);

#endif
