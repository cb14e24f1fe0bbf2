// Builds small hand-made processes (locations, edges, channels) for the runtime tests.
#ifndef QUORVA_TESTS_RUNTIME_MODEL_BUILDER_H
#define QUORVA_TESTS_RUNTIME_MODEL_BUILDER_H

#include <set>
#include <vector>

#include "runtime/location_table.h"
#include "runtime/process.h"

namespace fixtures {

/// The edge of a hand-made process: from and to are local numbers; the synchronisation
/// yields syncValue and may take syncValues; the discrete guard yields guard.
struct EdgeSpec
{
    int from;
    int to;
    std::set<int> syncValues = {};
    int syncValue = 0;
    int guard = 1;
};

/// One process over locations added to table (which must have room for them), edges built
/// from the specs in order, location 0 initial. The edges get numbers 0, 1, ... in order.
Counted<Process> makeProcess(LocationTable& table, int processNumber, int locationCount,
                             const std::vector<EdgeSpec>& edges);

/// The clock collector of the tests: variable index v >= 100 is clock v - 100.
std::set<int> clocksAmong(const std::set<int>& variables);

}  // namespace fixtures

#endif
