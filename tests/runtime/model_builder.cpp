// Builds small hand-made processes (locations, edges, channels) for the runtime tests.
#include "model_builder.h"

#include <string>

#include "runtime_fixtures.h"

namespace fixtures {

// Builds a Process for the runtime tests: each location is added to the given LocationTable under
// the process number, location 0 becomes initial, and each EdgeSpec becomes an edge numbered by
// its position, with constant guard and sync values and the name "tau" when it has no sync values.
// clocksAmong is the collector handed to prepare, mapping variable v >= 100 to clock v - 100; for
// {3, 102} it gives {2}.
Counted<Process> makeProcess(LocationTable& table, int processNumber, int locationCount,
                             const std::vector<EdgeSpec>& specs)
{
    Counted<Process> process = new Process(locationCount, "P" + std::to_string(processNumber));
    process->setNumber(processNumber);
    for (int local = 0; local < locationCount; ++local)
        process->setLocation(local,
                             table.add(processNumber, local, "L" + std::to_string(local), false, false));
    process->setInitial(process->getLocations()[0]);
    std::vector<Counted<Edge>> edges;
    for (const EdgeSpec& spec : specs) {
        Counted<Edge> edge = new Edge();
        edge->setSource(process->getLocations()[spec.from]);
        edge->setTarget(process->getLocations()[spec.to]);
        edge->setNumber(static_cast<int>(edges.size()));
        edge->setGuard(constant(spec.guard), constant(1), "");
        edge->setSync(constant(spec.syncValue), spec.syncValues, spec.syncValues.empty() ? "tau" : "c");
        edges.push_back(edge);
    }
    process->setEdges(edges);
    return process;
}

std::set<int> clocksAmong(const std::set<int>& variables)
{
    std::set<int> clocks;
    for (int v : variables)
        if (v >= 100) clocks.insert(v - 100);
    return clocks;
}

}  // namespace fixtures
