// The Program apart from instruction semantics: the opcode table, expressions made from code,
// the constant cache, the depth bound and the stack, patching, and the one-pass code check.
#include <cstdlib>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/program.h"
#include "compiler/program_expression.h"
#include "machine_fixtures.h"
#include "runtime/exceptions.h"
#include "runtime/trivial_expressions.h"
#include "runtime/variable.h"

using fixtures::Assembler;
using fixtures::Machine;
using Op = Opcode;

namespace {

// Runs the action and returns the text of a thrown `Bug`, or "no Bug" when it returns normally;
// any other exception propagates to the test.
std::string bugText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Bug& e) {
        return e.what();
    }
    return "no Bug";
}

}  // namespace

// ---- Opcodes and handlers.

TEST(Opcodes, OperandCountsAndUnsupportedNumbers)
{
    EXPECT_EQ(Program::operandCount(static_cast<int32_t>(Op::Push)), 1);
    EXPECT_EQ(Program::operandCount(static_cast<int32_t>(Op::StoreI)), 2);
    EXPECT_EQ(Program::operandCount(static_cast<int32_t>(Op::Array)), 2);
    EXPECT_EQ(Program::operandCount(static_cast<int32_t>(Op::Cexpri)), 3);
    EXPECT_EQ(Program::operandCount(static_cast<int32_t>(Op::Call)), 0);
    EXPECT_EQ(opcodeCount, 40);
    // −1, 40 (one past the last of the 40 opcodes) and `INT32_MIN` are all refused.
    for (int32_t bad : {-1, 40, INT32_MIN})
        EXPECT_EQ(bugText([bad] { Program::operandCount(bad); }), "Unsupported operation") << bad;
    Machine m;
    EXPECT_EQ(bugText([&m] { m.program->emit(0, -1, static_cast<Op>(40)); }), "Unsupported operation");
    // The refused `emit` leaves no words behind, so the code size stays 0.
    EXPECT_EQ(m.program->codeSize(), 0);
}

TEST(Opcodes, EveryOpcodeHasItsOwnHandler)
{
    Machine m;
    std::set<int32_t> handlers;
    // Reserves one placeholder per opcode, then patches each one and reads it back. A set of
    // handlers the size of `opcodeCount` shows that no two opcodes share a handler.
    const int32_t first = m.program->emitPlaceholders(0, -1, opcodeCount);
    for (int32_t opcode = 0; opcode < opcodeCount; ++opcode) {
        handlers.insert(m.program->handlerOf(static_cast<Op>(opcode)));
        m.program->patchOpcode(first + opcode, static_cast<Op>(opcode));
        EXPECT_EQ(m.program->opcodeAt(first + opcode), opcode);
    }
    EXPECT_EQ(handlers.size(), static_cast<size_t>(opcodeCount));
}

// ---- Expressions made from code.

TEST(MakeExpression, ConstantCodeSharesOneCachedConstant)
{
    Machine m;
    Assembler as(*m.program);
    as(Op::Push, 2)(Op::Push, 3)(Op::Plus)(Op::Halt);
    // The optimiser folds `push 2, push 3, plus` into `push 5`, so the code is constant and
    // evaluates without a state.
    ASSERT_EQ(fixtures::disassemble(*m.program), "push 5, halt");
    Counted<Expression> five = m.program->makeExpression(0, {1}, {2});
    ASSERT_NE(dynamic_cast<Constant*>(five.get()), nullptr);
    EXPECT_EQ(five->evaluate(nullptr), 5);

    Machine other;  // another compilation
    const int32_t entry = other.program->currentAddress();
    other.program->emit(0, -1, Op::Push, 5);
    other.program->emit(0, -1, Op::Halt);
    // A separate machine whose code pushes 5 directly yields an expression equal to `five`,
    // because the constant comes from the shared cache.
    EXPECT_EQ(other.program->makeExpression(entry, {}, {}), five);
}

