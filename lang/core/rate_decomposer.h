#ifndef QUORVA_LANG_CORE_RATE_DECOMPOSER_H
#define QUORVA_LANG_CORE_RATE_DECOMPOSER_H

#include "lang/core/expression.h"

#include <list>
#include <utility>

namespace VELK {
/// Splits a typed location invariant into its clock bounds, the rate of the cost variable
/// and the rates of other clocks (stop-watches). Made empty for each location.
struct RateDecomposer
{
    std::list<std::pair<expression_t, expression_t>> rates;  ///< (clock, rate), in order met
    expression_t costRate;   ///< rate given to a cost variable; empty when none
    expression_t invariant;  ///< conjunction of the invariant parts; empty when none
    bool strict{false};      ///< set when an invariant part is a less-than comparison

    /// Sorts e's parts into the fields. e must be typed as an invariant type or a
    ///  rateinvariant.
    void decompose(const expression_t& e);
};
}  // namespace VELK

#endif  // QUORVA_LANG_CORE_RATE_DECOMPOSER_H
