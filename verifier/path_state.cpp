// What the depth-first path stacks of the liveness and robust checkers ask of a state.
#include "verifier/path_state.h"

#include "base/hash.h"
#include "runtime/symbolic_state.h"

bool isUrgent(SymbolicState* state) { return state->isUrgentOrCommitted() || state->hasEnabledUrgentEdge(); }

uint32_t discreteHash(const SymbolicState* state)
{
    // Locations are compared by address, so their addresses are what is hashed.
    static_assert(sizeof(const Location*) % sizeof(uint32_t) == 0, "a location pointer is whole words");
    const size_t locationWords = state->processCount * (sizeof(const Location*) / sizeof(uint32_t));
    const uint32_t seed =
        base_hashWords(reinterpret_cast<const uint32_t*>(state->locations.get()), locationWords, 0);
    return base_hashWords(state->integers.data.get(), state->integers.count, seed);
}
