// Symbolic states of a 10-clock system: cloning, pool take and return, and one delay step
// (delay then the invariant check) as a successor computation runs it.
#include <string>

#include <benchmark/benchmark.h>

#include "runtime/clock_expression.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "runtime/trivial_expressions.h"

namespace {

constexpr int clockCount = 10;

// x_i <= bound as a clock expression with constant clocks and bound.
Counted<Expression> upperBound(int clock, int32_t bound)
{
    ClockTerm term;
    term.clockI = new Constant(clock);
    term.clockJ = new Constant(0);
    term.bound = new Constant(bound);
    term.possibleClocksI = {clock};
    term.boundMin = bound;
    term.boundMax = bound;
    return new ClockExpr(term);
}

// Two processes of one location each, over clocks c1..c10 and four integer variables; each
// location bounds one clock by an invariant.
struct BenchSystem
{
    BenchSystem()
    {
        system.reserveLocations(2);
        system.addClock("t(0)");
        for (int k = 1; k <= clockCount; ++k) system.addClock("c" + std::to_string(k));
        for (int k = 0; k < 4; ++k) system.addStateVariable("v" + std::to_string(k), 0, 100, k);
        for (int p = 0; p < 2; ++p) {
            Counted<Process> process = new Process(1, "P" + std::to_string(p));
            Location* location = system.getLocationTable().add(p, 0, "L0", false, false);
            location->setInvariant(upperBound(p + 1, 50 + p), "");
            process->setLocation(0, location);
            process->setInitial(location);
            system.addProcess(process);
        }
        system.finalizeProcesses();
        state = system.makeInitialState();
        state->delay();
        system.checkInvariants(state);
    }
    ~BenchSystem() { state->release(); }

    System system;
    SymbolicState* state;
};

void BM_StateClone(benchmark::State& run)
{
    BenchSystem bench;
    for (auto _ : run) {
        SymbolicState* copy = bench.state->clone();
        benchmark::DoNotOptimize(copy);
        copy->release();
    }
}
BENCHMARK(BM_StateClone);

void BM_PoolTakeReturn(benchmark::State& run)
{
    BenchSystem bench;
    for (auto _ : run) {
        SymbolicState* taken = bench.system.takeState();
        benchmark::DoNotOptimize(taken);
        bench.system.returnState(taken);
    }
}
BENCHMARK(BM_PoolTakeReturn);

// A clone of the initial zero state, delayed and cut by the invariants: the zone body is
// copied once (copy-on-write) and closed by the invariants' constraints.
void BM_DelayCheckInvariants(benchmark::State& run)
{
    BenchSystem bench;
    SymbolicState* initial = bench.system.makeInitialState();
    for (auto _ : run) {
        SymbolicState* successor = initial->clone();
        successor->delay();
        benchmark::DoNotOptimize(bench.system.checkInvariants(successor));
        successor->release();
    }
    initial->release();
}
BENCHMARK(BM_DelayCheckInvariants);

}  // namespace
