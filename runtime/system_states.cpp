// The state pool and the state operations of the runtime system: initial states, updates,
// invariants, stopped clocks and the step back along a transition.
#include <algorithm>
#include <memory>

#include "base/bit_string.h"
#include "base/exceptions.h"
#include "runtime/concrete_state.h"
#include "runtime/exceptions.h"
#include "runtime/location.h"
#include "runtime/pooled_state.h"
#include "runtime/small_buffer.h"
#include "runtime/state_decorators.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

namespace {
// Vector words the step back copies inline before it moves them to the heap.
constexpr size_t inlineVectorWords = 64;

// Stores the initial value of every listed variable; a value outside its range is refused and
// the slot keeps what it held.
void setInitialValues(const System& system, PublicState* state)
{
    // Only indices in the initialised runs get a value; each goes through setValueAt with its own
    // table index, so an array's record picks the element that index stands for.
    const std::vector<Variable*>& table = system.getVariables();
    for (int index : system.getInitialised()) {
        const auto at = static_cast<uint32_t>(index);
        table[at]->setValueAt(state, at, table[at]->initialValueAt(at));
    }
}

}  // namespace

SymbolicState* System::takeState()
{
    // pool.back pairs with push_back in returnState, which gives the newest-first order; a state
    // made here is bound to this system.
    if (pool.empty()) return new SymbolicState(this);
    SymbolicState* state = pool.back();
    pool.pop_back();
    return state;
}

void System::returnState(SymbolicState* state)
{
    try {
        pool.push_back(state);
    } catch (...) {
        // Out of memory for the pool itself: the state is freed instead of lost.
        delete state;
    }
}

SymbolicState* System::makeInitialState()
{
    // PooledState guards the state, so a throw before handOut, such as a failed initial invariant,
    // sends it back to the pool.
    PooledState state(takeState());
    // Zeroing is needed because a recycled state keeps old contents and setInitialValues writes
    // only the initialised indices; any other word would keep stale data.
    std::fill_n(state->integers.data.get(), state->integers.count, 0);
    std::fill_n(state->meta.data.get(), state->meta.count, 0);
    // A recycled state would otherwise carry the flag and trace record of its former use.
    state->storeFlag = 0;
    state->traceId = -1;
    // Locations and values must be in place before checkInvariants, which reads each process's
    // current location and may read variables.
    for (int p = 0; p < processCount(); ++p) state->locations[p] = processes[p]->getInitial();
    // setZero puts every clock at 0; the invariant check that follows may narrow this zone.
    state->zone.setZero();
    setInitialValues(*this, state.get());
    if (!checkInvariants(state.get())) throw InitialStateUndefinedException();
    // handOut takes the state out of the guard so that it is not returned to the pool here; the
    // caller now holds it.
    return state.handOut();
}

ConcreteState* System::makeConcreteInitialState()
{
    // The new state's integer and meta vectors and clocks start at 0.
    std::unique_ptr<ConcreteState> state(new ConcreteState(this));
    // The unique_ptr deletes the state if the invariant check throws; release hands ownership to
    // the caller only on success.
    setInitialValues(*this, state.get());
    for (int p = 0; p < processCount(); ++p) state->setLocation(p, processes[p]->getInitial());
    if (!checkInvariants(state.get())) throw InitialStateUndefinedException();
    return state.release();
}

void System::applyUpdates(PublicState* state, EdgeTuple edges)
{
    if (beforeUpdate) beforeUpdate->evaluate(state);
    // The tuple ends at the first null edge pointer, and a null tuple means no edges, so only the
    // before- and after-updates run. An edge without an update is skipped.
    for (EdgeTuple edge = edges; edge != nullptr && *edge != nullptr; ++edge)
        if (const Counted<Expression>& update = (*edge)->getUpdate()) update->evaluate(state);
    if (afterUpdate) afterUpdate->evaluate(state);
}

bool System::checkInvariants(PublicState* state)
{
    for (int p = 0; p < processCount(); ++p) {
        const Counted<Expression>& invariant = state->getLocation(p)->getInvariant();
        // An absent invariant counts as true. The loop stops at the first failure, so later
        // processes' invariants are not evaluated.
        if (invariant && invariant->evaluate(state) == 0) return false;
    }
    return true;
}

