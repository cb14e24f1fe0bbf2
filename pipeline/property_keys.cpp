// The keys of setProperty, each with the type of the value that travels with it.
#include "pipeline/property_keys.h"

namespace pipeline {
// constexpr, so that every key and the table are set before any code runs.
constexpr PropertyKey<System*> systemKey{"verifier:SYSTEM"};
// Receivers compare a key by the address of its text, so every sender and receiver must use these
// objects. A separate key holding equal text would not match this one.
constexpr PropertyKey<ExtrapolationInfo*> expressionInfoKey{"verifier:EXPRESSION_INFO"};
constexpr PropertyKey<TraceStore*> traceStoreKey{"verifier:TRACESTORE"};
constexpr PropertyKey<bool*> stopKey{"verifier:STOP"};
constexpr PropertyKey<bool*> silentKey{"verifier:SILENT"};
constexpr PropertyKey<bool*> reuseKey{"verifier:REUSE"};
constexpr PropertyKey<Expression*> expressionKey{"verifier:EXPRESSION"};
constexpr PropertyKey<int*> minCostKey{"verifier:MINCOST"};
constexpr PropertyKey<AbstractJob*> jobKey{"verifier:JOB"};
// Cost-function keys carry a function pointer, so wrap and unwrap take their reinterpret_cast
// branch. Every other key converts its value through void* with static_cast.
constexpr PropertyKey<CostFunction> infCostKey{"verifier:INFCOST"};
constexpr PropertyKey<CostFunction> supCostKey{"verifier:SUPCOST"};
constexpr PropertyKey<CostFunction> pruningKey{"verifier:PRUNING"};
// A void* key hands its value back unchanged. The receiver decides what the pointer means.
constexpr PropertyKey<void*> remainingKey{"verifier:REMAINING"};
constexpr PropertyKey<void*> pruneSatisfyingStatesKey{"verifier:PRUNE_SATISFYING_STATES"};
constexpr PropertyKey<bool*> reduceKey{"verifier:REDUCE"};
constexpr PropertyKey<int*> passedSizeKey{"verifier:PASSEDSIZE"};
constexpr PropertyKey<void*> randomiseKey{"verifier:RANDOMISE"};
constexpr PropertyKey<CostFunction> priorityFunctionKey{"verifier:PRIORITYFUNCTION"};
constexpr PropertyKey<storage::StatisticsCollector*> statisticsKey{"verifier:STATISTICS"};
constexpr PropertyKey<void*> edgeSelectorKey{"verifier:EDGESELECTOR"};
constexpr PropertyKey<bool*> extrapolateLUKey{"verifier:EXTRAPOLATE_LU"};
constexpr PropertyKey<bool*> reuseKeysKey{"verifier:REUSE_KEYS"};
constexpr PropertyKey<ScalarsetInfo*> scalarsetInfoKey{"verifier:SCALARSET_INFO"};
constexpr PropertyKey<int*> spaceOptKey{"verifier:SPACEOPT"};
constexpr PropertyKey<storage::CSS*> colorStateSetKey{"verifier:COLOR_STATE_SET"};
constexpr PropertyKey<int*> stateOrderKey{"verifier:STATE_ORDER"};
constexpr PropertyKey<bool*> maniDriftKey{"verifier:MANI_DRIFT"};
constexpr PropertyKey<int*> targetOrderKey{"verifier:TARGET_ORDER"};

// Each entry goes through operator const char*, so the table holds the same addresses that
// receivers compare against. The entries follow the order of the header's declarations.
// propertyKeyCount fixes the array size: listing more entries would not compile, and listing fewer
// would leave null pointers at the end.
constexpr const char* propertyKeyTable[propertyKeyCount] = {
    systemKey,        expressionInfoKey,
    traceStoreKey,    stopKey,
    silentKey,        reuseKey,
    expressionKey,    minCostKey,
    jobKey,           infCostKey,
    supCostKey,       pruningKey,
    remainingKey,     pruneSatisfyingStatesKey,
    reduceKey,        passedSizeKey,
    randomiseKey,     priorityFunctionKey,
    statisticsKey,    edgeSelectorKey,
    extrapolateLUKey, reuseKeysKey,
    scalarsetInfoKey, spaceOptKey,
    colorStateSetKey, stateOrderKey,
    maniDriftKey,     targetOrderKey,
};
}
