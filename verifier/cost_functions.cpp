// The cost functions and the variables they read.
#include "verifier/cost_functions.h"

#include <algorithm>
#include <string>

#include "dbm/constraints.h"
#include "runtime/exceptions.h"
#include "runtime/symbolic_state.h"
#include "runtime/variable.h"

namespace {
struct CostVariables
{
    Variable* depth = nullptr;
    Variable* dist = nullptr;
};

CostVariables costVariables;

int valueOf(Variable* variable, const char* name, const SymbolicState* state)
{
    if (variable == nullptr) throw Bug(std::string("No variable ") + name + " for the cost of a state");
    // Reading a variable does not change the state; the variable interface is not const.
    return variable->getValue(const_cast<SymbolicState*>(state));
}
}

void setCostVariables(Variable* depth, Variable* dist) { costVariables = CostVariables{depth, dist}; }

Variable* depthVariable() { return costVariables.depth; }

Variable* distanceVariable() { return costVariables.dist; }

int timeCost(const SymbolicState* state)
{
    if (state->zone.isEmpty()) return infiniteCost;
    const int clock = hiddenClock();
    if (clock < 1 || static_cast<cindex_t>(clock) >= state->zone.getDimension())
        throw Bug("No clock #tau for the cost of a state");
    const cindex_t tau = static_cast<cindex_t>(clock);
    int cost = infiniteCost;
    // Row 0 bounds x0 - #tau, so its negated bound is the lower bound of #tau.
    for (const dbm::dbm_t& zone : state->zone) cost = std::min(cost, -dbm::rawToBound(zone(0, tau)));
    return cost;
}

int depthCost(const SymbolicState* state) { return valueOf(costVariables.depth, "#depth", state); }

int distanceCost(const SymbolicState* state) { return valueOf(costVariables.dist, "#dist", state); }
