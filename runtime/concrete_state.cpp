// Concrete states: one exact state of the model with real-valued clocks, for concrete
// simulation.
#include "runtime/concrete_state.h"

#include <algorithm>

#include "runtime/location.h"
#include "runtime/system.h"

// The trailing () value-initialises both arrays, so every location starts null and every clock,
// clock 0 included, starts at 0.0 until the caller sets them.
ConcreteState::ConcreteState(System* system)
    : system(system), processCount(system->processCount()),
      locations(new const Location*[static_cast<size_t>(system->processCount())]()),
      clocks(new double[system->dimension()]()), clockTotal(static_cast<int>(system->dimension()))
{
    integerValues.init(system->getIntegerCount());
    metaValues.init(system->getMetaCount());
    std::fill_n(integerValues.data.get(), integerValues.count, 0);
    std::fill_n(metaValues.data.get(), metaValues.count, 0);
}

bool ConcreteState::constrainN(const dbm::ClockConstraint* constraints, int n)
{
    // A negative n counts as no constraints, so the answer is true; all_of stops at the first
    // constraint that fails.
    return std::all_of(constraints, constraints + std::max(n, 0), [this](const dbm::ClockConstraint& c) {
        return satisfies(static_cast<int>(c.i), static_cast<int>(c.j), c.bound);
    });
}

bool ConcreteState::satisfies(int i, int j, raw_t bound)
{
    const double difference = clocks[i] - clocks[j];
    const auto limit = static_cast<double>(dbm::rawToBound(bound));
    // Weak bounds accept equality and strict ones do not: with clock i at 3 and clock j at 1, a
    // weak bound of 2 holds (2 == 2), while a strict bound of 2 fails.
    return difference < limit || (difference == limit && dbm::rawIsWeak(bound));
}

void ConcreteState::resetClock(int clock, int value) { clocks[clock] = value; }

bool ConcreteState::canDelay()
{
    for (int p = 0; p < processCount; ++p)
        if (locations[p]->isUrgent() || locations[p]->isCommitted()) return false;
    // Urgent or committed locations forbid any delay, so the synchronisation check runs only when
    // none is current.
    return !hasEnabledUrgentSynchronisation(this, processCount);
}

void ConcreteState::copyTo(SymbolicState& state) const
{
    std::copy_n(locations.get(), processCount, state.locations.get());
    state.integers.copyFrom(integerValues);
    state.meta.copyFrom(metaValues);
    // Only the discrete part is carried; the zone restarts from the initial zone whatever the
    // clock values are.
    state.zone.setInit();
}
