#ifndef QUORVA_LANG_READERS_STATEMENT_BUILDER_TYPES_H
#define QUORVA_LANG_READERS_STATEMENT_BUILDER_TYPES_H

// Properties of declared types that decide which declarations need or accept an initialiser.

#include "lang/core/type.h"

namespace VELK {

/// True when t is a const node, a struct with a field that has a constant part, or a node
/// whose first child has one.
bool hasConstantPart(const type_t& t);

/// True when a variable of type t can take an initialiser: int or bool, arrays of such types
/// over a non-scalar-set index, and structs whose fields all are.
bool isInitialisableType(const type_t& t);

}  // namespace VELK

#endif
