// Tests on a pair of closed zones that the state store runs per candidate: exact convex union, and
// relation with the clock bounds compared first.
#ifndef QUORVA_DBM_ZONE_PAIR_H
#define QUORVA_DBM_ZONE_PAIR_H

#include "dbm/constraints.h"

/// True when the convex hull of the closed, non-empty zones a and b of dimension dim holds no
/// valuation outside a and b, so their union is the hull (entry-wise maximum). One pass over the
/// pieces of hull minus a: each piece is the hull cut by one negated bound of a, and its bounds
/// are relaxed through that single edge on the fly, without building the hull or the pieces;
/// stops at the first piece that leaves b.
bool dbm_isConvexUnionExact(const raw_t* a, const raw_t* b, cindex_t dim);

/// dbm_relation of the closed zones a and b, comparing the bounds against the reference clock
/// before the clock differences: those settle most Different answers.
dbm::Relation dbm_relationBoundsFirst(const raw_t* a, const raw_t* b, cindex_t dim);

#endif
