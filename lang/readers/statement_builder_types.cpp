#include "lang/readers/statement_builder_types.h"

namespace VELK {

bool hasConstantPart(const type_t& t)
{
    switch (t.getKind()) {
    case TypeKind::CONST:
        return true;
    case TypeKind::STRUCT:
        for (uint32_t i = 0; i < t.size(); ++i) {
            if (hasConstantPart(t[i])) {
                return true;
            }
        }
        return false;
    default:
        return t.size() > 0 && hasConstantPart(t[0]);
    }
}

bool isInitialisableType(const type_t& t)
{
    const type_t base = t.stripPrefixes();
    switch (base.getKind()) {
    case TypeKind::ARRAY:
        return !base.getArraySize().isKind(TypeKind::SCALAR) && isInitialisableType(base[0]);
    case TypeKind::STRUCT:
        for (uint32_t i = 0; i < base.size(); ++i) {
            if (!isInitialisableType(base[i])) {
                return false;
            }
        }
        return true;
    default:
        return base.isIntOrBool();
    }
}

} // namespace VELK
