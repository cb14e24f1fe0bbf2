// The option record the server hands to every model checker it builds.
#ifndef QUORVA_VERIFIER_MODEL_CHECKER_OPTIONS_H
#define QUORVA_VERIFIER_MODEL_CHECKER_OPTIONS_H

#include <cstdint>

/// The options of one model checker; a plain value, copied as a whole.
struct ModelCheckerOptions
{
    /// 0 DBM, 1 compact data structure, 2 under-approximation, 3 over-approximation.
    int32_t representation = 1;
    /// 0 breadth-first, 1 depth-first, 2 random depth-first, 5 closest to target first.
    int32_t searchOrder = 0;
    /// 0 no diagnostic trace, 1 some trace, 2 an optimal trace.
    int32_t traceKind = 0;
    /// For an optimal trace: 3 shortest, 1 fastest; 0 otherwise.
    int32_t traceCriterion = 0;
    /// 0 none, 1 conservative, 2 aggressive.
    int32_t reduction = 1;
    /// The hash table of the stored states has 2^hashBits buckets.
    int32_t hashBits = 27;
    /// Whether the set-up and its explored states may serve the next query.
    bool reuse = false;
    /// Whether a query reports progress.
    bool progress = false;
    /// 0 automatic, 1 none, 2 difference, 3 local, 4 lower/upper.
    int32_t extrapolation = 0;
};

#endif
