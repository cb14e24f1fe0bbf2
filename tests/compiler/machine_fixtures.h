// Test doubles and builders shared by the byte-code machine tests: a point-valuation state, a
// small system of every variable kind, an assembler that numbers source ranges, a disassembler.
#ifndef QUORVA_TESTS_COMPILER_MACHINE_FIXTURES_H
#define QUORVA_TESTS_COMPILER_MACHINE_FIXTURES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "compiler/program.h"
#include "runtime/public_state.h"
#include "runtime/system.h"

namespace fixtures {

/// A concrete state: integer and meta vectors and one integer value per clock (clock 0 is 0).
class PointState : public PublicState
{
public:
    int32_t* getIntegers() override { return integers.data(); }
    int32_t* getMetaVariables() override { return meta.data(); }
    bool constrainN(const dbm::ClockConstraint* constraints, int n) override;
    bool satisfies(int i, int j, raw_t bound) override;
    void resetClock(int clock, int value) override { clocks.at(static_cast<size_t>(clock)) = value; }
    const Location* getLocation(int) override { return nullptr; }
    SymbolicState* getSymbolicState() override { return nullptr; }

    std::vector<int32_t> integers;
    std::vector<int32_t> meta;
    std::vector<int32_t> clocks;
};

/// A system with one variable of each kind the machine meets, a state for it and a program.
/// Variable indices and the state's values:
///   0 clock "t(0)" (clock 0), 1 clock "x" (clock 1, value 5), 2 constant 7,
///   3 a in [-100, 100] = -3, 4 b in [0, 10] = 4, 5..6 record r in [-100, 100] = {1, 2},
///   7..8 record s in [-100, 100] = {1, 3}, 9..11 array arr in [0, 50] = {10, 20, 30},
///   12 static counter in [0, 1000] = 0.
struct Machine
{
    static constexpr int32_t t0 = 0, x = 1, seven = 2, a = 3, b = 4, r = 5, s = 7, arr = 9, counter = 12;

    Machine();
    /// The value of a state variable (3 to 11) or of the static counter.
    int32_t value(int32_t variable);
    /// Runs from entry on the state.
    int32_t run(int32_t entry) { return program->run(&state, entry); }

    Counted<System> system;
    Counted<Program> program;
    PointState state;
};

/// Emits instructions and gives the n-th emitted one (from 0) the source range (10n, 10n + 5).
class Assembler
{
public:
    explicit Assembler(Program& program) : program(program) {}

    /// Emits one instruction.
    Assembler& operator()(Opcode opcode, int32_t a = 0, int32_t b = 0, int32_t c = 0);
    /// Takes a label (closing the optimiser's window).
    int32_t label() { return program.currentAddress(); }
    /// Emits a forward jump of opcode; the index of its operand word, for land.
    int32_t jump(Opcode opcode);
    /// Patches the jump's operand word to the current address.
    void land(int32_t operandWord) { program.patch(operandWord, program.currentAddress()); }
    /// The source range of the n-th emitted instruction.
    static std::pair<int32_t, int32_t> rangeOf(int n) { return {10 * n, 10 * n + 5}; }

private:
    Program& program;
    int emitted = 0;
};

/// The code from index from on as "mnemonic operands, ...", e.g. "push 5, halt".
std::string disassemble(const Program& program, int32_t from = 0);

}  // namespace fixtures

#endif
