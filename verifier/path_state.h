// What the depth-first path stacks of the liveness and robust checkers ask of a state.
#ifndef QUORVA_VERIFIER_PATH_STATE_H
#define QUORVA_VERIFIER_PATH_STATE_H

#include <cstdint>

class SymbolicState;

/// True when time may not pass in state: an urgent or committed location, or an enabled
/// urgent synchronisation.
bool isUrgent(SymbolicState* state);

/// The hash of a state's discrete part: the integer vector seeded with the location array, so
/// that states on a path are found by their discrete part.
uint32_t discreteHash(const SymbolicState* state);

#endif
