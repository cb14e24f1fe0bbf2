/*
 * Finds the symbols that an expression reads, directly or through the initialisers of the
 * variables it reads. declaredVariable tells a variable's record apart from the other records a
 * symbol can carry. collectDependencies follows initialisers with a worklist, and
 * collectRangeDependencies applies it to the bounds of every range in a type tree.
 */
#include "lang/readers/expression_builder_dependencies.h"

namespace VELK {

variable_t* declaredVariable(const symbol_t& symbol)
{
    // A symbol with no data carries no record, so there is nothing to follow.
    if (symbol.empty() || symbol.getData() == nullptr) {
        return nullptr;
    }
    const type_t type = symbol.getType();
    if (type.getKind() == TypeKind::DEF) {
        return nullptr;
    }
    // Every other record a symbol can carry has one of these types.
    const type_t element = type.elementType();
    for (int kind : {TypeKind::FUNCTION, TypeKind::LOCATION, TypeKind::PROCESS, TypeKind::FREEPROCESS,
                     TypeKind::INSTANCE}) {
        if (element.isKind(kind)) {
            return nullptr;
        }
    }
    return static_cast<variable_t*>(const_cast<symbol_t&>(symbol).getData());
}

void collectDependencies(std::set<symbol_t>& symbols, const expression_t& e)
{
    if (e.empty()) {
        return;
    }
    std::set<symbol_t> work;
    e.collectReadSymbols(work);
    while (!work.empty()) {
        const symbol_t symbol = *work.begin();
        work.erase(work.begin());
        // A symbol already in the set is not expanded again, so variables whose initialisers read
        // each other still end the loop.
        if (!symbols.insert(symbol).second) {
            continue;
        }
        const variable_t* variable = declaredVariable(symbol);
        if (variable != nullptr && !variable->init.empty()) {
            variable->init.collectReadSymbols(work);
        }
    }
}

void collectRangeDependencies(std::set<symbol_t>& symbols, const type_t& t)
{
    // A range node holds its base type at 0 and its bounds at 1 and 2; only the base is searched
    // further, since the bounds are expressions rather than types.
    if (t.getKind() == TypeKind::RANGE && t.size() >= 3) {
        collectDependencies(symbols, t[1].getExpression());
        collectDependencies(symbols, t[2].getExpression());
        collectRangeDependencies(symbols, t[0]);
        return;
    }
    for (uint32_t i = 0; i < t.size(); ++i) {
        collectRangeDependencies(symbols, t[i]);
    }
}

}  // namespace VELK
