/*
 * Renders a built type tree as a one-line string, so tests can compare what the builders produce
 * with an expected text in a table. Qualifier kinds print as a prefix before their wrapped child.
 * Ranges and arrays print their element type first. Records and functions list their children as
 * label:type pairs.
 */
#ifndef QUORVA_TESTS_LANG_READERS_TYPE_DESCRIPTION_H
#define QUORVA_TESTS_LANG_READERS_TYPE_DESCRIPTION_H

// A compact rendering of a built type tree, for comparing the builders' types with a table.

#include "lang/core/expression.h"
#include "lang/core/type.h"

#include <string>

namespace typedescription {

/// Renders a type tree from the outside in, e.g. "broadcast urgent chan",
/// "'#scalarset0' scalar[0,4 - 1]" or "bool array of int[0,5 - 1]".
inline std::string describe(const VELK::type_t& type)
{
    namespace T = VELK::TypeKind;
    // Each prefix case recurses into child 0, so a stack of qualifiers reads left to right in the
    // order it nests, e.g. "broadcast urgent chan".
    switch (type.getKind()) {
    case T::CONST:
        return "const " + describe(type[0]);
    case T::URGENT:
        return "urgent " + describe(type[0]);
    case T::BROADCAST:
        return "broadcast " + describe(type[0]);
    case T::COMMITTED:
        return "committed " + describe(type[0]);
    case T::META:
        return "meta " + describe(type[0]);
    case T::REF:
        return "ref " + describe(type[0]);
    case T::LABEL:
        // The label is taken from sub-entry 0 and quoted before the labelled type, as in
        // "'#scalarset0' scalar[0,4 - 1]".
        return "'" + type.getSubEntry(0).label + "' " + describe(type[0]);
    case T::RANGE:
        // Bounds are printed as expression text and not evaluated, so a size of 5 shows as "[0,5 -
        // 1]".
        return describe(type[0]) + "[" + type[1].getExpression().toString() + "," +
               type[2].getExpression().toString() + "]";
    case T::ARRAY:
        return describe(type[0]) + " array of " + describe(type[1]);
    case T::STRUCT: {
        std::string text = "struct{";
        // Fields are children 0 to size-1, each written as label:type and closed by a semicolon,
        // e.g. "struct{a:int;b:bool;}".
        for (uint32_t i = 0; i < type.size(); ++i) {
            text += type.getSubEntry(i).label + ":" + describe(type[i]) + ";";
        }
        return text + "}";
    }
    case T::FUNCTION: {
        std::string text = describe(type[0]) + "(";
        // Child 0 is the return type, so parameters start at index 1, e.g. "void(x:int;)".
        for (uint32_t i = 1; i < type.size(); ++i) {
            text += type.getSubEntry(i).label + ":" + describe(type[i]) + ";";
        }
        return text + ")";
    }
    case T::INT:
        return "int";
    case T::BOOL:
        return "bool";
    case T::CLOCK:
        return "clock";
    case T::CHANNEL:
        return "chan";
    case T::VOID:
        return "void";
    case T::SCALAR:
        return "scalar";
    case T::PROCESS:
        return "process";
    case T::UNKNOWN:
        return "-";
    default:
        // A kind with no case falls back to its numeric value, so an unexpected kind still gives a
        // string that can be compared.
        return "kind" + std::to_string(type.getKind());
    }
}

}  // namespace typedescription

#endif