TEST(MakeExpression, SingleVariableReadIsTheVariable)
{
    Machine m;
    Assembler as(*m.program);
    as(Op::Push, Machine::b)(Op::LoadN, 1)(Op::Halt);
    // One read of variable `b` yields the `Variable` object itself rather than a program.
    EXPECT_EQ(m.program->makeExpression(0, {}, {}).get(), m.system->getVariable(Machine::b));
}

TEST(MakeExpression, OtherCodeRunsAsAProgramExpression)
{
    Machine m;
    Assembler as(*m.program);
    as(Op::Lid, Machine::a)(Op::Lid, Machine::b)(Op::Plus)(Op::Halt);
    Counted<Expression> sum = m.program->makeExpression(0, {Machine::a, Machine::b}, {});
    // The sum must run from entry 0 as a `ProgramExpression`, reporting `a` and `b` as its read
    // variables.
    auto* program = dynamic_cast<ProgramExpression*>(sum.get());
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->getEntry(), 0);
    EXPECT_EQ(sum->getReadVariables(), (std::set<int>{Machine::a, Machine::b}));
    EXPECT_EQ(sum->evaluate(&m.state), 1);
}

TEST(MakeExpression, WithoutOptimiserANamedConstantIsAProgram)
{
    Machine m;
    m.program->setOptimising(false);
    Assembler as(*m.program);
    as(Op::Push, Machine::seven)(Op::LoadN, 1)(Op::Halt);
    // With the optimiser off, `push 2, loadN 1` stays as written, so the result is a program that
    // reads `seven` at run time.
    EXPECT_EQ(fixtures::disassemble(*m.program), "push 2, loadN 1, halt");
    Counted<Expression> seven = m.program->makeExpression(0, {}, {});
    EXPECT_NE(dynamic_cast<ProgramExpression*>(seven.get()), nullptr);
    EXPECT_EQ(seven->evaluate(&m.state), 7);
}

// ---- The depth bound and the stack.

TEST(DepthBound, CountsEveryWordAnInstructionCanPush)
{
    Machine m;
    m.program->setOptimising(false);
    EXPECT_EQ(m.program->getDepthBound(), 1);
    Assembler as(*m.program);
    as(Op::Push, 1)(Op::Lid, Machine::a)(Op::Call)(Op::LoadN, 3)(Op::Plus)(Op::Pop);
    // Starting from 1, `push`, `lid` and `call` add one each and `loadN 3` adds three, giving 7.
    // `plus` and `pop` add nothing.
    EXPECT_EQ(m.program->getDepthBound(), 1 + 1 + 1 + 1 + 3);
    // copy pushes a word too: counting it keeps "push k, copy, copy, ..." inside the stack.
    as(Op::Copy)(Op::StoreI, Machine::a, 1)(Op::Cexpri, 1, 0, 1);
    // `storeI` and `cexpri` add one each besides `copy`: 7 + 3 = 10.
    EXPECT_EQ(m.program->getDepthBound(), 7 + 3);
    const int32_t placeholder = m.program->emitPlaceholders(0, -1, 2);
    // Patching a placeholder into `push` also raises the bound, from 10 to 11.
    m.program->patchOpcode(placeholder, Op::Push);
    EXPECT_EQ(m.program->getDepthBound(), 11);
}

TEST(DepthBound, NeverLoweredByRewritesOrTruncation)
{
    Machine m;
    Assembler as(*m.program);
    as(Op::Push, 2)(Op::Push, 3)(Op::Plus);
    // 1 + two pushes = 3, counted at emission, before the optimiser folds the sum.
    EXPECT_EQ(m.program->getDepthBound(), 3);
    m.program->truncate(0);
    EXPECT_EQ(m.program->getDepthBound(), 3);
}

