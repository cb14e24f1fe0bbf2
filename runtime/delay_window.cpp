// Delay windows of concrete states: invariants and transition guards read as delay bounds.
#include "runtime/delay_window.h"

#include "runtime/edge.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

namespace {

// An upper end keeps the smaller value and a lower end the larger; on a tie the end becomes strict
// if the new bound is strict, so "at most 5" then "below 5" leaves "below 5".
void tighten(double& end, bool& endStrict, double value, bool strict, bool isUpper)
{
    if (isUpper ? value < end : value > end) {
        end = value;
        endStrict = strict;
    } else if (value == end && strict) {
        endStrict = true;
    }
}

/// The delay window of zone seen from the valuation; false when the zone cannot be reached.
bool windowOf(const dbm::fed_t& zone, ConcreteState& concrete, cindex_t dimension, DelayWindow& window)
{
    // getDelay fills entry and exit as well, but only the window's ends are used here.
    double entry, exit;
    return zone.getDelay(concrete.clockValues(), dimension, &entry, &exit, &window.lower, &window.lowerStrict,
                         &window.upper, &window.upperStrict);
}

}  // namespace

bool GuardCollector::constrainN(const dbm::ClockConstraint* constraints, int n)
{
    const double* v = state.clockValues();
    DelayWindow& w = collected;
    for (int k = 0; k < n; ++k) {
        const dbm::ClockConstraint& c = constraints[k];
        // The limit is the raw bound shifted right by one; a clear low bit reads as strict.
        const double bound = static_cast<double>(c.bound >> 1);
        const bool strict = (c.bound & 1) == 0;
        // A constraint with i != 0 is tested now, since delay does not change a difference of two
        // clocks. When j is 0 it also caps the delay: clock 3 under "at most 5" allows at most 2.
        if (c.i != 0) {
            const double difference = v[c.i] - v[c.j];
            if (difference > bound || (difference == bound && strict)) return false;
            if (c.j == 0) tighten(w.upper, w.upperStrict, bound - v[c.i], strict, true);
        } else {
            // With i == 0 the constraint reads clock j >= -bound, so it only delays the opening:
            // clock 1 under "at least 4" (raw limit -4) gives a lower end of 3.
            tighten(w.lower, w.lowerStrict, -bound - v[c.j], strict, false);
        }
    }
    // The window is non-empty when its ends are ordered, or equal with both closed: [2, 2] passes,
    // (2, 2] fails.
    return w.upper > w.lower || (w.upper == w.lower && !w.lowerStrict && !w.upperStrict);
}

bool invariantWindow(System& system, ConcreteState& concrete, DelayWindow& window)
{
    GuardCollector collector(concrete);
    // The invariants are evaluated through the collector, so each clock constraint narrows its
    // window.
    if (!system.checkInvariants(&collector)) return false;
    window = collector.window();
    // A state that cannot delay keeps only delays up to 0, closed.
    if (!concrete.canDelay()) {
        window.upper = 0.0;
        window.upperStrict = false;
    }
    return true;
}

bool isControllable(EdgeTuple transition)
{
    bool controllable = true;
    // Uses &= rather than an early return, so every edge is visited; the empty tuple gives true.
    for (EdgeTuple edge = transition; *edge != nullptr; ++edge) controllable &= (*edge)->isControllable();
    return controllable;
}

bool enablingWindow(SymbolicState& state, EdgeTuple transition, ConcreteState& concrete, DelayWindow& window)
{
    // On a symbolic state each clock guard restricts state.zone in place, so the window is taken
    // from the restricted zone.
    for (EdgeTuple edge = transition; *edge != nullptr; ++edge)
        if (!(*edge)->evaluateClockGuard(&state)) return false;
    return windowOf(state.zone, concrete, state.system->dimension(), window);
}

DelayWindow departureWindow(SymbolicState& source, EdgeTuple transition, const dbm::fed_t& target,
                            ConcreteState& concrete)
{
    System& system = *source.system;
    // Stepping target back through the transition and intersecting it with the source zone leaves
    // the valuations of source from which the transition leads into target.
    dbm::fed_t zone = target;
    system.stepBack(&source, transition, zone, nullptr);
    zone.intersectWith(source.zone);
    DelayWindow window;
    if (!windowOf(zone, concrete, system.dimension(), window)) return DelayWindow::none();
    // With time stopped, only a window that contains delay 0 as a closed end yields now().
    if (source.timeIsStopped())
        return window.lower == 0.0 && !window.lowerStrict ? DelayWindow::now() : DelayWindow::none();
    return window;
}
