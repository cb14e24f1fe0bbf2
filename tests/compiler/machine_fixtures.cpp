// Test doubles and builders shared by the byte-code machine tests.
#include "machine_fixtures.h"

#include "dbm/constraints.h"

namespace fixtures {

bool PointState::satisfies(int i, int j, raw_t bound)
{
    // The difference is widened to 64 bits so two extreme clock values cannot overflow. With
    // clocks {0, 5}, satisfies(1, 0, bound) compares 5 with the bound's limit: <= when weak, <
    // when strict.
    const int64_t difference = int64_t{clocks.at(static_cast<size_t>(i))} - clocks.at(static_cast<size_t>(j));
    const int64_t limit = dbm::rawToBound(bound);
    return dbm::rawIsWeak(bound) ? difference <= limit : difference < limit;
}

bool PointState::constrainN(const dbm::ClockConstraint* constraints, int n)
{
    // Every constraint must hold, and the first that fails returns false. The clocks are never
    // changed, so n of 0 or less yields true.
    for (int k = 0; k < n; ++k)
        if (!satisfies(static_cast<int>(constraints[k].i), static_cast<int>(constraints[k].j),
                       constraints[k].bound))
            return false;
    return true;
}

Machine::Machine() : system(new System())
{
    // The order of these calls fixes the variable indices that Machine's constants name.
    system->addClock("t(0)");
    system->addClock("x");
    system->addConstant(7);
    system->addStateVariable("a", -100, 100, -3);
    system->addStateVariable("b", 0, 10, 4);
    system->addStateVariable("r.f", -100, 100, 1);
    system->addStateVariable("r.g", -100, 100, 2);
    system->addStateVariable("s.f", -100, 100, 1);
    system->addStateVariable("s.g", -100, 100, 3);
    for (int k = 0; k < 3; ++k)
        system->addStateVariable("arr[" + std::to_string(k) + "]", 0, 50, 10 * (k + 1));
    system->addStaticVariable("counter", 0, 1000);
    program = new Program(system);
    // Fills integers with each state variable's initial value, in the order getStateVariables
    // gives.
    for (int index : system->getStateVariables())
        state.integers.push_back(system->getVariable(index)->getInitialValue());
    state.clocks = {0, 5};
}

int32_t Machine::value(int32_t variable)
{
    return system->getVariable(static_cast<size_t>(variable))->getValue(&state);
}

Assembler& Assembler::operator()(Opcode opcode, int32_t a, int32_t b, int32_t c)
{
    // emitted counts calls, not words, so the n-th call gets rangeOf(n). For example, the third
    // call (n = 2) carries (20, 25).
    const auto range = rangeOf(emitted++);
    program.emit(range.first, range.second, opcode, a, b, c);
    return *this;
}

int32_t Assembler::jump(Opcode opcode)
{
    // The address is read before emitting, and the operand word follows the opcode word. So at + 1
    // is the word that land later patches.
    const int32_t at = program.currentAddress();
    (*this)(opcode, 0);
    return at + 1;
}

std::string disassemble(const Program& program, int32_t from)
{
    std::string text;
    // A word whose opcodeAt is negative is shown as "?value" and skipped alone. The operand loop
    // stops at codeSize, so a cut-off instruction prints only the words present.
    for (int32_t index = from; index < program.codeSize();) {
        const int32_t opcode = program.opcodeAt(index);
        if (!text.empty()) text += ", ";
        if (opcode < 0) {
            text += "?" + std::to_string(*program.codeAt(index));
            ++index;
            continue;
        }
        std::string name = mnemonic(opcode);
        // A mnemonic can end in a space (the listing prints "call "); it is trimmed here so the
        // parts join as "push 5, halt".
        if (name.back() == ' ') name.pop_back();
        text += name;
        for (int k = 1; k <= Program::operandCount(opcode) && index + k < program.codeSize(); ++k)
            text += " " + std::to_string(*program.codeAt(index + k));
        index += 1 + Program::operandCount(opcode);
    }
    return text;
}

}  // namespace fixtures
