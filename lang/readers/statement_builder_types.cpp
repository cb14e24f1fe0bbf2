// Properties of declared types that decide which declarations need or accept an initialiser.

#include "lang/readers/statement_builder_types.h"

#include "lang/core/type_memo.h"

namespace VELK {

// Both walks answer each shared struct node once (decideOnSharedType): a type of typedef
// structs nested n levels deep reaches its innermost node along 2^n paths.

bool hasConstantPart(const type_t& type)
{
    return decideOnSharedType(type, [](const type_t& t, auto& hasConstant) {
        switch (t.getKind()) {
        case TypeKind::CONST:
            return true;
        case TypeKind::STRUCT:
            for (uint32_t i = 0; i < t.size(); ++i) {
                if (hasConstant(t[i])) {
                    return true;
                }
            }
            return false;
        default:
            return t.size() > 0 && hasConstant(t[0]);
        }
    });
}

bool isInitialisableType(const type_t& type)
{
    return decideOnSharedType(type, [](const type_t& t, auto& isInitialisable) {
        const type_t base = t.stripPrefixes();
        switch (base.getKind()) {
        case TypeKind::ARRAY:
            return !base.getArraySize().isKind(TypeKind::SCALAR) && isInitialisable(base[0]);
        case TypeKind::STRUCT:
            for (uint32_t i = 0; i < base.size(); ++i) {
                if (!isInitialisable(base[i])) {
                    return false;
                }
            }
            return true;
        default:
            return base.isIntOrBool();
        }
    });
}

}  // namespace VELK
