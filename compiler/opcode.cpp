// The per-opcode facts of the instruction list: operand counts, mnemonics, depth raises.
#include "compiler/opcode.h"

#include <algorithm>

#include "runtime/exceptions.h"

namespace {
// Both tables are filled from the same opcodes.def in the same order, so entry i of each belongs
// to the opcode numbered i.
constexpr int operandCounts[] = {
#define QUORVA_OPCODE(NAME, MNEMONIC, OPERANDS, RAISE) OPERANDS,
#include "compiler/opcodes.def"
};

constexpr const char* mnemonics[] = {
#define QUORVA_OPCODE(NAME, MNEMONIC, OPERANDS, RAISE) MNEMONIC,
#include "compiler/opcodes.def"
};

// A list entry that adds an opcode without matching the enum's count stops the build here instead
// of misindexing the operand table.
static_assert(sizeof(operandCounts) / sizeof(operandCounts[0]) == opcodeCount);

// Compared as unsigned, so that negative numbers fail too.
void requireOpcode(int32_t opcode)
{
    if (static_cast<uint32_t>(opcode) >= static_cast<uint32_t>(opcodeCount))
        throw Bug("Unsupported operation");
}
}  // namespace

int operandCount(int32_t opcode)
{
    requireOpcode(opcode);
    return operandCounts[opcode];
}

const char* mnemonic(int32_t opcode)
{
    requireOpcode(opcode);
    return mnemonics[opcode];
}

int32_t depthRaise(int32_t opcode, int32_t operand)
{
    requireOpcode(opcode);
    switch (static_cast<Opcode>(opcode)) {
// Each case returns the RAISE value from the list clamped at zero, so an entry with a negative
// RAISE yields 0.
#define QUORVA_OPCODE(NAME, MNEMONIC, OPERANDS, RAISE)                                                       \
    case Opcode::NAME:                                                                                       \
        return std::max<int32_t>(RAISE, 0);
#include "compiler/opcodes.def"
    }
    // Gives the function a return on the path after the switch; requireOpcode has already rejected
    // numbers outside the list.
    return 0;
}
