// The dispatch loop of the byte-code machine: one handler per opcode, direct-threaded through
// the handler offsets that the opcode words hold.
#include <cstdint>
#include <string>
#include <utility>

#include "compiler/arithmetic.h"
#include "compiler/no_state.h"
#include "compiler/program.h"
#include "runtime/clock_expression.h"
#include "runtime/exceptions.h"
#include "runtime/public_state.h"
#include "runtime/variable.h"

namespace {
// Fixed messages passed to fail together with the failing instruction's address.
constexpr const char* divisionByZero = "Division by zero";
constexpr const char* divisionOverflow = "Integer overflow: -2147483648 divided by -1";
constexpr const char* leftShiftNegative = "Left shift count is negative";
constexpr const char* rightShiftNegative = "Right shift count is negative";
constexpr const char* assignmentOutOfRange = "Assignment is out of range";
constexpr const char* indexOutOfRange = "Index out of range";
constexpr const char* assertionFailure = "Assertion failure";
// Reported when code that reads or writes variables runs without a state and raises NoStateAccess.
constexpr const char* needsState = "Must be computable at compile time";
// Raised by Cexpr when isClockConstant rejects the bound.
constexpr const char* clockBoundOutOfRange = "Clock bound out of range";
// Built on first use only: the messages name the budget. Kept out of line, off the handlers'
// paths.
std::string stepsSpentIn(const char* what)
{
    return std::string(what) + " does not end: more than " + std::to_string(Program::stepBudget) +
           " steps in one evaluation";
}
// The message is a function-local static, so the returned pointer stays valid after the call.
__attribute__((noinline, cold)) const char* stepBudgetSpent()
{
    static const std::string message = stepsSpentIn("Evaluation");
    return message.c_str();
}
// Chosen when the jump that exhausts the budget goes backward.
__attribute__((noinline, cold)) const char* stepBudgetSpentInALoop()
{
    static const std::string message = stepsSpentIn("Loop");
    return message.c_str();
}

/// The variable of one table index: the record that holds it, asked with the index.
struct TableEntry
{
    Variable& record;
    uint32_t at;

    int32_t getValue(PublicState* state) const { return record.valueAt(state, at); }
    bool setValue(PublicState* state, int32_t value) const { return record.setValueAt(state, at, value); }
    bool addValue(PublicState* state, int32_t delta) const { return record.addValueAt(state, at, delta); }
};

using namespace arithmetic;
}  // namespace

// Labels as values (GCC and Clang): each opcode word holds the distance of its handler's label
// from the push handler's label, a 32-bit word even under position-independent code.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif

