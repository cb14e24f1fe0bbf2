// The byte-code machine: every instruction's effect and failure, run once as emitted and once
// through the peephole optimiser, which must not change results, failures or their ranges.
#include <climits>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/program.h"
#include "compiler/program_expression.h"
#include "machine_fixtures.h"
#include "runtime/exceptions.h"

using fixtures::Assembler;
using fixtures::Machine;
using Op = Opcode;

namespace {

/// One program of the table: code emitted from entry, then either a result (its value and its
/// slot, the stack depth at halt) or a failure (message and the number of the failing emitted
/// instruction, whose range Assembler::rangeOf gives). check looks at the state afterwards.
struct MachineCase
{
    // name also labels the instantiated test through PrintTo and the name generator.
    std::string name;
    // code emits the program and returns the address run starts from: 0 unless functions are laid
    // out before the entry.
    std::function<int32_t(Assembler&, Machine&)> code;
    int32_t value = 0;
    // slot is the stack depth at Halt, where the result sits; a program that leaves nothing halts
    // at slot 0.
    int32_t slot = 1;
    // A null error means the row expects a result; otherwise value and slot are ignored and the
    // run must throw.
    const char* error = nullptr;
    // failing counts Assembler calls from 0, so the expected position is rangeOf(failing) in both
    // the plain and the optimised run.
    int failing = 0;
    std::function<void(Machine&)> check = [](Machine&) {};
};

// Lets gtest print a parameter by its name instead of by the bytes of the struct.
void PrintTo(const MachineCase& row, std::ostream* out) { *out << row.name; }

MachineCase result(
    std::string name, std::function<int32_t(Assembler&, Machine&)> code, int32_t value, int32_t slot = 1,
    std::function<void(Machine&)> check = [](Machine&) {})
{
    return {std::move(name), std::move(code), value, slot, nullptr, 0, std::move(check)};
}

MachineCase failure(
    std::string name, std::function<int32_t(Assembler&, Machine&)> code, const char* error, int failing,
    std::function<void(Machine&)> check = [](Machine&) {})
{
    // value and slot are left 0 because a failure row never compares them.
    return {std::move(name), std::move(code), 0, 0, error, failing, std::move(check)};
}

/// The failure of a run whose budget of steps a loop round spent.
const std::string& loopBudgetMessage()
{
    // The string is built once and lives for the whole run, so the c_str() stored in a case's
    // error keeps pointing at valid text.
    static const std::string message =
        "Loop does not end: more than " + std::to_string(Program::stepBudget) + " steps in one evaluation";
    return message;
}

/// The failure of a run whose budget of steps anything else spent.
const std::string& stepBudgetMessage()
{
    static const std::string message = "Evaluation does not end: more than " +
                                       std::to_string(Program::stepBudget) + " steps in one evaluation";
    return message;
}

/// Emits a function without parameters or result whose body is body, laid out as the compiler
/// does (a constant holding its entry); returns the function's index.
int32_t addFunction(Assembler& as, Machine& m, const std::function<void()>& body)
{
    // The label is taken before the body, so the constant's value is the body's first address.
    // Callers push the constant's index f and then Call.
    const int32_t entry = as.label();
    const int32_t f = static_cast<int32_t>(m.system->addConstant(entry)->getIndex());
    body();
    as(Op::Return);
    return f;
}

/// Emits times calls of the function f.
void callTimes(Assembler& as, int32_t f, int times)
{
    // Each call is two instructions, Push f then Call, so it takes two failing-instruction
    // numbers.
    for (int k = 0; k < times; ++k) as(Op::Push, f)(Op::Call);
}

/// Code for a binary instruction on two constants: push a, push b, op, halt.
std::function<int32_t(Assembler&, Machine&)> binary(Op op, int32_t a, int32_t b)
{
    // Captures by value, because the lambda outlives this call. It returns entry 0, since nothing
    // precedes the code.
    return [=](Assembler& as, Machine&) {
        as(Op::Push, a)(Op::Push, b)(op)(Op::Halt);
        return 0;
    };
}

// A function laid out as the compiler does: a constant holding the entry, the static "return"
// variable (during a call, the index of the caller's result temporary) and the parameter p,
// then two result temporaries for two call sites. Its body adds 1 to the counter and, with a
// result, ends in return p + 1. Returns the function's index; its return variable is that + 1,
// p that + 2, the temporaries that + 3 and + 4.
int32_t addCountingFunction(Assembler& as, Machine& m, bool withResult)
{
    const int32_t entry = as.label();
    const int32_t f = static_cast<int32_t>(m.system->addConstant(entry)->getIndex());
    // The four statics are added right after the constant, which puts them at indices f + 1 to f +
    // 4; the two "return f" names share a label but not an index.
    m.system->addStaticVariable("return", INT32_MIN, INT32_MAX);
    m.system->addStaticVariable("p", INT32_MIN, INT32_MAX);
    m.system->addStaticVariable("return f", INT32_MIN, INT32_MAX);
    m.system->addStaticVariable("return f", INT32_MIN, INT32_MAX);
    // Increment leaves the counter's index on the stack, and Pop removes it.
    as(Op::Push, Machine::counter)(Op::Push, 1)(Op::Increment)(Op::Pop);
    // Lid f + 1 pushes the caller's temporary index held in "return". p + 1 is then computed, and
    // Store writes it into that temporary.
    if (withResult) as(Op::Lid, f + 1)(Op::Lid, f + 2)(Op::Push, 1)(Op::Plus)(Op::Store);
    as(Op::Return);
    return f;
}

// A call f(argument) with its result read, as the code generator emits it.
void callWithResult(Assembler& as, int32_t f, int32_t temporary, int32_t argument)
{
    // Trace: [f, f+1, temp] Store writes temp into "return" and Pop leaves [f]. Copy, Push 2 and
    // Plus give [f, f+2], then Push argument, Store and Pop set p and leave [f].
    as(Op::Push, f)(Op::Push, f + 1)(Op::Push, temporary)(Op::Store)(Op::Pop);
    as(Op::Copy)(Op::Push, 2)(Op::Plus)(Op::Push, argument)(Op::Store)(Op::Pop);
    // Call consumes f. The temporary is then read back with LoadN 1, so each call site leaves
    // f(argument) = argument + 1 on top.
    as(Op::Call)(Op::Push, temporary)(Op::LoadN, 1);
}

std::vector<MachineCase> machineCases()
{
    // Only Halt, so the stack is empty and the slot is 0.
    const auto noCode = [](Assembler& as, Machine&) {
        as(Op::Halt);
        return 0;
    };
    return {
        result(
            "PushThenHalt",
            [](Assembler& as, Machine&) {
                as(Op::Push, 5)(Op::Halt);
                return 0;
            },
            5),
        result("HaltAloneLeavesSlotZero", noCode, 0, 0),
        result(
            "LoadReadsTheIndexOnTop",
            [](Assembler& as, Machine&) {
                as(Op::Push, Machine::a)(Op::Load)(Op::Halt);
                return 0;
            },
            -3),
        result(
            "LoadNLeavesARecordLastWordOnTop",
            [](Assembler& as, Machine&) {
                // LoadN 2 on r pushes r.f = 1 then r.g = 2, so the top at slot 2 is 2 and slot 1
                // holds 1.
                as(Op::Push, Machine::r)(Op::LoadN, 2)(Op::Halt);
                return 0;
            },
            2, 2, [](Machine& m) { EXPECT_EQ(m.program->stackAt(1), 1); }),
        result(
            "LoadNZeroPopsTheIndex",
            [](Assembler& as, Machine&) {
                // LoadN 0 pops r's index and pushes nothing, which leaves the 9 below it as the
                // result.
                as(Op::Push, 9)(Op::Push, Machine::r)(Op::LoadN, 0)(Op::Halt);
                return 0;
            },
            9),
        result(
            "LidReadsAVariable",
            [](Assembler& as, Machine&) {
                as(Op::Lid, Machine::b)(Op::Halt);
                return 0;
            },
            4),
        result(
            "LidOfAConstantAndOfAClock",
            [](Assembler& as, Machine&) {
                // The expected 8 is 7 plus 1, not 7 plus the clock's value 5: Lid of the clock x
                // yields 1 here.
                as(Op::Lid, Machine::seven)(Op::Lid, Machine::x)(Op::Plus)(Op::Halt);
                return 0;
            },
            8),
        result("PlusWraps", binary(Op::Plus, INT_MAX, 1), INT_MIN),
        result("MultWraps", binary(Op::Mult, 65536, 65536), 0),
        result("DivTruncatesTowardZero", binary(Op::Div, -7, 2), -3),
        result("DivByANegativeTruncatesTowardZero", binary(Op::Div, 7, -2), -3),
        result("ModTakesTheSignOfTheDividend", binary(Op::Mod, -7, 2), -1),
        result("ModByANegativeKeepsAPositiveDividend", binary(Op::Mod, 7, -2), 1),
        failure("DivByZero", binary(Op::Div, 6, 0), "Division by zero", 2),
        failure("ModByZero", binary(Op::Mod, 6, 0), "Division by zero", 2),
        failure("DivOfTheSmallestByMinusOne", binary(Op::Div, INT_MIN, -1),
                "Integer overflow: -2147483648 divided by -1", 2),
        failure("ModOfTheSmallestByMinusOne", binary(Op::Mod, INT_MIN, -1),
                "Integer overflow: -2147483648 divided by -1", 2),
        result("DivOfTheSmallestByOne", binary(Op::Div, INT_MIN, 1), INT_MIN),
        result("Band", binary(Op::Band, 12, 10), 8),
        result("Bor", binary(Op::Bor, 12, 10), 14),
        result("Bxor", binary(Op::Bxor, 12, 10), 6),
        result("BlshCountModulo32", binary(Op::Blsh, 1, 33), 2),
        result("BlshIntoTheSignBit", binary(Op::Blsh, 1, 31), INT_MIN),
        result("BlshOfANegativeValue", binary(Op::Blsh, -1, 1), -2),
        failure("BlshNegativeCount", binary(Op::Blsh, 1, -1), "Left shift count is negative", 2),
        result("BrshSignExtends", binary(Op::Brsh, -8, 1), -4),
        result("BrshCountModulo32", binary(Op::Brsh, -8, 33), -4),
        result("BrshByThirtyOne", binary(Op::Brsh, INT_MIN, 31), -1),
        failure("BrshNegativeCount", binary(Op::Brsh, 8, INT_MIN), "Right shift count is negative", 2),
        result("AndOfTwoAndThree", binary(Op::And, 2, 3), 1),
        result("AndWithZero", binary(Op::And, 2, 0), 0),
        result("LtOfNegatives", binary(Op::Lt, -2, -1), 1),
        result("LeOfEquals", binary(Op::Le, 2, 2), 1),
        result("EqOfDifferent", binary(Op::Eq, 3, 4), 0),
        result("MinPicksTheSmaller", binary(Op::Min, -5, 3), -5),
        result("MaxPicksTheLarger", binary(Op::Max, -5, 3), 3),
        result(
            "StoreWritesAndLeavesTheIndex",
            [](Assembler& as, Machine&) {
                // Store writes a and leaves its index, so the result is Machine::a, that is 3.
                as(Op::Push, Machine::a)(Op::Push, 42)(Op::Store)(Op::Halt);
                return 0;
            },
            Machine::a, 1, [](Machine& m) { EXPECT_EQ(m.value(Machine::a), 42); }),
        failure(
            "StoreOutOfRangeKeepsEarlierStores",
            [](Assembler& as, Machine&) {
                // a = 50 fits [-100, 100]. Then b = a (instructions 4 to 6) breaks b's [0, 10] at
                // the Store, number 6, and a keeps 50: nothing is undone.
                as(Op::Push, Machine::a)(Op::Push, 50)(Op::Store)(Op::Pop);
                as(Op::Push, Machine::b)(Op::Lid, Machine::a)(Op::Store)(Op::Halt);
                return 0;
            },
            "Assignment is out of range", 6,
            [](Machine& m) {
                EXPECT_EQ(m.value(Machine::a), 50);
                EXPECT_EQ(m.value(Machine::b), 4);
            }),
        result(
            "StoreNWritesARecord",
            [](Assembler& as, Machine&) {
                // The index sits below the words, and StoreN 2 writes r.f = 7, then r.g = 8.
                as(Op::Push, Machine::r)(Op::Push, 7)(Op::Push, 8)(Op::StoreN, 2)(Op::Halt);
                return 0;
            },
            Machine::r, 1,
            [](Machine& m) {
                EXPECT_EQ(m.value(Machine::r), 7);
                EXPECT_EQ(m.value(Machine::r + 1), 8);
            }),
        failure(
            "StoreNRefusalKeepsTheWordsBefore",
            [](Assembler& as, Machine&) {
                // 500 is outside r.g's range. r.f already holds 7, so words are written in order
                // until the failing one.
                as(Op::Push, Machine::r)(Op::Push, 7)(Op::Push, 500)(Op::StoreN, 2)(Op::Halt);
                return 0;
            },
            "Assignment is out of range", 3,
            [](Machine& m) {
                EXPECT_EQ(m.value(Machine::r), 7);
                EXPECT_EQ(m.value(Machine::r + 1), 2);
            }),
        result(
            "StoreIPushesTheIndex",
            [](Assembler& as, Machine&) {
                as(Op::StoreI, Machine::a, 9)(Op::Halt);
                return 0;
            },
            Machine::a, 1, [](Machine& m) { EXPECT_EQ(m.value(Machine::a), 9); }),
        result(
            "AssignNCopiesARecord",
            [](Assembler& as, Machine&) {
                // The destination index is pushed first and the source second; s becomes {1, 2}.
                as(Op::Push, Machine::s)(Op::Push, Machine::r)(Op::AssignN, 2)(Op::Halt);
                return 0;
            },
            Machine::s, 1, [](Machine& m) { EXPECT_EQ(m.value(Machine::s + 1), 2); }),
        failure(
            "AssignNOutOfRange",
            [](Assembler& as, Machine&) {
                // This would copy arr[2] = 30 into b, whose range is [0, 10], so it fails and b
                // stays 4.
                as(Op::Push, Machine::b)(Op::Push, Machine::arr + 2)(Op::AssignN, 1)(Op::Halt);
                return 0;
            },
            "Assignment is out of range", 2, [](Machine& m) { EXPECT_EQ(m.value(Machine::b), 4); }),
        result(
            "IncrementAdds",
            [](Assembler& as, Machine&) {
                // -3 + 5 = 2.
                as(Op::Push, Machine::a)(Op::Push, 5)(Op::Increment)(Op::Halt);
                return 0;
            },
            Machine::a, 1, [](Machine& m) { EXPECT_EQ(m.value(Machine::a), 2); }),
        failure(
            "IncrementPastTheMaximum",
            [](Assembler& as, Machine&) {
                // 4 + 7 = 11 is past b's maximum 10.
                as(Op::Push, Machine::b)(Op::Push, 7)(Op::Increment)(Op::Halt);
                return 0;
            },
            "Assignment is out of range", 2, [](Machine& m) { EXPECT_EQ(m.value(Machine::b), 4); }),
        result(
            "CompareNOfTwoFieldsThatDiffer",
            [](Assembler& as, Machine&) {
                // r = {1, 2} against s = {1, 3}: over two words they differ (0), over the first
                // word alone they agree (1), and over zero words the comparison holds (1).
                as(Op::Push, Machine::r)(Op::Push, Machine::s)(Op::CompareN, 2)(Op::Halt);
                return 0;
            },
            0),
        result(
            "CompareNOfTheEqualFirstFields",
            [](Assembler& as, Machine&) {
                as(Op::Push, Machine::r)(Op::Push, Machine::s)(Op::CompareN, 1)(Op::Halt);
                return 0;
            },
            1),
        result(
            "CompareNOfNothing",
            [](Assembler& as, Machine&) {
                as(Op::Push, Machine::a)(Op::Push, Machine::b)(Op::CompareN, 0)(Op::Halt);
                return 0;
            },
            1),
        result(
            "UminusNegates",
            [](Assembler& as, Machine&) {
                as(Op::Lid, Machine::b)(Op::Uminus)(Op::Halt);
                return 0;
            },
            -4),
        result(
            "UminusOfTheSmallestWraps",
            [](Assembler& as, Machine&) {
                // -INT_MIN wraps to INT_MIN, and INT_MIN + (-4) wraps to INT_MAX - 3.
                as(Op::Push, INT_MIN)(Op::Uminus)(Op::Push, 4)(Op::Uminus)(Op::Plus)(Op::Halt);
                return 0;
            },
            INT_MAX - 3),
        result(
            "NotOfSevenAndOfZero",
            [](Assembler& as, Machine&) {
                // Not 7 = 0 and Not 0 = 1. Then 1 * 10 = 10 and 0 + 10 = 10.
                as(Op::Push, 7)(Op::Not)(Op::Push, 0)(Op::Not)(Op::Push, 10)(Op::Mult)(Op::Plus)(Op::Halt);
                return 0;
            },
            10),
        result(
            "CopyDuplicatesTheTop",
            [](Assembler& as, Machine&) {
                as(Op::Push, 3)(Op::Copy)(Op::Plus)(Op::Halt);
                return 0;
            },
            6),
        result(
            "PopDiscardsTheTop",
            [](Assembler& as, Machine&) {
                as(Op::Push, 1)(Op::Push, 2)(Op::Pop)(Op::Halt);
                return 0;
            },
            1),
        result(
            "SwapExchangesTheTopTwo",
            [](Assembler& as, Machine&) {
                // [1, 4] becomes [4, 1]: the top at slot 2 is 1 and slot 1 holds 4.
                as(Op::Push, 1)(Op::Lid, Machine::b)(Op::Swap)(Op::Halt);
                return 0;
            },
            1, 2, [](Machine& m) { EXPECT_EQ(m.program->stackAt(1), 4); }),
        result(
            "CexprWeakHolds",
            [](Assembler& as, Machine&) {
                // x - t(0) is 5 - 0 = 5. With operand 0 the test is 5 <= 5 (holds); with operand 1
                // it is 5 < 5 (fails).
                as(Op::Push, 1)(Op::Push, 0)(Op::Push, 5)(Op::Cexpr, 0)(Op::Halt);
                return 0;
            },
            1),
        result(
            "CexprStrictFails",
            [](Assembler& as, Machine&) {
                as(Op::Push, 1)(Op::Push, 0)(Op::Push, 5)(Op::Cexpr, 1)(Op::Halt);
                return 0;
            },
            0),
        result(
            "CexprWithABoundFromAVariable",
            [](Assembler& as, Machine&) {
                // 5 <= b = 4 fails, giving 0 at slot 2 above the 7 pushed first.
                as(Op::Push, 7)(Op::Push, 1)(Op::Push, 0)(Op::Lid, Machine::b)(Op::Cexpr, 0)(Op::Halt);
                return 0;
            },
            0, 2),
        result(
            "CexprAtTheClockLimitHolds",
            [](Assembler& as, Machine&) {
                // (1 << 28) - 1 is accepted while 1 << 28 and -(1 << 28) are refused, each failing
                // at the Cexpr, instruction 3.
                as(Op::Push, 1)(Op::Push, 0)(Op::Push, (1 << 28) - 1)(Op::Cexpr, 0)(Op::Halt);
                return 0;
            },
            1),
        // Beyond the limit the raw bound wraps: 2^30 + 1 became a negative bound, 2^30 INT_MIN.
        failure(
            "CexprBeyondTheClockLimitFails",
            [](Assembler& as, Machine&) {
                as(Op::Push, 1)(Op::Push, 0)(Op::Push, 1 << 28)(Op::Cexpr, 0)(Op::Halt);
                return 0;
            },
            "Clock bound out of range", 3),
        failure(
            "CexprOfTwoToTheThirtyFails",
            [](Assembler& as, Machine&) {
                as(Op::Push, 1)(Op::Push, 0)(Op::Push, 1 << 30)(Op::Cexpr, 1)(Op::Halt);
                return 0;
            },
            "Clock bound out of range", 3),
        failure(
            "CexprBelowTheClockLimitFails",
            [](Assembler& as, Machine&) {
                as(Op::Push, 0)(Op::Push, 1)(Op::Push, -(1 << 28))(Op::Cexpr, 0)(Op::Halt);
                return 0;
            },
            "Clock bound out of range", 3),
        failure(
            "EndlessJmpSpendsTheLoopBudget",
            [](Assembler& as, Machine&) {
                // The label is address 0, so Jmp 0 jumps to itself, and the failure is charged to
                // it, instruction 0.
                const int32_t loop = as.label();
                as(Op::Jmp, loop);
                return 0;
            },
            loopBudgetMessage().c_str(), 0),
        failure(
            "EndlessJmpzSpendsTheLoopBudget",
            [](Assembler& as, Machine&) {
                const int32_t loop = as.label();
                // Jmpz pops the 0 and jumps back, so the stack stays flat each round; the failure
                // falls on the Jmpz, instruction 1.
                as(Op::Push, 0)(Op::Jmpz, loop)(Op::Halt);
                return 0;
            },
            loopBudgetMessage().c_str(), 1),
        // A round of 50 increments is 302 steps: 1.7 million rounds spend the budget, where
        // counting rounds alone let it run 100 million (30 billion steps).
        failure(
            "LoopOverALongBodySpendsTheStepBudget",
            [](Assembler& as, Machine&) {
                // The body is 200 instructions (0 to 199), so the failing number 200 is the
                // backward Jmp, where the loop message is raised.
                const int32_t loop = as.label();
                for (int k = 0; k < 50; ++k) as(Op::Push, Machine::a)(Op::Push, 0)(Op::Increment)(Op::Pop);
                as(Op::Jmp, loop);
                return 0;
            },
            loopBudgetMessage().c_str(), 200),
        // A loop of 1,000 rounds that jumps over 600,000 words each round: only what runs counts.
        result(
            "ForwardJumpsSpendNothingForTheCodeTheySkip",
            [](Assembler& as, Machine&) {
                const int32_t loop = as.label();
                as(Op::Lid, Machine::counter)(Op::Push, 1000)(Op::Lt);
                // Exits once counter < 1000 is false. The Push 0 / Jmpz pair below always jumps
                // over the Nops.
                const int32_t exit = as.jump(Op::Jmpz);
                as(Op::Push, 0);
                const int32_t skip = as.jump(Op::Jmpz);
                // Only the skipped Nops fill the code; they never run, so the budget depends on
                // the executed instructions alone.
                for (int k = 0; k < 600000; ++k) as(Op::Nop);
                as.land(skip);
                as(Op::Push, Machine::counter)(Op::Push, 1)(Op::Increment)(Op::Pop)(Op::Jmp, loop);
                as.land(exit);
                as(Op::Lid, Machine::counter)(Op::Halt);
                return 0;
            },
            1000),
        // Three levels of 300 calls, as quantifiers unrolled in nested functions leave them: no
        // loop, 27 million calls of a body of 20 steps. Nothing counted calls before.
        failure(
            "NestedCallsSpendTheStepBudget",
            [](Assembler& as, Machine& m) {
                // f0's body is 19 Nops plus Return, 20 steps per call.
                const int32_t f0 = addFunction(as, m, [&] { for (int k = 0; k < 19; ++k) as(Op::Nop); });
                const int32_t f1 = addFunction(as, m, [&] { callTimes(as, f0, 300); });
                const int32_t f2 = addFunction(as, m, [&] { callTimes(as, f1, 300); });
                // The entry follows the three function bodies, so run must start here, not at 0.
                const int32_t entry = as.label();
                callTimes(as, f2, 300);
                as(Op::Halt);
                return entry;
            },
            stepBudgetMessage().c_str(), 409),  // a call of f0 in f1, the first check past the budget
        // An instruction over n variables spends n steps, before it reads any of them.
        failure(
            "CompareOverMoreVariablesThanTheBudget",
            [](Assembler& as, Machine&) {
                // The count operand alone exceeds the budget, so the CompareN (instruction 2)
                // fails before reading r.
                as(Op::Push, Machine::r)(Op::Push, Machine::r)(Op::CompareN, 500000001)(Op::Halt);
                return 0;
            },
            stepBudgetMessage().c_str(), 2),
        result(
            "CexpriTakesARawBound",
            [](Assembler& as, Machine&) {
                // All three operands are immediate words, so nothing is popped and the stack holds
                // only the result 1.
                as(Op::Cexpri, 0, 1, -9)(Op::Halt);
                return 0;
            },
            1),
        result(
            "ArrayWithinBounds",
            [](Assembler& as, Machine&) {
                // The index is r.g = 2, so Load reads arr[2] = 30. The rows below show 3, -1 and b
                // = 4 are refused.
                as(Op::Push, Machine::arr)(Op::Lid, Machine::r + 1)(Op::Array, 3, 1)(Op::Load)(Op::Halt);
                return 0;
            },
            30),
        result(
            "ArrayConstantIndex",
            [](Assembler& as, Machine&) {
                as(Op::Push, Machine::arr)(Op::Push, 1)(Op::Array, 3, 1)(Op::Load)(Op::Halt);
                return 0;
            },
            20),
        failure(
            "ArrayIndexPastTheEndUndoesNothing",
            [](Assembler& as, Machine&) {
                // a = 1 is stored first and stays 1 after the index failure at instruction 6.
                as(Op::Push, Machine::a)(Op::Push, 1)(Op::Store)(Op::Pop);
                as(Op::Push, Machine::arr)(Op::Push, 3)(Op::Array, 3, 1)(Op::Load)(Op::Halt);
                return 0;
            },
            "Index out of range", 6, [](Machine& m) { EXPECT_EQ(m.value(Machine::a), 1); }),
        failure(
            "ArrayIndexMinusOne",
            [](Assembler& as, Machine&) {
                as(Op::Push, Machine::arr)(Op::Push, -1)(Op::Array, 3, 1)(Op::Load)(Op::Halt);
                return 0;
            },
            "Index out of range", 2),
        failure(
            "ArrayIndexFromAVariable",
            [](Assembler& as, Machine&) {
                as(Op::Push, Machine::arr)(Op::Lid, Machine::b)(Op::Array, 3, 1)(Op::Load)(Op::Halt);
                return 0;
            },
            "Index out of range", 2),
        result(
            "JmpSkipsCode",
            [](Assembler& as, Machine&) {
                // The Push 2 is jumped over, so only 1 is on the stack at Halt.
                as(Op::Push, 1);
                const int32_t end = as.jump(Op::Jmp);
                as(Op::Push, 2);
                as.land(end);
                as(Op::Halt);
                return 0;
            },
            1),
        result(
            "JmpzRemovesTheConditionWhenItFallsThrough",
            [](Assembler& as, Machine&) {
                // Jmpz pops the 1 and falls through to Halt, leaving 7 at slot 1.
                as(Op::Push, 7)(Op::Push, 1);
                const int32_t zero = as.jump(Op::Jmpz);
                as(Op::Halt);
                as.land(zero);
                as(Op::Push, 9)(Op::Halt);
                return 0;
            },
            7),
        result(
            "JmpzJumpsOnZero",
            [](Assembler& as, Machine&) {
                // Jmpz pops the 0 and jumps; Push 9 then lands on the 7, so the result is at slot
                // 2.
                as(Op::Push, 7)(Op::Push, 0);
                const int32_t zero = as.jump(Op::Jmpz);
                as(Op::Halt);
                as.land(zero);
                as(Op::Push, 9)(Op::Halt);
                return 0;
            },
            9, 2),
        result(
            "VoidCallTwiceKeepsTheCallersStack",
            [](Assembler& as, Machine& m) {
                // The 42 pushed before the calls stays at slot 1, and the counter read after two
                // calls is 2 at slot 2.
                const int32_t f = addCountingFunction(as, m, false);
                const int32_t entry = as.label();
                as(Op::Push, 42)(Op::Push, f)(Op::Call)(Op::Push, f)(Op::Call)(Op::Lid,
                                                                               Machine::counter)(Op::Halt);
                return entry;
            },
            2, 2, [](Machine& m) { EXPECT_EQ(m.program->stackAt(1), 42); }),
        result(
            "CallsWithResultsReturnToTheirCallSites",
            [](Assembler& as, Machine& m) {
                const int32_t f = addCountingFunction(as, m, true);
                const int32_t entry = as.label();
                // Arguments 3 and 10 return 4 and 11 into separate temporaries, and Plus gives 15.
                callWithResult(as, f, f + 3, 3);
                callWithResult(as, f, f + 4, 10);
                as(Op::Plus)(Op::Halt);
                return entry;
            },
            15, 1, [](Machine& m) { EXPECT_EQ(m.value(Machine::counter), 2); }),
        result(
            "AssertHolds",
            [](Assembler& as, Machine&) {
                // Assert removes its condition, so 5 is the result at slot 1.
                as(Op::Push, 5)(Op::Push, 1)(Op::Assert)(Op::Halt);
                return 0;
            },
            5),
        failure(
            "AssertFails",
            [](Assembler& as, Machine&) {
                // a = -3 < 3 gives 1, and Not makes 0. The Assert, instruction 4, fails.
                as(Op::Lid, Machine::a)(Op::Push, 3)(Op::Lt)(Op::Not)(Op::Assert)(Op::Halt);
                return 0;
            },
            "Assertion failure", 4),
        result(
            "NopDoesNothing",
            [](Assembler& as, Machine&) {
                as(Op::Push, 3)(Op::Nop)(Op::Halt);
                return 0;
            },
            3),
    };
}

class OpcodeTable : public ::testing::TestWithParam<std::tuple<MachineCase, bool>>
{};

TEST_P(OpcodeTable, ResultFailureAndStateAreTheSameOptimisedOrNot)
{
    // Every row runs twice, with the optimiser on and off, and each run must give the same result,
    // failure, position and state.
    const auto& [row, optimised] = GetParam();
    Machine m;
    m.program->setOptimising(optimised);
    Assembler as(*m.program);
    const int32_t entry = row.code(as, m);
    // The emitted code must pass verify before it runs; the disassembly is printed when it does
    // not.
    ASSERT_NO_THROW(m.program->verify()) << fixtures::disassemble(*m.program);
    if (row.error == nullptr) {
        const int32_t slot = m.run(entry);
        EXPECT_EQ(slot, row.slot) << fixtures::disassemble(*m.program);
        EXPECT_EQ(m.program->stackAt(slot), row.value) << fixtures::disassemble(*m.program);
    } else {
        // Only CannotEvaluateExpression is caught here; any other exception escapes and fails the
        // test.
        try {
            m.run(entry);
            ADD_FAILURE() << "no failure; code " << fixtures::disassemble(*m.program);
        } catch (const CannotEvaluateExpression& e) {
            EXPECT_STREQ(e.what(), row.error);
            EXPECT_EQ(e.getPosition(), Assembler::rangeOf(row.failing)) << fixtures::disassemble(*m.program);
        }
    }
    // check runs after both branches, so failure rows also test what the state kept.
    row.check(m);
}

INSTANTIATE_TEST_SUITE_P(Machine, OpcodeTable,
                         ::testing::Combine(::testing::ValuesIn(machineCases()), ::testing::Bool()),
                         [](const auto& info) {
                             // Suffixing the flag gives names such as "PushThenHalt_optimised".
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) ? "_optimised" : "_plain");
                         });

}  // namespace

