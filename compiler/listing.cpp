// The program listing of the compile dumps: one line per instruction.
#include <ostream>
#include <string>

#include "compiler/program.h"
#include "runtime/exceptions.h"

namespace {
constexpr int mnemonicColumn = 24;
constexpr int tabWidth = 8;

// Tabs from the end of the raw text to the mnemonic column. A raw text that reaches the column
// gets one tab: (23 - 40) / 8 + 1 would be -1 for a 40-character text, and no tab at all would
// glue the mnemonic to the last operand.
int tabsAfter(size_t rawLength)
{
    const int length = static_cast<int>(rawLength);
    if (length >= mnemonicColumn) return 1;
    return (mnemonicColumn - 1 - length) / tabWidth + 1;
}
}  // namespace

void Program::printInstruction(std::ostream& out, int32_t index) const
{
    const int32_t opcode = opcodeAt(index);
    const int operands = operandCount(opcode);  // Bug for a word that is no handler
    if (index + operands >= codeSize()) throw Bug("Instruction cut off by the end of the code");
    std::string raw = std::to_string(index) + ": " + std::to_string(opcode) + " ";
    std::string text = mnemonic(opcode);
    for (int k = 1; k <= operands; ++k) {
        const std::string value = std::to_string(code[static_cast<size_t>(index + k)]);
        raw += value + " ";
        text += " " + value;
    }
    out << raw << std::string(static_cast<size_t>(tabsAfter(raw.size())), '\t') << text << '\n';
}

void Program::print(std::ostream& out) const
{
    for (int32_t index = 0; index < codeSize(); index += 1 + operandCount(opcodeAt(index)))
        printInstruction(out, index);
}
