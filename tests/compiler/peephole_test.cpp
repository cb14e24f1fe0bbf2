// The peephole optimiser: one row per rewrite rule, the cascades, and the window's limits.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/program.h"
#include "machine_fixtures.h"

using fixtures::Assembler;
using fixtures::Machine;
using Op = Opcode;

namespace {

/// Instructions emitted one at a time with the optimiser on, and the code they must leave.
struct RewriteCase
{
    // Test name the row is reported under; it also names the instantiated test, so it must stay
    // unique and made of letters and digits only.
    std::string name;
    // Emits the instructions through the Assembler; only the placeholder and truncate rows use the
    // Program directly.
    std::function<void(Assembler&, Program&)> code;
    // Disassembly of the whole program after emission: instructions joined by ", ", operands after
    // the opcode.
    std::string expected;
};

// Found by gtest through argument lookup, so a failing row prints as its name rather than as raw
// bytes.
void PrintTo(const RewriteCase& row, std::ostream* out) { *out << row.name; }

// Machine's layout: a = 3 and b = 4 are state variables, seven = 2 a constant, x = 1 a clock,
// r = 5 and s = 7 records of two, arr = 9 an array of three.
std::vector<RewriteCase> rewriteCases()
{
    using P = Program&;
    // Each row's expected text is worked from its operands: multiplying 65536 by 65537 gives 2^32
    // + 65536, which wraps to 65536 in 32 bits. In the array rows, base 9 and index 2 with width 4
    // fold to 9 + 2*4 = 17. In the constraint rows, a strict bound of 3 becomes 6 and a weak bound
    // of -3 becomes -5.
    return {
        {"R1ConstantStrictConstraint",
         [](Assembler& as, P) { as(Op::Push, 1)(Op::Push, 0)(Op::Push, 3)(Op::Cexpr, 1); }, "cexpri 1 0 6"},
        {"R1ConstantWeakConstraint",
         [](Assembler& as, P) { as(Op::Push, 0)(Op::Push, 1)(Op::Push, -3)(Op::Cexpr, 0); }, "cexpri 0 1 -5"},
        {"R2FoldPlus", [](Assembler& as, P) { as(Op::Push, 2)(Op::Push, 3)(Op::Plus); }, "push 5"},
        {"R2FoldMultWraps", [](Assembler& as, P) { as(Op::Push, 65536)(Op::Push, 65537)(Op::Mult); },
         "push 65536"},
        {"R2FoldBand", [](Assembler& as, P) { as(Op::Push, 12)(Op::Push, 10)(Op::Band); }, "push 8"},
        {"R2FoldBor", [](Assembler& as, P) { as(Op::Push, 12)(Op::Push, 10)(Op::Bor); }, "push 14"},
        {"R2FoldBxor", [](Assembler& as, P) { as(Op::Push, 12)(Op::Push, 10)(Op::Bxor); }, "push 6"},
        {"R2FoldAnd", [](Assembler& as, P) { as(Op::Push, 2)(Op::Push, 3)(Op::And); }, "push 1"},
        {"R2FoldLtKeepsOperandOrder", [](Assembler& as, P) { as(Op::Push, 3)(Op::Push, 2)(Op::Lt); },
         "push 0"},
        {"R2FoldLe", [](Assembler& as, P) { as(Op::Push, 2)(Op::Push, 2)(Op::Le); }, "push 1"},
        {"R2FoldEq", [](Assembler& as, P) { as(Op::Push, 2)(Op::Push, 3)(Op::Eq); }, "push 0"},
        {"R2FoldMin", [](Assembler& as, P) { as(Op::Push, -2)(Op::Push, 3)(Op::Min); }, "push -2"},
        {"R2FoldMax", [](Assembler& as, P) { as(Op::Push, -2)(Op::Push, 3)(Op::Max); }, "push 3"},
        {"R2LeavesDivisionToTheRun", [](Assembler& as, P) { as(Op::Push, 6)(Op::Push, 0)(Op::Div); },
         "push 6, push 0, div"},
        {"R2LeavesModAndShiftsToTheRun",
         [](Assembler& as, P) {
             // Every operand here is constant, yet all seven instructions are expected unchanged:
             // mod and both shifts are never folded.
             as(Op::Push, 7)(Op::Push, 2)(Op::Mod)(Op::Push, 1)(Op::Blsh)(Op::Push, 1)(Op::Brsh);
         },
         "push 7, push 2, mod, push 1, blsh, push 1, brsh"},
        {"R3SwapOfPushAndLid", [](Assembler& as, P) { as(Op::Push, 1)(Op::Lid, Machine::b)(Op::Swap); },
         "lid 4, push 1"},
        {"R3SwapThenFold", [](Assembler& as, P) { as(Op::Push, 1)(Op::Push, 2)(Op::Swap)(Op::Lt); },
         "push 0"},
        {"R4DoubleNotAfterLt",
         [](Assembler& as, P) { as(Op::Lid, Machine::a)(Op::Lid, Machine::b)(Op::Lt)(Op::Not)(Op::Not); },
         "lid 3, lid 4, lt"},
        {"R4TripleNotBecomesOne",
         [](Assembler& as, P) { as(Op::Lid, Machine::a)(Op::Not)(Op::Not)(Op::Not); }, "lid 3, not"},
        {"R4KeepsDoubleNotOfAVariable",
         [](Assembler& as, P) { as(Op::Push, Machine::a)(Op::Load)(Op::Not)(Op::Not); }, "lid 3, not, not"},
        {"R5StoreOfAConstant", [](Assembler& as, P) { as(Op::Push, Machine::a)(Op::Push, 9)(Op::Store); },
         "storeI 3 9"},
        {"R6LoadOfAConstantIndex", [](Assembler& as, P) { as(Op::Push, Machine::a)(Op::Load); }, "lid 3"},
        {"R7NotOfZero", [](Assembler& as, P) { as(Op::Push, 0)(Op::Not); }, "push 1"},
        {"R7NotOfFive", [](Assembler& as, P) { as(Op::Push, 5)(Op::Not); }, "push 0"},
        {"R7UminusOfFour", [](Assembler& as, P) { as(Op::Push, 4)(Op::Uminus); }, "push -4"},
        {"R8PlusZero", [](Assembler& as, P) { as(Op::Lid, Machine::a)(Op::Push, 0)(Op::Plus); }, "lid 3"},
        {"R9TimesOne", [](Assembler& as, P) { as(Op::Lid, Machine::a)(Op::Push, 1)(Op::Mult); }, "lid 3"},
        {"R10LoadThenStore",
         [](Assembler& as, P) { as(Op::Push, Machine::a)(Op::Lid, Machine::b)(Op::Load)(Op::Store); },
         "push 3, lid 4, assignN 1"},
        {"R11ConstantIndexWithVariableBase",
         [](Assembler& as, P) { as(Op::Lid, Machine::b)(Op::Push, 2)(Op::Array, 3, 4); },
         "lid 4, push 8, plus"},
        {"R11ConstantIndexAndBaseFold",
         [](Assembler& as, P) { as(Op::Push, Machine::arr)(Op::Push, 2)(Op::Array, 3, 4); }, "push 17"},
        {"R11IndexZeroLeavesTheBase",
         [](Assembler& as, P) { as(Op::Lid, Machine::b)(Op::Push, 0)(Op::Array, 3, 1); }, "lid 4"},
        {"R11IndexPastTheEndStays",
         [](Assembler& as, P) { as(Op::Push, Machine::arr)(Op::Push, 3)(Op::Array, 3, 1); },
         "push 9, push 3, array 3 1"},
        {"R11NegativeIndexStays",
         [](Assembler& as, P) { as(Op::Push, Machine::arr)(Op::Push, -1)(Op::Array, 3, 1); },
         "push 9, push -1, array 3 1"},
        {"R12CopyOfAConstant", [](Assembler& as, P) { as(Op::Push, 5)(Op::Copy); }, "push 5, push 5"},
        {"R13CompoundCopy",
         [](Assembler& as, P) { as(Op::Push, Machine::s)(Op::Lid, Machine::b)(Op::LoadN, 2)(Op::StoreN, 2); },
         "push 7, lid 4, assignN 2"},
        {"R13NeedsEqualCounts",
         [](Assembler& as, P) { as(Op::Push, Machine::s)(Op::Lid, Machine::b)(Op::LoadN, 2)(Op::StoreN, 3); },
         "push 7, lid 4, loadN 2, storeN 3"},
        {"R14ReadOfAConstant", [](Assembler& as, P) { as(Op::Lid, Machine::seven); }, "push 7"},
        {"R14ReadOfAClockIsItsNumber", [](Assembler& as, P) { as(Op::Lid, Machine::x); }, "push 1"},
        {"R14KeepsAStateVariable", [](Assembler& as, P) { as(Op::Lid, Machine::a); }, "lid 3"},
        {"R15SingleLoadOfAVariable", [](Assembler& as, P) { as(Op::Lid, Machine::b)(Op::LoadN, 1); },
         "lid 4, load"},
        {"R16SingleStoreOfAVariable",
         [](Assembler& as, P) { as(Op::Push, Machine::a)(Op::Lid, Machine::b)(Op::StoreN, 1); },
         "push 3, lid 4, store"},
        {"CascadeReadOfAVariable", [](Assembler& as, P) { as(Op::Push, Machine::b)(Op::LoadN, 1); }, "lid 4"},
        {"CascadeReadOfAConstant", [](Assembler& as, P) { as(Op::Push, Machine::seven)(Op::LoadN, 1); },
         "push 7"},
        {"CascadeStoreOfAConstant",
         [](Assembler& as, P) { as(Op::Push, Machine::a)(Op::Push, 4)(Op::StoreN, 1); }, "storeI 3 4"},
        {"CascadeClockGuard",
         [](Assembler& as, P) {
             // The clock read folds to push 1 and then serves as the first constraint operand, so
             // the result matches the plain R1 row.
             as(Op::Push, Machine::x)(Op::LoadN, 1)(Op::Push, 0)(Op::Push, 3)(Op::Cexpr, 1);
         },
         "cexpri 1 0 6"},
        {"CascadeArrayElementRead",
         [](Assembler& as, P) {
             // Adding zero drops away first, leaving constant base 9 and index 2 with width 1,
             // which gives 11. The single load of that address then becomes lid 11.
             as(Op::Push, Machine::arr)(Op::Push, 2)(Op::Push, 0)(Op::Plus)(Op::Array, 3, 1)(Op::LoadN, 1);
         },
         "lid 11"},
        {"LabelStopsAFold",
         [](Assembler& as, P) {
             // The label splits the window: push 1 sits before it and cannot join push 2 and plus.
             as(Op::Push, 1);
             as.label();
             as(Op::Push, 2)(Op::Plus);
         },
         "push 1, push 2, plus"},
        {"HaltClosesTheWindow", [](Assembler& as, P) { as(Op::Push, 1)(Op::Halt)(Op::Push, 2)(Op::Plus); },
         "push 1, halt, push 2, plus"},
        {"PlaceholdersAreOutsideTheWindow",
         [](Assembler& as, P program) {
             as(Op::Push, 1);
             // The emitted placeholder shows up as nop and sits between the two pushes, so push 1
             // is not folded with push 2.
             program.emitPlaceholders(0, -1, 1);
             as(Op::Push, 2)(Op::Plus);
         },
         "push 1, nop, push 2, plus"},
        {"TruncateDropsWindowEntries",
         [](Assembler& as, P program) {
             // A push takes two words, so after these two pushes the program holds four words.
             as(Op::Push, 1)(Op::Push, 2);
             // Cutting back to two words keeps only push 1. Its window entry must survive, because
             // push 3 and plus then fold with it into push 4.
             program.truncate(2);
             as(Op::Push, 3)(Op::Plus);
         },
         "push 4"},
    };
}

class PeepholeRule : public ::testing::TestWithParam<RewriteCase>
{};

TEST_P(PeepholeRule, RewritesTheNewestInstructions)
{
    // A fresh Machine per row, so every program starts empty, with the optimiser on and the
    // variable layout listed above rewriteCases.
    Machine m;
    Assembler as(*m.program);
    GetParam().code(as, *m.program);
    EXPECT_EQ(fixtures::disassemble(*m.program), GetParam().expected);
}

// Row names become the test names.
INSTANTIATE_TEST_SUITE_P(Optimiser, PeepholeRule, ::testing::ValuesIn(rewriteCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

// Instructions built by a rewrite carry the source range of an instruction they replaced, so
// errors still point at the right source.
TEST(Peephole, RewritesKeepTheRangesOfTheInstructionsTheyReplace)
{
    Machine m;
    Assembler as(*m.program);
    // These four instructions fold into the four-word cexpri at words 0 to 3.
    as(Op::Push, 1)(Op::Push, 0)(Op::Push, 3)(Op::Cexpr, 1);  // instructions 0 to 3
    // lid 4 takes words 4 and 5, push 8 takes words 6 and 7, and plus takes word 8.
    as(Op::Lid, Machine::b)(Op::Push, 2)(Op::Array, 3, 4);    // instructions 4 to 6
    ASSERT_EQ(fixtures::disassemble(*m.program), "cexpri 1 0 6, lid 4, push 8, plus");
    // Each word of the folded constraint maps to the range of the first emitted push.
    for (int32_t word = 0; word < 4; ++word) EXPECT_EQ(m.program->positionAt(word), Assembler::rangeOf(0));
    EXPECT_EQ(m.program->positionAt(4), Assembler::rangeOf(4));
    // Both push 8 and plus take the range of emitted instruction 5, the push 2 of the index.
    EXPECT_EQ(m.program->positionAt(6), Assembler::rangeOf(5));
    EXPECT_EQ(m.program->positionAt(8), Assembler::rangeOf(5));
}

// With optimising off, emission leaves code untouched until optimise is called explicitly.
TEST(Peephole, SwitchedOffLeavesCodeAsEmitted)
{
    Machine m;
    // Must be switched off before the Assembler emits anything, because rewrites happen as each
    // instruction is added.
    m.program->setOptimising(false);
    Assembler as(*m.program);
    as(Op::Push, Machine::b)(Op::LoadN, 1)(Op::Push, 2)(Op::Push, 3)(Op::Plus);
    // push 4 then loadN 1 stays as written here, whereas with optimising on it becomes lid 4.
    EXPECT_EQ(fixtures::disassemble(*m.program), "push 4, loadN 1, push 2, push 3, plus");
    m.program->optimise();
    // The explicit pass folds the constant addition to push 5 but leaves push 4, loadN 1 as it is.
    EXPECT_EQ(fixtures::disassemble(*m.program), "push 4, loadN 1, push 5");
}