// ---- Runs without a state, as compile-time evaluation does.

TEST(RunWithoutState, ConstantsAndStaticVariablesWork)
{
    Machine m;
    Assembler as(*m.program);
    // With no state, the static counter and the constant still work: 5 * 7 = 35.
    as(Op::Push, Machine::counter)(Op::Push, 5)(Op::Store)(Op::Pop);
    as(Op::Lid, Machine::counter)(Op::Lid, Machine::seven)(Op::Mult)(Op::Halt);
    const int32_t slot = m.program->run(nullptr, 0);
    EXPECT_EQ(m.program->stackAt(slot), 35);
}

TEST(RunWithoutState, StateAccessFailsAtTheInstruction)
{
    struct Row
    {
        const char* name;
        std::function<void(Assembler&)> code;
        int failing;
    };
    // failing numbers the instruction that touches the state: the Lid after Push 1 is 1, a Store
    // after two pushes is 2, and the lone Cexpri is 0.
    const std::vector<Row> rows = {
        {"state read", [](Assembler& as) { as(Op::Push, 1)(Op::Lid, Machine::a)(Op::Halt); }, 1},
        {"state write", [](Assembler& as) { as(Op::Push, Machine::b)(Op::Push, 1)(Op::Store)(Op::Halt); }, 2},
        {"clock reset", [](Assembler& as) { as(Op::Push, Machine::x)(Op::Push, 0)(Op::Store)(Op::Halt); }, 2},
        {"clock test", [](Assembler& as) { as(Op::Cexpri, 1, 0, 1)(Op::Halt); }, 0},
        {"clock constraint",
         [](Assembler& as) { as(Op::Push, 1)(Op::Push, 0)(Op::Push, 3)(Op::Cexpr, 1)(Op::Halt); }, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Machine m;
        m.program->setOptimising(false);
        Assembler as(*m.program);
        row.code(as);
        try {
            m.program->run(nullptr, 0);
            ADD_FAILURE() << "no failure";
        } catch (const CannotEvaluateExpression& e) {
            EXPECT_STREQ(e.what(), "Must be computable at compile time");
            EXPECT_EQ(e.getPosition(), Assembler::rangeOf(row.failing));
        }
    }
}

TEST(RunWithoutState, CompileTimeEvaluationLeavesNoCode)
{
    Machine m;
    Assembler as(*m.program);
    as(Op::Push, 1)(Op::Halt);
    // The expression starts after "push 1, halt", at address 2.
    const int32_t entry = m.program->currentAddress();
    as(Op::Push, 2)(Op::Push, 3)(Op::Mult)(Op::Push, 1)(Op::Plus)(Op::Halt);
    const int32_t slot = m.program->run(nullptr, entry);
    // Truncating after the run drops the evaluated code. The result is read afterwards, so
    // truncate leaves the stack as it was.
    m.program->truncate(entry);
    // 2 * 3 + 1 = 7.
    EXPECT_EQ(m.program->stackAt(slot), 7);
    EXPECT_EQ(m.program->codeSize(), entry);
    EXPECT_EQ(fixtures::disassemble(*m.program), "push 1, halt");
}

// ---- ProgramExpression.

TEST(ProgramExpression, EvaluatesTheResultSlotOrZero)
{
    Machine m;
    m.program->setOptimising(false);
    Assembler as(*m.program);
    as(Op::Push, 5)(Op::Halt);
    // The second program starts here; Push then Pop halts at slot 0, which evaluate turns into 0.
    const int32_t empty = m.program->currentAddress();
    as(Op::Push, 5)(Op::Pop)(Op::Halt);
    // The read and changed sets are given explicitly, and the getters return them.
    ProgramExpression five(m.program, 0, {Machine::a}, {Machine::b});
    ProgramExpression nothing(m.program, empty, {}, {});
    EXPECT_EQ(five.evaluate(&m.state), 5);
    EXPECT_EQ(nothing.evaluate(&m.state), 0);
    EXPECT_TRUE(five.isTrivial());
    EXPECT_TRUE(five.isConvex());
    EXPECT_EQ(five.getReadVariables(), std::set<int>{Machine::a});
    EXPECT_EQ(five.getChangedVariables(), std::set<int>{Machine::b});
}

TEST(ProgramExpression, PassesRunFailuresOn)
{
    Machine m;
    Assembler as(*m.program);
    // a / 0 fails inside run, and evaluate passes the CannotEvaluateExpression on.
    as(Op::Lid, Machine::a)(Op::Push, 0)(Op::Div)(Op::Halt);
    ProgramExpression division(m.program, 0, {}, {});
    EXPECT_THROW(division.evaluate(&m.state), CannotEvaluateExpression);
}