TEST(DepthBound, StackGrowsWithTheBoundAndHoldsTheDeepestRun)
{
    Machine m;
    m.program->setOptimising(false);
    const int32_t depth = 5000;
    // 5000 alternating push and copy instructions each add one word and nothing pops.
    for (int32_t k = 0; k < depth; ++k) m.program->emit(0, -1, k % 2 == 0 ? Op::Push : Op::Copy, k);
    m.program->emit(0, -1, Op::Halt);
    EXPECT_GE(m.program->getStackCapacity(), m.program->getDepthBound());
    EXPECT_GT(m.program->getStackCapacity(), depth);
    const int32_t slot = m.program->run(&m.state, 0);
    EXPECT_EQ(slot, depth);
    // The last instruction, k = 4999, copies the value pushed at k = 4998, so the top is `depth` −
    // 2.
    EXPECT_EQ(m.program->stackAt(slot), depth - 2);
}

// ---- Placeholders and patching.

TEST(Placeholders, BecomeTheInstructionsPatchedIn)
{
    Machine m;
    Assembler as(*m.program);
    as(Op::Push, Machine::a);
    const int32_t reserved = m.program->emitPlaceholders(0, -1, 3);
    as(Op::Push, 99)(Op::Halt);
    m.program->patchOpcode(reserved, Op::Load);
    m.program->patchOpcode(reserved + 1, Op::Jmp);
    // Points the jump's operand at the last word, `halt` at address 7. Push `a` is 0–1, `load` 2,
    // `jmp` 3–4 and push 99 5–6, so the jump skips `push 99`.
    m.program->patch(reserved + 2, m.program->codeSize() - 1);
    EXPECT_EQ(fixtures::disassemble(*m.program), "push 3, load, jmp 7, push 99, halt");
    ASSERT_NO_THROW(m.program->verify());
    // The run ends with the value loaded from `a` on top.
    EXPECT_EQ(m.program->stackAt(m.run(0)), -3);
}

// ---- The one-pass check after compilation.

