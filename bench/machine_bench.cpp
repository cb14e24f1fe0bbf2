// The byte-code machine on the code shapes the compiler emits: a guard of ten comparisons and
// an update that calls a function, evaluations per second with the optimiser on and off.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/program.h"
#include "runtime/public_state.h"
#include "runtime/system.h"

namespace {

// A state with an integer vector only, as a guard or update sees a concrete state.
class IntegerState : public PublicState
{
public:
    explicit IntegerState(std::vector<int32_t> values) : integers(std::move(values)) {}
    // The machine reaches every variable through this pointer, so integers must be filled before
    // any evaluation, as Model's constructor does; growing the vector afterwards may move it.
    int32_t* getIntegers() override { return integers.data(); }
    int32_t* getMetaVariables() override { return nullptr; }
    // Clock and location hooks do nothing: the guard and update here touch integer variables only,
    // so every constraint passes and no symbolic state exists.
    bool constrainN(const dbm::ClockConstraint*, int) override { return true; }
    bool satisfies(int, int, raw_t) override { return true; }
    void resetClock(int, int) override {}
    const Location* getLocation(int) override { return nullptr; }
    SymbolicState* getSymbolicState() override { return nullptr; }

    std::vector<int32_t> integers;
};

constexpr int comparisons = 10;

// Variables 0..9 are v0..v9 (value 10 + k), 10 is y, 11 is x.
struct Model
{
    explicit Model(bool optimising) : system(new System())
    {
        for (int k = 0; k < comparisons; ++k)
            system->addStateVariable("v" + std::to_string(k), 0, 100, 10 + k);
        system->addStateVariable("y", 0, 100, 41);
        system->addStateVariable("x", 0, 100, 0);
        program = new Program(system);
        program->setOptimising(optimising);
        // Copies initial values in state-variable order, so integers[k] starts as variable k's
        // value: 10 + k for v_k, 41 for y and 0 for x.
        for (int index : system->getStateVariables())
            state.integers.push_back(system->getVariable(static_cast<size_t>(index))->getInitialValue());
    }

    // v[k] < 50 + k, as value(v[k]), push, lt.
    void comparison(int k)
    {
        // Push k then LoadN 1 reads one word at address k. With v_k = 10 + k, k = 3 compares 13 <
        // 53, so every comparison holds.
        program->emit(0, -1, Opcode::Push, k);
        program->emit(0, -1, Opcode::LoadN, 1);
        program->emit(0, -1, Opcode::Push, 50 + k);
        program->emit(0, -1, Opcode::Lt);
    }

    // c0 && c1 && ... && c9, each && as value(a), copy, jmpz L, value(b), and, L:. All hold, so
    // every comparison runs.
    Counted<Expression> guard()
    {
        const int32_t entry = program->currentAddress();
        comparison(0);
        for (int k = 1; k < comparisons; ++k) {
            // Copy keeps the left value under the one Jmpz consumes. If that value were 0, the
            // jump would skip the right side and leave the 0 as the conjunction's result.
            program->emit(0, -1, Opcode::Copy);
            const int32_t jump = program->currentAddress();
            // Operand 0 is a placeholder that the loop patches once the target is known.
            program->emit(0, -1, Opcode::Jmpz, 0);
            comparison(k);
            program->emit(0, -1, Opcode::And);
            // The operand word follows the opcode, hence jump + 1. The target is the address just
            // after And.
            program->patch(jump + 1, program->currentAddress());
        }
        program->emit(0, -1, Opcode::Halt);
        return program->makeExpression(entry, {}, {});
    }

