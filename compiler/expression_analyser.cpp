// The first part of the range analysis: constants are exact, the rest spans all 32-bit values.
#include "compiler/expression_analyser.h"

#include <cstdint>
#include <limits>

VELK::range_t ExpressionAnalyser::getRange(const VELK::expression_t& expression) const
{
    if (expression.getKind() == VELK::ExprKind::NAT) return VELK::range_t(expression.getValue());
    return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
}