// Never inlined or copied: the label offsets are only meaningful within this one body.
#if defined(__clang__)
#define QUORVA_ONE_BODY __attribute__((noinline))
#else
#define QUORVA_ONE_BODY __attribute__((noinline, noclone))
#endif
// A negative entry is a setup call that hands the label offsets to installLabels. Any other entry
// runs until Halt, which stores the result at slots[sp] and returns sp.
QUORVA_ONE_BODY int32_t Program::run(PublicState* state, int32_t entry)
{
    // Built once on the first call, in the order of opcodes.def. Each entry is a label's distance
    // from handlePush, so Push itself has offset 0.
    static const int32_t handlers[] = {
#define QUORVA_OPCODE(NAME, MNEMONIC, OPERANDS, RAISE)                                                       \
    static_cast<int32_t>(static_cast<char*>(&&handle##NAME) - static_cast<char*>(&&handlePush)),
#include "compiler/opcodes.def"
    };
    if (entry < 0) {
        installLabels(handlers);
        return 0;
    }
    // The entry must lie within the code.
    if (entry >= codeSize()) throw Bug("Run outside the code");

    NoState noState;
    // A null state runs against a NoState object. Variable accesses through it end in the
    // NoStateAccess catch below.
    PublicState* const target = state != nullptr ? state : &noState;
    char* const handlerBase = static_cast<char*>(&&handlePush);
    const int32_t* const base = code.data();
    int32_t* const slots = stack.get();
    // The table and its size are read once per run.
    Variable* const* const table = system->getVariables().data();
    const uint32_t tableSize = static_cast<uint32_t>(system->getVariables().size());
    // Compiled code only forms valid indices; a wrong one is a fault of the compiler.
    auto variable = [table, tableSize](int32_t index) -> TableEntry {
        // The index is compared as an unsigned word, so a negative index fails the same check.
        if (word(index) >= tableSize) throw Bug("Variable index out of range");
        return TableEntry{*table[index], word(index)};
    };

    // Only the values below the top live in slots. Every push first spills the old accumulator
    // into slots[sp].
    int32_t acc = 0;  // the top of the stack
    int32_t sp = 0;   // the next free slot
    int32_t fp = 0;   // the slot of the innermost frame
    const int32_t* pc = base + entry;
    // Steps are charged at control transfers: the code from segment up to the transfer ran
    // straight, one instruction after the other. Every loop round closes with a backward jump,
    // so an endless loop spends the budget there.
    int64_t stepsLeft = stepBudget;
    const int32_t* segment = pc;

// The opcode word is the handler's offset from handlePush, and adding it to handlerBase gives the
// label to jump to.
#define QUORVA_DISPATCH() goto* static_cast<void*>(handlerBase + *pc)
#define QUORVA_NEXT(words)                                                                                   \
    do {                                                                                                     \
        pc += (words);                                                                                       \
        QUORVA_DISPATCH();                                                                                   \
    } while (false)
#define QUORVA_FAIL(message) fail((message), static_cast<int32_t>(pc - base))
// Charges the straight code that ended just before end.
#define QUORVA_CHARGE(end)                                                                                   \
    do {                                                                                                     \
        stepsLeft -= (end) - segment;                                                                        \
        if (stepsLeft < 0) QUORVA_FAIL(stepBudgetSpent());                                                   \
    } while (false)
// Charges the n variables that one instruction reads or writes.
#define QUORVA_CHARGE_VARIABLES(n)                                                                           \
    do {                                                                                                     \
        stepsLeft -= (n);                                                                                    \
        if (stepsLeft < 0) QUORVA_FAIL(stepBudgetSpent());                                                   \
    } while (false)
// b is the right operand from the accumulator and a is the left one, popped from slots, so Lt
// computes a < b.
#define QUORVA_BINARY(expression)                                                                            \
    do {                                                                                                     \
        const int32_t b = acc;                                                                               \
        const int32_t a = slots[--sp];                                                                       \
        acc = (expression);                                                                                  \
        QUORVA_NEXT(1);                                                                                      \
    } while (false)
// A taken jump (operand t): a backward one closes a loop round.
#define QUORVA_JUMP()                                                                                        \
    do {                                                                                                     \
        const int32_t* const next = base + pc[1];                                                            \
        stepsLeft -= pc + 2 - segment;                                                                       \
        if (stepsLeft < 0) QUORVA_FAIL(next <= pc ? stepBudgetSpentInALoop() : stepBudgetSpent());           \
        segment = pc = next;                                                                                 \
        QUORVA_DISPATCH();                                                                                   \
    } while (false)

    try {
        QUORVA_DISPATCH();

    handlePush:
        slots[sp++] = acc;
        // The immediate operand becomes the new top of the stack.
        acc = pc[1];
        QUORVA_NEXT(2);
    handleLoad:
        // The accumulator holds a variable index and is replaced by that variable's value.
        acc = variable(acc).getValue(target);
        QUORVA_NEXT(1);
    handleLoadN : {
        const int32_t first = acc;
        const int32_t n = pc[1];
        QUORVA_CHARGE_VARIABLES(n);
        // With n = 0, the index is dropped and the value below it becomes the top.
        if (n == 0) {
            acc = slots[--sp];
        } else {
            // The first word ends deepest and the last in the accumulator. For n = 3 at index 10,
            // the stack gets v10 and v11, with v12 on top.
            acc = variable(first).getValue(target);
            for (int32_t k = 1; k < n; ++k) {
                slots[sp++] = acc;
                acc = variable(wrapped(word(first) + word(k))).getValue(target);
            }
        }
        QUORVA_NEXT(2);
    }
    handleLid:
        slots[sp++] = acc;
        acc = variable(pc[1]).getValue(target);
        QUORVA_NEXT(2);
    handlePlus:
        QUORVA_BINARY(plus(a, b));
    handleMult:
        QUORVA_BINARY(mult(a, b));
    handleDiv:
        // The check runs before QUORVA_BINARY pops: the divisor is in the accumulator and the
        // dividend is in slots[sp - 1].
        if (divisionFails(slots[sp - 1], acc)) QUORVA_FAIL(acc == 0 ? divisionByZero : divisionOverflow);
        QUORVA_BINARY(a / b);
    handleMod:
        if (divisionFails(slots[sp - 1], acc)) QUORVA_FAIL(acc == 0 ? divisionByZero : divisionOverflow);
        QUORVA_BINARY(a % b);
    handleBand:
        QUORVA_BINARY(a & b);
    handleBor:
        QUORVA_BINARY(a | b);
    handleBxor:
        QUORVA_BINARY(a ^ b);
    handleBlsh:
        // Only the shift count, which is in the accumulator, is checked for being negative.
        if (acc < 0) QUORVA_FAIL(leftShiftNegative);
        QUORVA_BINARY(shiftLeft(a, b));
    handleBrsh:
        if (acc < 0) QUORVA_FAIL(rightShiftNegative);
        QUORVA_BINARY(shiftRight(a, b));
    handleAnd:
        QUORVA_BINARY(fold(Opcode::And, a, b));
    handleLt:
        QUORVA_BINARY(fold(Opcode::Lt, a, b));
    handleLe:
        QUORVA_BINARY(fold(Opcode::Le, a, b));
    handleEq:
        QUORVA_BINARY(fold(Opcode::Eq, a, b));
    handleMin:
        QUORVA_BINARY(fold(Opcode::Min, a, b));
    handleMax:
        QUORVA_BINARY(fold(Opcode::Max, a, b));
    handleStore : {
        const int32_t index = slots[sp - 1];
        // The index lies below the value. Once the value is stored, the index is left on top so an
        // assignment can act as a reference.
        if (!variable(index).setValue(target, acc)) QUORVA_FAIL(assignmentOutOfRange);
        --sp;
        acc = index;
        QUORVA_NEXT(1);
    }
    handleStoreN : {
        const int32_t n = pc[1];
        QUORVA_CHARGE_VARIABLES(n);
        slots[sp] = acc;  // every value in the array: values k = 0 .. n-1 are slots sp-n+1+k
        // The index lies below all n values. For n = 2, slots[sp - 2] is the index, v0 is at sp -
        // 1, and v1 has just been put at sp.
        const int32_t first = slots[sp - n];
        for (int32_t k = 0; k < n; ++k)
            if (!variable(wrapped(word(first) + word(k))).setValue(target, slots[sp - n + 1 + k]))
                QUORVA_FAIL(assignmentOutOfRange);
        // Dropping n slots consumes the values and the index slot, and the index is then moved
        // into the accumulator.
        sp -= n;
        acc = first;
        QUORVA_NEXT(2);
    }
    handleStoreI:
        slots[sp++] = acc;
        acc = pc[1];
        // Both the variable index and the value are immediate, and the index is left on top.
        if (!variable(pc[1]).setValue(target, pc[2])) QUORVA_FAIL(assignmentOutOfRange);
        QUORVA_NEXT(3);
    handleAssignN : {
        const int32_t source = acc;
        const int32_t destination = slots[sp - 1];
        // The whole copy is charged up front. The source index is in the accumulator and the
        // destination index lies below it.
        QUORVA_CHARGE_VARIABLES(pc[1]);
        for (int32_t k = 0; k < pc[1]; ++k) {
            const int32_t value = variable(wrapped(word(source) + word(k))).getValue(target);
            if (!variable(wrapped(word(destination) + word(k))).setValue(target, value))
                QUORVA_FAIL(assignmentOutOfRange);
        }
        --sp;
        acc = destination;
        QUORVA_NEXT(2);
    }
    handleIncrement : {
        const int32_t index = slots[sp - 1];
        // Adds the accumulator to the variable whose index lies below, then leaves that index on
        // top.
        if (!variable(index).addValue(target, acc)) QUORVA_FAIL(assignmentOutOfRange);
        --sp;
        acc = index;
        QUORVA_NEXT(1);
    }
    handleCompareN : {
        const int32_t b = acc;
        const int32_t a = slots[--sp];
        QUORVA_CHARGE_VARIABLES(pc[1]);
        acc = 1;
        // The result starts at 1 and becomes 0 at the first differing word, where the loop stops
        // early.
        for (int32_t k = 0; k < pc[1]; ++k) {
            if (variable(wrapped(word(a) + word(k))).getValue(target) !=
                variable(wrapped(word(b) + word(k))).getValue(target)) {
                acc = 0;
                break;
            }
        }
        QUORVA_NEXT(2);
    }
    handleUminus:
        acc = negate(acc);
        QUORVA_NEXT(1);
    handleNot:
        // Maps 0 to 1 and any other value to 0.
        acc = acc == 0;
        QUORVA_NEXT(1);
    handleCopy:
        slots[sp++] = acc;
        QUORVA_NEXT(1);
    handlePop:
        acc = slots[--sp];
        QUORVA_NEXT(1);
    handleSwap:
        std::swap(acc, slots[sp - 1]);
        QUORVA_NEXT(1);
    handleCexpr : {
        const int32_t bound = acc;
        const int32_t j = slots[sp - 1];
        const int32_t i = slots[sp - 2];
        // Beyond the limit the raw bound wraps: x <= 1073741825 became a negative raw bound
        // and silently disabled its edge.
        if (!isClockConstant(bound)) QUORVA_FAIL(clockBoundOutOfRange);
        const raw_t raw = wrapped((word(bound) << 1) | (pc[1] == 0 ? 1u : 0u));
        acc = target->satisfies(i, j, raw);
        // The two clock operands below the bound are consumed, and the test's result stays on top.
        sp -= 2;
        QUORVA_NEXT(2);
    }
    handleCexpri : {
        // The clocks and the raw bound are all immediate, and the raw bound is passed unchanged.
        const int32_t result = target->satisfies(pc[1], pc[2], pc[3]);
        slots[sp++] = acc;
        acc = result;
        QUORVA_NEXT(4);
    }
    handleArray : {
        const int32_t element = acc;
        // element is already zero-based, and pc[1] is the element count.
        if (element < 0 || element >= pc[1]) QUORVA_FAIL(indexOutOfRange);
        // The base index is popped, and the element's first variable index is base + element *
        // element size.
        acc = plus(slots[--sp], mult(element, pc[2]));
        QUORVA_NEXT(3);
    }
    handleJmp:
        QUORVA_JUMP();
    handleJmpz : {
        const int32_t condition = acc;
        // The condition is popped, and the value below it becomes the top again whether or not the
        // jump is taken.
        acc = slots[--sp];
        if (condition == 0) QUORVA_JUMP();
        QUORVA_NEXT(2);
    }
    handleHalt:
        slots[sp] = acc;
        return sp;
    handleCall : {
        const int32_t entryPoint = variable(acc).getValue(target);
        if (word(entryPoint) >= word(codeSize())) throw Bug("Call of an entry outside the code");
        // The caller's straight code up to and including Call is charged before control moves.
        QUORVA_CHARGE(pc + 1);
        // The return address is pushed, and the old frame pointer is kept in the accumulator. It
        // sits at slots[fp] once the callee pushes anything, and if the callee pushes nothing,
        // Return writes it there itself.
        slots[sp++] = static_cast<int32_t>(pc - base) + 1;
        acc = fp;
        fp = sp;
        segment = pc = base + entryPoint;
        QUORVA_DISPATCH();
    }
    handleReturn : {
        // A frame always has the return address and the value below it underneath, so fp must be
        // at least 2.
        if (fp < 2) throw Bug("Return without a call");
        slots[sp] = acc;
        const int32_t back = slots[fp - 1];
        const int32_t savedFrame = slots[fp];
        // The value that lay under the return address becomes the top. The callee's stack and the
        // function index that Call consumed are dropped.
        acc = slots[fp - 2];
        sp = fp - 2;
        fp = savedFrame;
        // Charged unchecked: the callee's code since its last check is straight, and the
        // caller's next transfer checks.
        stepsLeft -= pc + 1 - segment;
        segment = pc = base + back;
        QUORVA_DISPATCH();
    }
    handleAssert : {
        const int32_t condition = acc;
        // The condition is dropped, and the value below it becomes the top.
        if (condition == 0) QUORVA_FAIL(assertionFailure);
        acc = slots[--sp];
        QUORVA_NEXT(1);
    }
    handleNop:
        QUORVA_NEXT(1);
    } catch (const NoStateAccess&) {
        // Any variable access without a state ends here, with the position of the instruction that
        // attempted it.
        QUORVA_FAIL(needsState);
    }

#undef QUORVA_JUMP
#undef QUORVA_BINARY
#undef QUORVA_CHARGE_VARIABLES
#undef QUORVA_CHARGE
#undef QUORVA_FAIL
#undef QUORVA_NEXT
#undef QUORVA_DISPATCH
}

#undef QUORVA_ONE_BODY

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
