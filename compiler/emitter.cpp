// The emitter: appending, labelling, reserving and patching code, and wrapping an entry into a
// runtime expression (with the process-wide cache of constants).
#include <map>
#include <utility>

#include "compiler/program.h"
#include "compiler/program_expression.h"
#include "runtime/exceptions.h"
#include "runtime/trivial_expressions.h"
#include "runtime/variable.h"

namespace {
// Shared by every compilation of the process; each Constant loses the cache's reference at exit.
std::map<int32_t, Counted<Constant>>& constantCache()
{
    // The cache is a function-local static, so it is built on first use and kept for the whole
    // process. It is keyed by the constant's value.
    static std::map<int32_t, Counted<Constant>> cache;
    return cache;
}
}  // namespace

// The opcode's label is appended, followed by only as many of a, b and c as operandCount gives,
// all with the same source range. Unused operands are ignored.
void Program::emit(int32_t start, int32_t end, Opcode opcode, int32_t a, int32_t b, int32_t c)
{
    const int32_t number = static_cast<int32_t>(opcode);
    const int operands = operandCount(number);
    const std::pair<int32_t, int32_t> range{start, end};
    const int32_t words[] = {a, b, c};

    // The window holds the start of each instruction since it was last emptied. It is emptied at
    // addresses that may become jump targets, at placeholders and at Halt.
    window.push_back(codeSize());
    append(labels[static_cast<size_t>(number)], range);
    for (int k = 0; k < operands; ++k) append(words[k], range);
    raiseDepthBound(depthRaise(number, a));
    if (opcode == Opcode::Halt) window.clear();
    if (optimising) optimise();
}

// Taking the address empties the window, because loops use this address as a jump target.
int32_t Program::currentAddress()
{
    window.clear();
    return codeSize();
}

// Words labelled as Nop are reserved here, and the index of the first is returned for patch or
// patchOpcode to fill in later.
int32_t Program::emitPlaceholders(int32_t start, int32_t end, int32_t n)
{
    window.clear();
    const int32_t first = codeSize();
    for (int32_t k = 0; k < n; ++k) append(labels[static_cast<size_t>(Opcode::Nop)], {start, end});
    return first;
}

void Program::patch(int32_t index, int32_t value) { code.at(static_cast<size_t>(index)) = value; }

void Program::patchOpcode(int32_t index, Opcode opcode)
{
    const int32_t number = static_cast<int32_t>(opcode);
    code.at(static_cast<size_t>(index)) = labels[static_cast<size_t>(number)];
    // A placeholder turned into a push must be covered by the bound like an emitted one.
    raiseDepthBound(depthRaise(number, 0));
}

// Truncating at codeSize() changes nothing. Window entries at or past index are dropped, so the
// window names only surviving instructions.
void Program::truncate(int32_t index)
{
    if (index < 0 || index > codeSize()) throw Bug("Truncation outside the code");
    code.resize(static_cast<size_t>(index));
    positions.resize(static_cast<size_t>(index));
    while (!window.empty() && window.back() >= index) window.pop_back();
}

// Push v followed by Halt yields the shared Constant for v, and Lid i followed by Halt yields
// variable i itself. Both opcodes take one operand, so Halt is two words on from entry. Any other
// code is wrapped as a ProgramExpression.
Counted<Expression> Program::makeExpression(int32_t entry, std::set<int> reads, std::set<int> changes)
{
    const int32_t first = opcodeAt(entry);
    const bool thenHalt = first >= 0 && opcodeAt(entry + 2) == static_cast<int32_t>(Opcode::Halt);
    if (thenHalt && first == static_cast<int32_t>(Opcode::Push)) {
        // operator[] inserts an empty entry the first time a value is seen, which is then filled.
        Counted<Constant>& shared = constantCache()[code[static_cast<size_t>(entry) + 1]];
        if (!shared) shared = new Constant(code[static_cast<size_t>(entry) + 1]);
        return shared;
    }
    if (thenHalt && first == static_cast<int32_t>(Opcode::Lid)) {
        const int32_t index = code[static_cast<size_t>(entry) + 1];
        if (static_cast<size_t>(index) >= system->getVariables().size())
            throw Bug("Variable index out of range");
        return system->getVariable(static_cast<size_t>(index));
    }
    return new ProgramExpression(this, entry, std::move(reads), std::move(changes));
}
