// Decorators that run compiled code on a state without changing it, or record what it does.
#include "runtime/state_decorators.h"

#include <algorithm>

#include "runtime/symbolic_state.h"

// Each vector is copied once, here. Updates then change only the two buffers, and the symbolic
// state's own vectors stay as they were.
SimulatingStateDecorator::SimulatingStateDecorator(SymbolicState* state, int32_t* integerBuffer,
                                                   int32_t* metaBuffer)
    : ConstStateDecorator(state), integerCopy(integerBuffer), metaCopy(metaBuffer)
{
    std::copy_n(state->getIntegers(), state->integers.count, integerCopy);
    std::copy_n(state->getMetaVariables(), state->meta.count, metaCopy);
}

StepBackRecorder::StepBackRecorder(SymbolicState* state, int32_t* integerBuffer, int32_t* metaBuffer)
    : SimulatingStateDecorator(state, integerBuffer, metaBuffer)
{}

bool StepBackRecorder::constrainN(const dbm::ClockConstraint* constraints, int n)
{
    // Appends rather than replaces, so the guards of one transition build up in call order.
    // Returning true lets the compiled code go on as though every constraint held.
    this->constraints.insert(this->constraints.end(), constraints, constraints + n);
    return true;
}

// Resets are kept in call order. A clock reset twice appears twice, with the later entry last.
void StepBackRecorder::resetClock(int clock, int value) { resets.emplace_back(clock, value); }
