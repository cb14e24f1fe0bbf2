// Replacing the identifiers of one symbol in a model expression by an integer constant.
#include "compiler/substitute_symbol.h"

VELK::expression_t substituteSymbol(const VELK::expression_t& expression, const VELK::symbol_t& symbol,
                                    int32_t value)
{
    if (expression.empty()) return expression;
    if (expression.getKind() == VELK::ExprKind::ID && expression.getSymbol() == symbol) {
        return VELK::expression_t::createConstant(value, expression.getPosition());
    }
    const int size = expression.getSize();
    if (size == 0) return expression;
    VELK::expression_t copy = expression.clone();
    for (int i = 0; i < size; ++i) copy[i] = substituteSymbol(copy[i], symbol, value);
    return copy;
}
