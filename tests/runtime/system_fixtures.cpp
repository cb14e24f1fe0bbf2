// Hand-assembled runtime systems for the state tests.
#include "system_fixtures.h"

#include <algorithm>

#include "runtime/exceptions.h"
#include "runtime/symbolic_state.h"
#include "runtime_fixtures.h"

namespace fixtures {

// The process's number is read before `system.addProcess` appends it, so the location table
// registers each location under the number the process is about to get. For example, P1 of the
// two-process system is registered under 1. The system must already have room for these locations.
Process* addProcess(System& system, const std::string& name, const std::vector<LocationSpec>& specs)
{
    const int number = system.processCount();
    Counted<Process> process = new Process(static_cast<int>(specs.size()), name);
    for (size_t local = 0; local < specs.size(); ++local)
        process->setLocation(static_cast<int>(local),
                             system.getLocationTable().add(number, static_cast<int>(local),
                                                           "L" + std::to_string(local),
                                                           specs[local].committed, specs[local].urgent));
    // Location 0 is the initial location, so `specs` must hold at least one entry.
    process->setInitial(process->getLocations()[0]);
    system.addProcess(process);
    return process.get();
}

// The edge's number is its position in the process's edge list, so edges are numbered 0, 1, ... in
// the order they are added. In the state tests, "step" gets 0 and "failing" gets 1.
Edge* addEdge(Process& process, int from, int to, Counted<Expression> clockGuard, Counted<Expression> update,
              int sync)
{
    Counted<Edge> edge = new Edge();
    edge->setSource(process.getLocations()[from]);
    edge->setTarget(process.getLocations()[to]);
    edge->setNumber(static_cast<int>(process.getEdges().size()));
    // The discrete guard is always the constant 1. A null clock guard is replaced by the constant
    // 1, so the edge is never blocked by a guard it was not given.
    edge->setGuard(constant(1), clockGuard ? clockGuard : constant(1), "");
    if (update) edge->setUpdate(update, "");
    // A `sync` of 0 means no channel: an empty channel set and the label "tau". Any other value
    // yields a one-element set holding `sync` and the label "c".
    edge->setSync(constant(sync), sync == 0 ? std::set<int>{} : std::set<int>{sync}, sync == 0 ? "tau" : "c");
    // The list is rebuilt and stored back through `setEdges` rather than appended in place.
    std::vector<Counted<Edge>> edges = process.getEdges();
    edges.push_back(edge);
    process.setEdges(edges);
    return edge.get();
}

// The result is 1 whether or not `setValue` accepts the value, so an out-of-range assignment still
// counts as having evaluated.
int32_t Assign::evaluate(PublicState* state)
{
    variable->setValue(state, value);
    return 1;
}

int32_t Failing::evaluate(PublicState*) { throw CannotEvaluateExpression("cannot evaluate", 0, -1); }

// Room for every location of both processes is reserved before `addProcess`, which adds locations
// to the table.
TwoProcessSystem::TwoProcessSystem(const std::vector<LocationSpec>& p0Locations,
                                   const std::vector<LocationSpec>& p1Locations)
{
    system.reserveLocations(p0Locations.size() + p1Locations.size());
    // The reference clock is added first and so takes clock index 0. That makes x clock 1 and y
    // clock 2, matching `clockExpr(2, ...)` for y and zones of dimension 3 in the tests.
    system.addClock("t(0)");
    x = system.addClock("x");
    y = system.addClock("y");
    a = system.addStateVariable("a", 0, 10, 3);
    b = system.addStateVariable("b", 0, 5, 9);
    m = system.addMetaVariable("m", 0, 10, 4);
    processes.push_back(addProcess(system, "P0", p0Locations));
    processes.push_back(addProcess(system, "P1", p1Locations));
}

// The returned state may be a recycled one from the pool, so every field the tests read is
// overwritten here. `integers` must not hold more values than the system has integer slots, and
// `locals` needs one entry per process index it names.
SymbolicState* TwoProcessSystem::state(std::vector<int> locals, std::vector<int32_t> integers,
                                       int32_t metaValue, const dbm::fed_t& zone)
{
    SymbolicState* result = system.takeState();
    for (size_t p = 0; p < locals.size(); ++p)
        result->locations[p] = location(static_cast<int>(p), locals[p]);
    std::copy(integers.begin(), integers.end(), result->integers.data.get());
    result->meta.data[0] = metaValue;
    result->zone = zone;
    // These are the same values `makeInitialState` writes, as the initial-state test checks.
    result->storeFlag = 0;
    result->traceId = -1;
    return result;
}

}  // namespace fixtures
