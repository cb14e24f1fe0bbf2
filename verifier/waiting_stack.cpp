// The last-in first-out store of pending transitions of the depth-first checkers.
#include "verifier/waiting_stack.h"

bool WaitingStack::put(Successor* successor)
{
    if (*successor->transition == nullptr) return true;
    entries.push_back({successor->state, EdgeTupleTable::intern(successor->transition)});
    return true;
}

bool WaitingStack::get(Successor* out)
{
    if (entries.empty()) return false;
    const Entry& newest = entries.back();
    out->state = newest.state;
    out->transition = newest.transition;
    out->condition.reset();
    entries.pop_back();
    return true;
}
