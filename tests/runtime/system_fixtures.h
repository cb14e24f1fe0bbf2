// Hand-assembled runtime systems for the state tests: processes with invariants, rates and
// edges, test updates and a two-process system.
#ifndef QUORVA_TESTS_RUNTIME_SYSTEM_FIXTURES_H
#define QUORVA_TESTS_RUNTIME_SYSTEM_FIXTURES_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "runtime/system.h"

namespace fixtures {

/// The flags of one location of a hand-assembled process.
struct LocationSpec
{
    bool committed = false;
    bool urgent = false;
};

/// Appends to system a process named name with one location per spec, named "L0", "L1", ...,
/// location 0 initial. The system must have room for the locations (reserveLocations).
Process* addProcess(System& system, const std::string& name, const std::vector<LocationSpec>& locations);

/// Appends to process an edge from local location from to to: a true discrete guard, the clock
/// guard (true when null), the update (none when null) and the synchronisation value sync
/// (none for 0). Edges need System::finalizeProcesses afterwards.
Edge* addEdge(Process& process, int from, int to, Counted<Expression> clockGuard = nullptr,
              Counted<Expression> update = nullptr, int sync = 0);

/// variable := value when evaluated (a clock variable resets its clock); yields 1.
class Assign : public TrivialExpression
{
public:
    Assign(Variable* variable, int32_t value) : variable(variable), value(value) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override;

private:
    Variable* variable;
    int32_t value;
};

/// Raises CannotEvaluateExpression "cannot evaluate" when evaluated.
class Failing : public TrivialExpression
{
public:
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override;
};

/// Clocks t(0), x and y; state variables a (0..10, initially 3) and b (0..5, initially 9,
/// refused); meta variable m (0..10, initially 4); processes P0 and P1 of two locations each
/// (the flags from the specs). Not finalised: tests add edges first.
struct TwoProcessSystem
{
    explicit TwoProcessSystem(const std::vector<LocationSpec>& p0Locations = {{}, {}},
                              const std::vector<LocationSpec>& p1Locations = {{}, {}});

    /// Location local of process p.
    Location* location(int p, int local) const { return processes[p]->getLocations()[local]; }
    /// A state of the system from the pool with the given locations, a, b and m, and zone.
    SymbolicState* state(std::vector<int> locals, std::vector<int32_t> integers, int32_t metaValue,
                         const dbm::fed_t& zone);

    System system;
    Variable* x;
    Variable* y;
    Variable* a;
    Variable* b;
    Variable* m;
    std::vector<Process*> processes;
};

}  // namespace fixtures

#endif
