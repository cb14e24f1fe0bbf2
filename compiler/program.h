// The Program: the shared byte code of one compilation, its stack machine and its emitter.
#ifndef QUORVA_COMPILER_PROGRAM_H
#define QUORVA_COMPILER_PROGRAM_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/object.h"
#include "compiler/opcode.h"
#include "runtime/counted.h"
#include "runtime/expression.h"
#include "runtime/system.h"

class PublicState;

/// All byte code of one compilation and the direct-threaded stack machine that runs it over the
/// variable table of its System. Code is a vector of 32-bit words: an opcode word holding the
/// offset of the opcode's handler from the interpreter's base label, then 0 to 3 operand words.
/// Every word carries the source range (start, end) of the model expression it came from.
///
/// Code is appended through the emitter, which keeps the stack large enough for the code and
/// hands each instruction to a peephole optimiser that rewrites the most recent instructions
/// (those emitted since the last label). After compilation the code is read-only.
class Program : public base::Object
{
public:
    /// Empty code bound to system, a 1024-word stack, depth bound 1; installs the handler
    /// table. The optimiser is on unless QUORVA_DISABLE_OPTIMISER was defined at start-up.
    explicit Program(Counted<System> system);
    ~Program() override;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // ---- The machine (interpreter.cpp).

    /// Steps one run may take before it fails with CannotEvaluateExpression at the range of
    /// the instruction that spent the last: a step is one code word of an executed instruction,
    /// or one variable that an instruction over n variables reads or writes. Straight code is
    /// counted at the control transfer that ends it (a taken jump, a call, a return), so the
    /// count costs nothing per instruction. It ends endless loops, loop rounds over long
    /// unrolled bodies and calls of unrolled quantifiers nested in functions alike; the slowest
    /// steps spend it in about two seconds, terminating model functions stay far below it.
    static constexpr int64_t stepBudget = 500000000;

    /// Runs from code index entry until halt and returns the stack slot of the result (slots
    /// 1 to the result hold what the code left; see stackAt). state may be null for
    /// compile-time runs: then a read or write of the state fails with CannotEvaluateExpression
    /// "Must be computable at compile time". A negative entry runs nothing: it installs the
    /// handler table and returns 0. Fails only with CannotEvaluateExpression (Bug for code that
    /// verify would refuse or an entry outside the code).
    int32_t run(PublicState* state, int32_t entry);
    /// Word slot of the stack, as the last run left it (slot < stack capacity).
    int32_t stackAt(int32_t slot) const { return stack[static_cast<size_t>(slot)]; }

    // ---- Reading the code (program.cpp).

    /// operandCount of opcode.h; Bug "Unsupported operation" outside 0 to 39.
    static int operandCount(int32_t opcode) { return ::operandCount(opcode); }
    /// The opcode of the code word at index, or -1 when the word is no handler.
    int32_t opcodeAt(int32_t index) const;
    /// The address of the code word at index (index < codeSize).
    const int32_t* codeAt(int32_t index) const { return &code[static_cast<size_t>(index)]; }
    /// The number of code words.
    int32_t codeSize() const { return static_cast<int32_t>(code.size()); }
    /// The source range (start, end) of the code word at index (index < codeSize).
    std::pair<int32_t, int32_t> positionAt(int32_t index) const
    {
        return positions[static_cast<size_t>(index)];
    }
    /// The code word of the opcode's handler.
    int32_t handlerOf(Opcode opcode) const { return labels[static_cast<size_t>(opcode)]; }
    /// The program's hold on the system whose variable table the code addresses; null once
    /// released.
    const Counted<System>& getSystem() const { return systemHold; }
    /// Drops the hold on the system, which breaks the cycle system -> expressions -> program
    /// -> system, so that the last outside holder of either frees both. The code goes on
    /// addressing the system's variables: run it only while the system lives.
    void releaseSystem() { systemHold.reset(); }
    /// The upper estimate of the stack depth of any run, and the stack's size in words (at
    /// least the bound).
    int32_t getDepthBound() const { return depthBound; }
    int32_t getStackCapacity() const { return capacity; }
    /// Checks the whole code once, after compilation: every opcode word is a handler, every
    /// instruction is complete, the code does not run off its end, lid and storeI name existing
    /// variables, jumps land on instructions, counts of loadN, storeN and assignN are not
    /// negative, and the depth bound covers the code. Bug "Invalid byte code at %1%: %2%"
    /// names the first fault.
    void verify() const;

