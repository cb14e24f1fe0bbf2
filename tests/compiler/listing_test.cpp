// The program listing: exact lines, the tab rule at every raw-text length, unknown words.
#include <climits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "compiler/program.h"
#include "machine_fixtures.h"
#include "runtime/exceptions.h"

using fixtures::Machine;
using Op = Opcode;

namespace {

// Prints the one instruction at index through printInstruction and returns its text, newline
// included, so a test can compare a single listing line.
std::string line(const Program& program, int32_t index)
{
    std::ostringstream out;
    program.printInstruction(out, index);
    return out.str();
}

/// A program without optimiser whose next instruction starts at index 10.
Machine atIndexTen()
{
    Machine m;
    // The optimiser is off so each Nop keeps its word and the next instruction begins at index 10,
    // which gives every row the same prefix "10: ".
    m.program->setOptimising(false);
    for (int k = 0; k < 10; ++k) m.program->emit(0, -1, Op::Nop);
    return m;
}

}  // namespace

TEST(Listing, WholeProgram)
{
    Machine m;
    m.program->setOptimising(false);
    m.program->emit(0, -1, Op::Push, 5);
    m.program->emit(0, -1, Op::Lid, 3);
    m.program->emit(0, -1, Op::Call);
    m.program->emit(0, -1, Op::Cexpri, 1, 0, INT_MIN);
    m.program->emit(0, -1, Op::Halt);
    std::ostringstream out;
    m.program->print(out);
    // Each address advances by one word plus the instruction's operands: push 0, lid 2, call 4,
    // cexpri 5 (four words), halt 9. The raw texts of 6 and 7 characters get three tabs, and
    // cexpri's 22 characters get one.
    EXPECT_EQ(out.str(), "0: 0 5 \t\t\tpush 5\n"
                         "2: 3 3 \t\t\tlid 3\n"
                         "4: 36 \t\t\tcall \n"
                         "5: 31 1 0 -2147483648 \tcexpri 1 0 -2147483648\n"
                         "9: 35 \t\t\thalt\n");
}

TEST(Listing, MnemonicStartsAtColumn24)
{
    Machine m;
    m.program->setOptimising(false);
    for (int k = 0; k < 12; ++k) m.program->emit(0, -1, Op::Nop);
    m.program->emit(0, -1, Op::Push, 5);
    // "12: 0 5 " is 8 characters, so with tab stops every 8 columns two tabs reach column 24. That
    // is one fewer than the 7-character line at index 0 needs.
    EXPECT_EQ(line(*m.program, 12), "12: 0 5 \t\tpush 5\n");

    Machine n = atIndexTen();
    n.program->emit(0, -1, Op::StoreI, 4, 7);
    EXPECT_EQ(line(*n.program, 10), "10: 21 4 7 \t\tstoreI 4 7\n");
}

TEST(Listing, TabsByRawTextLength)
{
    struct Row
    {
        int32_t first, second;
        const char* raw;
        const char* tabs;
    };
    // Around the stop at 16, a raw text of 15 characters still needs two tabs (to 16, then 24) and
    // 16 characters need one. At 24 and beyond, a single tab is still written.
    const Row rows[] = {
        {12345678, 1, "10: 21 12345678 1 ", "\t"},                    // 18 characters
        {1234567, 1234567, "10: 21 1234567 1234567 ", "\t"},          // 23
        {12345678, 1234567, "10: 21 12345678 1234567 ", "\t"},        // 24: one tab, not zero
        {INT_MIN, INT_MIN, "10: 21 -2147483648 -2147483648 ", "\t"},  // 31: one tab, not a negative count
        {1, 2, "10: 21 1 2 ", "\t\t"},                                // 11
        {1234, 1, "10: 21 1234 1 ", "\t\t"},                          // 14
        {12345, 1, "10: 21 12345 1 ", "\t\t"},                        // 15
        {123456, 1, "10: 21 123456 1 ", "\t"},                        // 16
    };
    for (const Row& row : rows) {
        Machine m = atIndexTen();
        m.program->emit(0, -1, Op::StoreI, row.first, row.second);
        EXPECT_EQ(line(*m.program, 10), std::string(row.raw) + row.tabs + "storeI " +
                                            std::to_string(row.first) + " " + std::to_string(row.second) +
                                            "\n");
    }
}

TEST(Listing, WordThatIsNoHandlerIsUnsupported)
{
    Machine m;
    const int32_t at = m.program->emitPlaceholders(0, -1, 1);
    // The reserved word is overwritten with a value that is no opcode, so printing must refuse it
    // with a Bug.
    m.program->patch(at, 123456789);
    EXPECT_THROW(
        {
            try {
                line(*m.program, at);
            } catch (const Bug& e) {
                EXPECT_STREQ(e.what(), "Unsupported operation");
                throw;
            }
        },
        Bug);
}
