/*
 * Sorts the parts of an invariant into fields: invariant-typed parts are conjoined, AND nodes are
 * split recursively, and rate equations go to costRate or rates.
 */
#include "lang/core/rate_decomposer.h"

#include "lang/core/type_checker.h"

namespace VELK {
void RateDecomposer::decompose(const expression_t& e)
{
    if (e.getType().isInvariantType()) {
        if (e.getKind() == ExprKind::LT) {
            strict = true;
        }
        invariant =
            invariant.empty() ? e : expression_t::createBinary(ExprKind::AND, invariant, e, source_range_t());
    } else if (e.getKind() == ExprKind::AND) {
        decompose(e.get(0));
        decompose(e.get(1));
    } else {
        // A rate equation x' == r or r == x'.
        const bool rateFirst = e.get(0).getType().getKind() == TypeKind::RATE;
        // The rate-typed side wraps the clock as its child 0.
        const expression_t variable = rateFirst ? e.get(0).get(0) : e.get(1).get(0);
        const expression_t rate = rateFirst ? e.get(1) : e.get(0);
        if (isCost(variable)) {
            // A later cost rate replaces an earlier one.
            costRate = rate;
        } else {
            rates.emplace_back(variable, rate);
        }
    }
}
}  // namespace VELK