    // ---- The emitter (emitter.cpp).

    /// Appends one instruction with the source range (start, end) for every word; only the
    /// first operandCount(opcode) operands are used. Raises the depth bound (growing the
    /// stack), closes the window after halt, then optimises unless switched off. Bug
    /// "Unsupported operation" for an opcode outside 0 to 39.
    void emit(int32_t start, int32_t end, Opcode opcode, int32_t a = 0, int32_t b = 0, int32_t c = 0);
    /// Empties the window and returns the index the next instruction will get: every label,
    /// jump target and entry is taken with it.
    int32_t currentAddress();
    /// Empties the window and appends n nop instructions, outside the window, that the caller
    /// later turns into other instructions with patchOpcode and patch; the first's index.
    int32_t emitPlaceholders(int32_t start, int32_t end, int32_t n);
    /// Code word index := value (a jump target or another operand).
    void patch(int32_t index, int32_t value);
    /// Code word index := the handler of opcode; raises the depth bound as emitting it would
    /// (a loadN count patched in later is covered only by verify's check).
    void patchOpcode(int32_t index, Opcode opcode);
    /// Cuts code and positions back to index words and drops the window entries at or after it.
    void truncate(int32_t index);
    /// Sets the depth bound back to bound, the one before the code that truncate cut away was
    /// emitted (the stack keeps its size).
    void restoreDepthBound(int32_t bound) { depthBound = std::min(depthBound, bound); }
    /// One optimiser pass over the window; rewrites cascade.
    void optimise();
    /// The expression for the code at entry, which ends with halt: the shared Constant for
    /// "push k, halt", the variable itself for "lid x, halt", otherwise a new ProgramExpression
    /// with the read and changed sets, which holds this Program (so a counted reference must
    /// already hold it).
    Counted<Expression> makeExpression(int32_t entry, std::set<int> reads, std::set<int> changes);
    /// Whether emitting optimises; on unless QUORVA_DISABLE_OPTIMISER was defined at start-up.
    /// Switching it is for comparing both forms of the same code.
    bool isOptimising() const { return optimising; }
    void setOptimising(bool on) { optimising = on; }

    // ---- The listing (listing.cpp).

    /// One listing line for the instruction at index: its raw text (index, ": ", the opcode
    /// number and a blank, each operand and a blank), tabs to column 24, the mnemonic with its
    /// operands, a newline. Bug "Unsupported operation" when the word is no handler.
    void printInstruction(std::ostream& out, int32_t index) const;
    /// Every instruction from index 0.
    void print(std::ostream& out) const;

private:
    friend class Peephole;

    static constexpr int32_t initialCapacity = 1024;

    /// Copies the interpreter's handler offsets into the label table and the handler map.
    void installLabels(const int32_t* handlers);
    /// Appends one word with its range.
    void append(int32_t word, std::pair<int32_t, int32_t> range);
    /// Raises the depth bound by raise and grows the stack to twice the bound when it
    /// exceeds the capacity (never during a run).
    void raiseDepthBound(int32_t raise);
    /// Throws CannotEvaluateExpression with message at the range of the opcode word at index.
    [[noreturn]] void fail(const char* message, int32_t index) const;

    std::array<int32_t, opcodeCount> labels{};
    std::map<int32_t, int32_t> handlerMap;
    Counted<System> systemHold;
    System* system;  // the variable table the code addresses, held or not
    std::vector<int32_t> code;
    std::vector<std::pair<int32_t, int32_t>> positions;
    std::unique_ptr<int32_t[]> stack;
    int32_t capacity = initialCapacity;
    int32_t depthBound = 1;
    std::vector<int32_t> window;
    bool optimising;
};

#endif