bool System::getStoppedClocks(PublicState* state, uint32_t* bits)
{
    // For example, with 40 clocks W is 2: stopped takes bits[0..1] and seen takes bits[2..3].
    const size_t words = base::bitWords(clocks.size());
    uint32_t* stopped = bits;
    uint32_t* seen = bits + words;
    // bits is cleared only when the first rate is met, so with no rates at all it is left
    // untouched and false is returned.
    bool cleared = false;
    bool anyStopped = false;
    for (int p = 0; p < processCount(); ++p) {
        const Location* location = state->getLocation(p);
        for (const auto& [clockExpression, rateExpression] : location->getRates()) {
            // The clock expression yields a variable table index; it must name a ClockVariable
            // whose clock number lies within the dimension, otherwise Bug.
            const int32_t index = clockExpression->evaluate(state);
            const auto* clock = index >= 0 && static_cast<size_t>(index) < variables.size()
                                    ? dynamic_cast<const ClockVariable*>(variables[index])
                                    : nullptr;
            if (clock == nullptr || clock->getClock() < 0 ||
                static_cast<size_t>(clock->getClock()) >= clocks.size())
                throw Bug("A clock rate names no clock of the system");
            const auto c = static_cast<cindex_t>(clock->getClock());
            const int32_t rate = rateExpression->evaluate(state);
            if (!cleared) {
                std::fill_n(bits, 2 * words, 0u);
                cleared = true;
            }
            const char* processName = processes[p]->getName().c_str();
            const char* locationName = location->getName().c_str();
            const std::string clockName = clock->getName();
            // Compared unsigned, so that negative rates are refused too.
            if (static_cast<uint32_t>(rate) > 1)
                throw RuntimeException("[%s.%s:%s] Clock rate(%d) must be to 0 or 1.", processName,
                                       locationName, clockName.c_str(), rate);
            // seen marks clocks some rate named, and stopped marks those with rate 0. Equal
            // repeated rates pass, but mixed rates throw. For example, x'==0 in process 0 and
            // x'==1 in process 1 fail at the second with "Conflicting x'==1".
            if (rate == 1) {
                if (base::testBit(seen, c) && base::testBit(stopped, c))
                    throw RuntimeException("[%s.%s] Conflicting %s'==1", processName, locationName,
                                           clockName.c_str());
                base::setBit(seen, c);
            } else {
                if (base::testBit(seen, c) && !base::testBit(stopped, c))
                    throw RuntimeException("[%s.%s] Conflicting %s'==0", processName, locationName,
                                           clockName.c_str());
                base::setBit(stopped, c);
                base::setBit(seen, c);
                anyStopped = true;
            }
        }
    }
    return anyStopped;
}

void System::stepBack(SymbolicState* source, EdgeTuple edges, dbm::fed_t& zone, Expression* condition)
{
    SmallBuffer<int32_t, inlineVectorWords> integerCopy;
    SmallBuffer<int32_t, inlineVectorWords> metaCopy;
    integerCopy.resize(static_cast<size_t>(source->integers.count));
    metaCopy.resize(static_cast<size_t>(source->meta.count));
    // The recorder is given buffers sized to the source's integer and meta vectors. Up to 64 words
    // stay inline.
    StepBackRecorder recorder(source, integerCopy.data(), metaCopy.data());

    // Source invariants, then clock guards, then updates: the order of the forward transition. The
    // recorder's resets and constraints are read afterwards.
    for (int p = 0; p < source->processCount; ++p)
        if (const Counted<Expression>& invariant = source->locations[p]->getInvariant())
            invariant->evaluate(&recorder);
    for (EdgeTuple edge = edges; edge != nullptr && *edge != nullptr; ++edge)
        (*edge)->evaluateClockGuard(&recorder);
    applyUpdates(&recorder, edges);

    const auto& resets = recorder.getResets();
    // Walking back from the last reset first intersects the zone with the value the clock finally
    // received. For example, after x := 0 then x := 5, only valuations with x == 5 are kept; then
    // x is freed, since before the reset it could hold any value.
    for (auto reset = resets.rbegin(); reset != resets.rend(); ++reset) {
        zone.constrainClock(static_cast<cindex_t>(reset->first), reset->second);
        zone.freeClock(static_cast<cindex_t>(reset->first));
    }
    // No constraint: the zone body is not copied for nothing.
    const auto& constraints = recorder.getConstraints();
    if (!constraints.empty()) zone.constrainN(constraints.data(), constraints.size());

    if (condition == nullptr) return;
    // The condition may narrow the zone of the discrete clone, which is copied back. The guard
    // returns the clone to the pool both on return and on Bug.
    PooledState blocked(source->cloneDiscrete());
    blocked->zone = zone;
    if (condition->evaluate(blocked.get()) == 0) throw Bug("stepBack failed due to inconsistent blocking.");
    zone = blocked->zone;
}