    // x = f(y) with int f(int p) { return p + 1; }, laid out and called as the compiler does.
    Counted<Expression> update()
    {
        const int32_t entry = program->currentAddress();
        // f is a constant holding the body's entry address. The three static variables give the
        // return slot, the parameter and the caller's temporary their own addresses.
        const int32_t f = static_cast<int32_t>(system->addConstant(entry)->getIndex());
        const int32_t result =
            static_cast<int32_t>(system->addStaticVariable("return", INT32_MIN, INT32_MAX)->getIndex());
        const int32_t parameter =
            static_cast<int32_t>(system->addStaticVariable("p", INT32_MIN, INT32_MAX)->getIndex());
        const int32_t temporary =
            static_cast<int32_t>(system->addStaticVariable("return f", INT32_MIN, INT32_MAX)->getIndex());
        // The body reads p, adds 1 and stores the sum before Return hands control back to the
        // caller.
        program->emit(0, -1, Opcode::Lid, result);
        program->emit(0, -1, Opcode::Push, parameter);
        program->emit(0, -1, Opcode::LoadN, 1);
        program->emit(0, -1, Opcode::Push, 1);
        program->emit(0, -1, Opcode::Plus);
        program->emit(0, -1, Opcode::Store);
        program->emit(0, -1, Opcode::Return);

        // The caller starts here, so the returned expression begins after the function body rather
        // than at entry.
        const int32_t start = program->currentAddress();
        // x's address stays on the stack through the call for the final Store.
        program->emit(0, -1, Opcode::Push, 11);  // x
        program->emit(0, -1, Opcode::Push, f);
        program->emit(0, -1, Opcode::Push, result);
        program->emit(0, -1, Opcode::Push, temporary);
        program->emit(0, -1, Opcode::Store);
        program->emit(0, -1, Opcode::Pop);
        program->emit(0, -1, Opcode::Copy);
        program->emit(0, -1, Opcode::Push, 2);
        program->emit(0, -1, Opcode::Plus);
        // y's value, 41, is passed as the argument before Call, so f yields 42 and the last Store
        // writes it to x.
        program->emit(0, -1, Opcode::Push, 10);  // y
        program->emit(0, -1, Opcode::LoadN, 1);
        program->emit(0, -1, Opcode::Store);
        program->emit(0, -1, Opcode::Pop);
        program->emit(0, -1, Opcode::Call);
        program->emit(0, -1, Opcode::Push, temporary);
        program->emit(0, -1, Opcode::LoadN, 1);
        program->emit(0, -1, Opcode::Store);
        program->emit(0, -1, Opcode::Halt);
        return program->makeExpression(start, {}, {});
    }

    Counted<System> system;
    Counted<Program> program;
    IntegerState state{{}};
};

void guardOfTenComparisons(benchmark::State& state)
{
    // Range 0 selects the run: 1 optimises the program and 0 leaves it as emitted, so the two rows
    // compare speed and codeWords.
    Model model(state.range(0) != 0);
    Counted<Expression> guard = model.guard();
    // Verification runs once all code is emitted and before the first evaluation.
    model.program->verify();
    // A wrong result is reported before timing, so a broken machine yields no misleading rate.
    if (guard->evaluate(&model.state) != 1) state.SkipWithError("the guard must hold");
    for (auto _ : state) benchmark::DoNotOptimize(guard->evaluate(&model.state));
    // One item is counted per evaluation, so items per second is evaluations per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["codeWords"] = model.program->codeSize();
}
BENCHMARK(guardOfTenComparisons)->ArgName("optimised")->Arg(1)->Arg(0);

void updateWithAFunctionCall(benchmark::State& state)
{
    Model model(state.range(0) != 0);
    Counted<Expression> update = model.update();
    model.program->verify();
    // The first evaluation sets x from y. Since y never changes, later evaluations rewrite the
    // same 42, and every timed iteration starts from the same state.
    update->evaluate(&model.state);
    if (model.state.integers[11] != 42) state.SkipWithError("the update must set x to 42");
    for (auto _ : state) benchmark::DoNotOptimize(update->evaluate(&model.state));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["codeWords"] = model.program->codeSize();
}
BENCHMARK(updateWithAFunctionCall)->ArgName("optimised")->Arg(1)->Arg(0);

}  // namespace