namespace {

/// Valid code, then a change that breaks it, and the fault verify must name.
struct VerifyCase
{
    std::string name;
    std::function<void(Assembler&, Program&)> code;
    std::string fault;
};

// Lets gtest show the case name instead of the bytes of the struct.
void PrintTo(const VerifyCase& row, std::ostream* out) { *out << row.name; }

std::vector<VerifyCase> verifyCases()
{
    using P = Program&;
    return {
        {"ValidCode",
         [](Assembler& as, P) {
             as(Op::Lid, Machine::a);
             // `jump` returns the address of the jump's operand, and `land` later points it at the
             // current address.
             const int32_t end = as.jump(Op::Jmpz);
             as(Op::Push, Machine::seven)(Op::Call);
             as.land(end);
             as(Op::Halt)(Op::Return);
         },
         "no Bug"},
        {"EmptyCode", [](Assembler&, P) {}, "no Bug"},
        {"WordThatIsNoHandler",
         [](Assembler& as, P program) {
             as(Op::Push, 1)(Op::Halt);
             // Address 2 is the `halt` word, which is replaced by a number that is no handler.
             program.patch(2, 987654321);
         },
         "Invalid byte code at 2: not an instruction"},
        {"InstructionCutOff",
         [](Assembler& as, P program) {
             as(Op::Push, 1)(Op::Halt)(Op::Push, 2);
             // Keeps the second `push` at 3 but cuts off its operand at 4.
             program.truncate(4);
         },
         "Invalid byte code at 3: operands cut off"},
        {"LidOfAMissingVariable", [](Assembler& as, P) { as(Op::Lid, 13)(Op::Halt); },
         "Invalid byte code at 0: no such variable"},
        {"StoreIOfANegativeIndex", [](Assembler& as, P) { as(Op::StoreI, -1, 0)(Op::Halt); },
         "Invalid byte code at 0: no such variable"},
        {"JumpIntoAnOperand",
         [](Assembler& as, P program) {
             as(Op::Push, 1)(Op::Jmp, 0)(Op::Halt);
             // Points the jump at address 1, the operand of `push`. The fault is reported at the
             // jump, address 2.
             program.patch(3, 1);
         },
         "Invalid byte code at 2: jump target is no instruction"},
        {"JumpPastTheEnd",
         [](Assembler& as, P program) {
             as(Op::Push, 1);
             const int32_t end = as.jump(Op::Jmpz);
             as(Op::Halt);
             // Address 5 equals the code size, so the target lies one past the end.
             program.patch(end, 5);
         },
         "Invalid byte code at 2: jump target is no instruction"},
        {"NegativeCount", [](Assembler& as, P) { as(Op::Push, 5)(Op::LoadN, -2)(Op::Halt); },
         "Invalid byte code at 2: negative count"},
        {"RunsOffTheEnd", [](Assembler& as, P) { as(Op::Push, 1)(Op::Halt)(Op::Push, 2); },
         "Invalid byte code at 3: runs off the end of the code"},
        {"CountPatchedAboveTheBound",
         [](Assembler& as, P program) {
             as(Op::Push, Machine::r)(Op::LoadN, 2)(Op::Halt);
             // Patching the count to 5000 does not raise the depth bound, so the bound falls below
             // what `loadN` pushes. The fault is reported at address 0.
             program.patch(3, 5000);
         },
         "Invalid byte code at 0: depth bound below the pushes of the code"},
    };
}

class VerifyCode : public ::testing::TestWithParam<VerifyCase>
{};

TEST_P(VerifyCode, NamesTheFirstFault)
{
    Machine m;
    // With the optimiser off, the code stays at the addresses that the cases patch.
    m.program->setOptimising(false);
    Assembler as(*m.program);
    GetParam().code(as, *m.program);
    EXPECT_EQ(bugText([&m] { m.program->verify(); }), GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(Program, VerifyCode, ::testing::ValuesIn(verifyCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

// ---- Faults of code that verify refuses stay Bugs at run time, never wild accesses.

TEST(RunOfBadCode, ReportsABugInsteadOfTouchingMemory)
{
    struct Row
    {
        const char* name;
        std::function<void(Assembler&)> code;
        const char* bug;
    };
    const std::vector<Row> rows = {
        {"load of a missing variable", [](Assembler& as) { as(Op::Push, 1000)(Op::Load)(Op::Halt); },
         "Variable index out of range"},
        {"return without a call", [](Assembler& as) { as(Op::Return); }, "Return without a call"},
        {"call of a variable that is no entry", [](Assembler& as) { as(Op::Push, Machine::b)(Op::Call); },
         "Call of an entry outside the code"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Machine m;
        m.program->setOptimising(false);
        // Each row runs code without `verify`, and each fault must surface as a `Bug` with the
        // row's text.
        m.state.integers[1] = 1000;  // b holds an index far outside the code
        Assembler as(*m.program);
        row.code(as);
        EXPECT_EQ(bugText([&m] { m.run(0); }), row.bug);
    }
    Machine m;
    // A fresh machine has no code, so running at 0 already lies outside it.
    EXPECT_EQ(bugText([&m] { m.run(0); }), "Run outside the code");
}

// ---- The environment switch (also run by CTest with QUORVA_DISABLE_OPTIMISER defined).

TEST(OptimiserSwitch, FollowsTheEnvironmentAtStartUp)
{
    const bool disabled = std::getenv("QUORVA_DISABLE_OPTIMISER") != nullptr;
    Machine m;
    EXPECT_EQ(m.program->isOptimising(), !disabled);
    Assembler as(*m.program);
    as(Op::Push, Machine::b)(Op::LoadN, 1)(Op::Halt);
    // With the optimiser on, `push 4, loadN 1`, a single read of `b`, becomes `lid 4`.
    EXPECT_EQ(fixtures::disassemble(*m.program), disabled ? "push 4, loadN 1, halt" : "lid 4, halt");
}
