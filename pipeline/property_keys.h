// The keys of setProperty, each with the type of the value that travels with it.
#ifndef QUORVA_PIPELINE_PROPERTY_KEYS_H
#define QUORVA_PIPELINE_PROPERTY_KEYS_H

#include <type_traits>

#include "pipeline/connectable.h"

class AbstractJob;
class Expression;
class ExtrapolationInfo;
class ScalarsetInfo;
class SymbolicState;
class System;
class TraceStore;
namespace storage {
class CSS;
class StatisticsCollector;
}

namespace pipeline {
/// A cost of a state; 0x3fffffff is the infinite cost and the largest answered.
using CostFunction = int (*)(const SymbolicState*);

/// A key of setProperty. Its identity is the address of its text, never the text: a copy of the
/// text elsewhere is another key. Value is the pointer type that travels as the void* value.
template <typename Value>
class PropertyKey
{
    static_assert(std::is_pointer_v<Value>, "a property value travels as a pointer");

public:
    constexpr explicit PropertyKey(const char* text) : text(text) {}

    /// The key as setProperty takes it; receivers compare it with ==, which compares addresses.
    constexpr operator const char*() const { return text; }

    /// value as the void* of setProperty.
    void* wrap(Value value) const
    {
        if constexpr (std::is_function_v<std::remove_pointer_t<Value>>) {
            return reinterpret_cast<void*>(value);
        } else {
            return const_cast<void*>(static_cast<const void*>(value));
        }
    }

    /// The value that setProperty received with this key, with its own type.
    Value unwrap(void* value) const
    {
        if constexpr (std::is_function_v<std::remove_pointer_t<Value>>) {
            return reinterpret_cast<Value>(value);
        } else {
            return static_cast<Value>(value);
        }
    }

private:
    const char* text;
};

/// Sends key with a value of the key's own type to component.
template <typename Value>
void sendProperty(Connectable& component, const PropertyKey<Value>& key, Value value)
{
    component.setProperty(key, key.wrap(value));
}

/// "verifier:SYSTEM": the runtime system being explored (counted by receivers that keep it).
extern const PropertyKey<System*> systemKey;
/// "verifier:EXPRESSION_INFO": the clock bounds of the property.
extern const PropertyKey<ExtrapolationInfo*> expressionInfoKey;
/// "verifier:TRACESTORE": the trace store, null when no trace is asked for.
extern const PropertyKey<TraceStore*> traceStoreKey;
/// "verifier:STOP": a flag that is true; the search ends.
extern const PropertyKey<bool*> stopKey;
/// "verifier:SILENT": true when progress reports are off.
extern const PropertyKey<bool*> silentKey;
/// "verifier:REUSE": the reuse option.
extern const PropertyKey<bool*> reuseKey;
/// "verifier:EXPRESSION": the runtime property expression of the query.
extern const PropertyKey<Expression*> expressionKey;
/// "verifier:MINCOST": the cost of the cheapest goal state found so far.
extern const PropertyKey<int*> minCostKey;
/// "verifier:JOB": the query under verification.
extern const PropertyKey<AbstractJob*> jobKey;
/// "verifier:INFCOST": the infimum cost function (may be null).
extern const PropertyKey<CostFunction> infCostKey;
/// "verifier:SUPCOST": the supremum cost function (may be null).
extern const PropertyKey<CostFunction> supCostKey;
/// "verifier:PRUNING": the pruning cost function (may be null).
extern const PropertyKey<CostFunction> pruningKey;
/// "verifier:REMAINING": declared, never sent.
extern const PropertyKey<void*> remainingKey;
/// "verifier:PRUNE_SATISFYING_STATES": declared, never sent.
extern const PropertyKey<void*> pruneSatisfyingStatesKey;
/// "verifier:REDUCE": true when the representation option is 1.
extern const PropertyKey<bool*> reduceKey;
/// "verifier:PASSEDSIZE": the hash-table size option in bits.
extern const PropertyKey<int*> passedSizeKey;
/// "verifier:RANDOMISE": any non-null pointer switches random insertion on, null off.
extern const PropertyKey<void*> randomiseKey;
/// "verifier:PRIORITYFUNCTION": the priority of a waiting state; lower goes first.
extern const PropertyKey<CostFunction> priorityFunctionKey;
/// "verifier:STATISTICS": the job's statistics collector.
extern const PropertyKey<storage::StatisticsCollector*> statisticsKey;
/// "verifier:EDGESELECTOR": declared, never sent.
extern const PropertyKey<void*> edgeSelectorKey;
/// "verifier:EXTRAPOLATE_LU": whether lower/upper-bound extrapolation is used.
extern const PropertyKey<bool*> extrapolateLUKey;
/// "verifier:REUSE_KEYS": true for breadth-first order.
extern const PropertyKey<bool*> reuseKeysKey;
/// "verifier:SCALARSET_INFO": the compiler's description of the scalarsets.
extern const PropertyKey<ScalarsetInfo*> scalarsetInfoKey;
/// "verifier:SPACEOPT": the reduction option, 0, 1 or 2.
extern const PropertyKey<int*> spaceOptKey;
/// "verifier:COLOR_STATE_SET": the state store shared by the lists of one search (counted).
extern const PropertyKey<storage::CSS*> colorStateSetKey;
/// "verifier:STATE_ORDER": 0 queue, 1 stack, 2 priority.
extern const PropertyKey<int*> stateOrderKey;
/// "verifier:MANI_DRIFT": true for the drift properties.
extern const PropertyKey<bool*> maniDriftKey;
/// "verifier:TARGET_ORDER": 0, sent for closest-to-target search.
extern const PropertyKey<int*> targetOrderKey;

/// Number of property keys.
constexpr int propertyKeyCount = 28;
/// Every key as setProperty takes it, in the order declared above.
extern const char* const propertyKeyTable[propertyKeyCount];
}

#endif
