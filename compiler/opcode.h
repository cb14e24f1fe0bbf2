// The opcodes of the byte-code machine and what the instruction list says about each.
#ifndef QUORVA_COMPILER_OPCODE_H
#define QUORVA_COMPILER_OPCODE_H

#include <cstdint>

/// The instructions of the byte-code machine, numbered 0 to 39 in the order of opcodes.def.
enum class Opcode : int32_t
{
#define QUORVA_OPCODE(NAME, MNEMONIC, OPERANDS, RAISE) NAME,
#include "compiler/opcodes.def"
};

/// The number of opcodes.
constexpr int32_t opcodeCount = static_cast<int32_t>(Opcode::Nop) + 1;

/// The number of operand words after the opcode word; Bug "Unsupported operation" for a number
/// outside 0 to 39 (negative numbers included).
int operandCount(int32_t opcode);

/// The listing text of the opcode (the mnemonic; "call " keeps its trailing blank). Same
/// failure as operandCount.
const char* mnemonic(int32_t opcode);

/// How much emitting the instruction raises the stack-depth bound; operand is its first
/// operand word (used by loadN). Never negative. Same failure as operandCount.
int32_t depthRaise(int32_t opcode, int32_t operand);

#endif
