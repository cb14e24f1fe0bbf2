// The option record the server hands to every model checker it builds.
#ifndef QUORVA_VERIFIER_MODEL_CHECKER_OPTIONS_H
#define QUORVA_VERIFIER_MODEL_CHECKER_OPTIONS_H

#include <cstdint>

/// How stored states are represented.
enum Representation : int32_t
{
    dbmRepresentation = 0,         ///< zones as DBMs
    compactRepresentation = 1,     ///< the compact data structure
    bitStateRepresentation = 2,    ///< bit-state hashing, an under-approximation
    convexHullRepresentation = 3,  ///< convex hulls, an over-approximation
};

/// The search orders (internal numbers; the protocol's order 6 is closestToTargetFirst).
enum SearchOrder : int32_t
{
    breadthFirst = 0,
    depthFirst = 1,
    randomDepthFirst = 2,
    smallestCostFirst = 3,
    cheapestSuccessorFirst = 4,
    closestToTargetFirst = 5,
};

/// Which diagnostic trace a query gives.
enum TraceKind : int32_t
{
    noTrace = 0,
    someTrace = 1,
    optimalTrace = 2,
};

/// The optimality criterion of an optimal trace.
enum TraceCriterion : int32_t
{
    noCriterion = 0,
    fastestTrace = 1,
    slowestTrace = 2,
    shortestTrace = 3,
};

/// True for the criteria a search can order and prune by: none, or one with a cost function.
/// Slowest has none: an optimal trace by it called a null cost function.
inline bool hasCostFunction(int32_t criterion)
{
    return criterion == noCriterion || criterion == fastestTrace || criterion == shortestTrace;
}

/// True for the search orders that expand the cheapest state first, by the criterion's cost.
inline bool ordersByCost(int32_t searchOrder)
{
    return searchOrder == smallestCostFirst || searchOrder == cheapestSuccessorFirst;
}

/// True when a search for a trace of the kind in the order has no use for a criterion: it keeps
/// no cheapest goal and expands states in an order of its own. The set-up resets it to none.
inline bool ignoresCriterion(int32_t traceKind, int32_t searchOrder)
{
    return traceKind != optimalTrace &&
           (searchOrder == breadthFirst || searchOrder == depthFirst || searchOrder == randomDepthFirst);
}

/// True when a search for a trace of the kind in the order needs a criterion other than none:
/// an optimal trace keeps the cheapest goal by its cost, and the orders by cost sort by it.
inline bool needsCriterion(int32_t traceKind, int32_t searchOrder)
{
    return traceKind == optimalTrace || ordersByCost(searchOrder);
}

/// Whether a search for a trace of the kind in the order takes the criterion; the model checker's
/// set-up refuses the others, and the check tool's help lists these.
inline bool takesCriterion(int32_t traceKind, int32_t searchOrder, int32_t criterion)
{
    if (ignoresCriterion(traceKind, searchOrder)) return true;
    return hasCostFunction(criterion) &&
           (criterion != noCriterion || !needsCriterion(traceKind, searchOrder));
}

/// The extrapolation of zones.
enum ExtrapolationKind : int32_t
{
    automaticExtrapolation = 0,
    noExtrapolation = 1,
    differenceExtrapolation = 2,
    localExtrapolation = 3,
    lowerUpperExtrapolation = 4,
};

/// The options of one model checker; a plain value, copied as a whole.
struct ModelCheckerOptions
{
    /// A Representation.
    int32_t representation = compactRepresentation;
    /// A SearchOrder.
    int32_t searchOrder = breadthFirst;
    /// A TraceKind.
    int32_t traceKind = noTrace;
    /// A TraceCriterion: for an optimal trace shortest or fastest; none otherwise.
    int32_t traceCriterion = noCriterion;
    /// 0 none, 1 conservative, 2 aggressive.
    int32_t reduction = 1;
    /// The hash table of the stored states has 2^hashBits buckets.
    int32_t hashBits = 27;
    /// Whether the set-up and its explored states may serve the next query.
    bool reuse = false;
    /// Whether a query reports progress.
    bool progress = false;
    /// An ExtrapolationKind.
    int32_t extrapolation = automaticExtrapolation;
};

#endif
