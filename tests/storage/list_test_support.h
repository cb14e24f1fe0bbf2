// Helpers of the list tests: a small system and its states, zones on clock x, and a sink.
#ifndef QUORVA_TESTS_STORAGE_LIST_TEST_SUPPORT_H
#define QUORVA_TESTS_STORAGE_LIST_TEST_SUPPORT_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dbm/constraints.h"
#include "dbm/fed.h"
#include "pipeline/connectable.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor.h"
#include "runtime/counted.h"
#include "runtime/process.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "storage/css.h"
#include "storage/passed_waiting_list.h"
#include "storage_test_support.h"

namespace liststest {

constexpr cindex_t dimension = 3;  // the reference clock, x and y

/// The zone lo <= x <= hi, y free.
inline dbm::dbm_t xInterval(int32_t lo, int32_t hi)
{
    dbm::dbm_t zone(dimension);
    zone.setInit();
    zone.constrain(1, 0, dbm::rawWeak(hi));
    zone.constrain(0, 1, dbm::rawWeak(-lo));
    return zone;
}

/// The federation of exactly these zones, in this order.
inline dbm::fed_t federation(const std::vector<dbm::dbm_t>& zones)
{
    dbm::fed_t result(dimension);
    for (const dbm::dbm_t& zone : zones) {
        dbm::fed_t part(zone);
        result.appendEnd(part);
    }
    return result;
}

/// The lower bound of x in the first zone of state: the tests' cost of a state.
inline int xLower(const SymbolicState* state) { return -((*state->zone.begin())(0, 1) >> 1); }

/// The upper bound of x in the first zone of state.
inline int xUpper(const SymbolicState* state) { return (*state->zone.begin())(1, 0) >> 1; }

/// A system of two processes of three locations, clocks x and y, integer variables a and b
/// (0..1000) and meta variable m, and the state store of its lists.
class Model
{
public:
    Model()
    {
        system.reserveLocations(6);
        system.addClock("t(0)");
        system.addClock("x");
        system.addClock("y");
        system.addStateVariable("a", 0, 1000, 0);
        system.addStateVariable("b", 0, 1000, 0);
        system.addMetaVariable("m", 0, 1000, 0);
        for (int p = 0; p < 2; ++p) addProcess("P" + std::to_string(p), 3);
    }

    /// A new store on the system; the caller hands it to lists, which count it.
    storage::CSS* newStore(bool compact = false) { return new storage::CSS(system, compact); }

    /// A pooled state in local location l of both processes with a, b, meta m, zone and trace id;
    /// the store flag is 1. Whoever receives it gives it back to the pool.
    SymbolicState* state(int l, int32_t a, int32_t b, const dbm::fed_t& zone, int traceId = -1, int32_t m = 0)
    {
        SymbolicState* result = system.takeState();
        for (int p = 0; p < 2; ++p) result->locations[p] = processes[p]->getLocations()[l];
        result->integers.data[0] = a;
        result->integers.data[1] = b;
        result->meta.data[0] = m;
        result->zone = zone;
        result->traceId = traceId;
        result->storeFlag = 1;
        return result;
    }

    System system;
    std::vector<Process*> processes;

private:
    void addProcess(const std::string& name, int locations)
    {
        processes.push_back(storagetest::addProcess(system, name, locations));
    }
};

/// What a list passed on: the value of a and the zones of every successor; takes the states
/// back to their pool.
class RecordingSink : public pipeline::Sink<Successor>
{
public:
    bool put(Successor* successor) override
    {
        received.push_back(
            {successor->state->integers.data[0],
             std::vector<dbm::dbm_t>(successor->state->zone.begin(), successor->state->zone.end())});
        successor->state->release();
        return true;
    }

    std::vector<std::pair<int32_t, std::vector<dbm::dbm_t>>> received;
};

/// What one get of a passed/waiting list handed out.
struct Taken
{
    int32_t a;
    int lower;
    int upper;
    int traceId;
    int32_t meta;
};

/// One get of list: retrieves the state into a pooled state of system, releases the reference
/// with discard and writes what it saw to out; false when get found nothing.
inline bool take(storage::PassedWaitingList& list, System& system, bool discard, Taken* out = nullptr)
{
    storage::SymbolicStateReference* reference = nullptr;
    if (!list.get(&reference)) return false;
    SymbolicState* state = system.takeState();
    reference->retrieve(state);
    if (out != nullptr)
        *out = {state->integers.data[0], xLower(state), xUpper(state), state->traceId, state->meta.data[0]};
    reference->release(discard);
    state->release();
    return true;
}

/// Takes every waiting state of list, keeping each as passed.
inline std::vector<Taken> drain(storage::PassedWaitingList& list, System& system)
{
    std::vector<Taken> taken;
    Taken t{};
    while (take(list, system, false, &t)) taken.push_back(t);
    return taken;
}

/// Puts state into list as a successor with no transition.
template <typename List>
bool putState(List& list, SymbolicState* state)
{
    Successor successor;
    successor.state = state;
    return list.put(&successor);
}
}

#endif
