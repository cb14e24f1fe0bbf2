// The cost functions of optimal traces and of the closest-to-target order.
#ifndef QUORVA_VERIFIER_COST_FUNCTIONS_H
#define QUORVA_VERIFIER_COST_FUNCTIONS_H

class SymbolicState;
class Variable;

/// The infinite cost.
constexpr int infiniteCost = 0x3fffffff;

/// Publishes the variables "#depth" and "#dist" of the current system (null when absent) for
/// depthCost and distanceCost. Set by the model checker's set-up; one pair for the process.
void setCostVariables(Variable* depth, Variable* dist);
/// The published "#depth" variable, or null.
Variable* depthVariable();
/// The published "#dist" variable, or null.
Variable* distanceVariable();

/// The smallest lower bound of the clock "#tau" (hiddenClock()) over the zones of the state;
/// infiniteCost for an empty federation. Raises Bug when there is no such clock.
int timeCost(const SymbolicState* state);
/// The value of "#depth" in the state. Raises Bug when no such variable is published.
int depthCost(const SymbolicState* state);
/// The value of "#dist" in the state. Raises Bug when no such variable is published.
int distanceCost(const SymbolicState* state);

#endif
