// The Program's construction, its handler table, reading the code and the one-pass code check.
#include "compiler/program.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <boost/format.hpp>

#include "base/start_up_switches.h"
#include "runtime/clock_expression.h"
#include "runtime/exceptions.h"

namespace {
[[noreturn]] void invalid(int32_t index, const char* what)
{
    // %1% is filled with the code index and %2% with the description.
    throw Bug(boost::format("Invalid byte code at %1%: %2%") % index % what);
}
}  // namespace

Program::Program(Counted<System> system)
    : systemHold(std::move(system)), system(systemHold.get()), stack(new int32_t[initialCapacity]()),
      optimising(!startUpSwitches().disableOptimiser)
{
    // A negative entry runs nothing and only installs the handler table, so handlerOf and opcodeAt
    // work right after construction.
    run(nullptr, -1);
}

Program::~Program() = default;

void Program::installLabels(const int32_t* handlers)
{
    // Clearing first lets the table be installed again without reporting old handlers as
    // duplicates.
    handlerMap.clear();
    for (int32_t opcode = 0; opcode < opcodeCount; ++opcode) {
        labels[static_cast<size_t>(opcode)] = handlers[opcode];
        // Instructions are recognised by their handler, so two opcodes must never share one.
        if (!handlerMap.emplace(handlers[opcode], opcode).second) throw Bug("Two opcodes share one handler");
    }
}

int32_t Program::opcodeAt(int32_t index) const
{
    // An index outside the code gives -1, the same answer as a word that is no handler.
    if (index < 0 || index >= codeSize()) return -1;
    auto found = handlerMap.find(code[static_cast<size_t>(index)]);
    return found == handlerMap.end() ? -1 : found->second;
}

void Program::append(int32_t word, std::pair<int32_t, int32_t> range)
{
    code.push_back(word);
    // Code and positions grow together, so every code index also indexes its source range.
    positions.push_back(range);
}

void Program::raiseDepthBound(int32_t raise)
{
    // Saturates instead of wrapping: a bound this large cannot be allocated anyway.
    depthBound = static_cast<int32_t>(std::min<int64_t>(int64_t{depthBound} + raise, INT32_MAX / 2));
    // The stack grows to twice the bound, freshly zeroed, and its old contents are dropped. For
    // example, a capacity of 1024 and a bound raised to 1100 give a capacity of 2200.
    if (depthBound <= capacity) return;
    capacity = 2 * depthBound;
    stack.reset(new int32_t[static_cast<size_t>(capacity)]());
}

void Program::fail(const char* message, int32_t index) const
{
    // The index must lie within the code, since positions is read without a check.
    const auto& range = positions[static_cast<size_t>(index)];
    throw CannotEvaluateExpression(message, range.first, range.second);
}

void Program::verify() const
{
    const int32_t size = codeSize();
    const size_t variableCount = system->getVariables().size();
    // A jump can point forward to code not yet reached, so the walk only records where
    // instructions start. Jump targets are checked against these marks after the walk.
    std::vector<bool> starts(static_cast<size_t>(size), false);
    std::vector<int32_t> jumps;  // code indices of jmp and jmpz
    int64_t pushes = 1;          // the bound's starting value
    int32_t last = -1;
    for (int32_t index = 0; index < size;) {
        const int32_t opcode = opcodeAt(index);
        if (opcode < 0) invalid(index, "not an instruction");
        const int operands = operandCount(opcode);
        // The last operand sits at index + operands, so reaching size means it lies past the end.
        if (index + operands >= size) invalid(index, "operands cut off");
        const int32_t first = operands > 0 ? code[static_cast<size_t>(index) + 1] : 0;
        switch (static_cast<Opcode>(opcode)) {
        case Opcode::Lid:
        case Opcode::StoreI:
            if (static_cast<uint32_t>(first) >= variableCount) invalid(index, "no such variable");
            break;
        case Opcode::Jmp:
        case Opcode::Jmpz:
            jumps.push_back(index);
            break;
        case Opcode::LoadN:
        case Opcode::StoreN:
        case Opcode::AssignN:
            if (first < 0) invalid(index, "negative count");
            break;
        case Opcode::Cexpri:
            // The bound is the third operand shifted right by one bit.
            if (!isClockConstant(code[static_cast<size_t>(index) + 3] >> 1))
                invalid(index, "clock bound out of range");
            break;
        default:
            break;
        }
        pushes += depthRaise(opcode, first);
        starts[static_cast<size_t>(index)] = true;
        last = index;
        index += 1 + operands;
    }
    // Empty code has no last instruction and passes this check.
    if (last >= 0) {
        const auto opcode = static_cast<Opcode>(opcodeAt(last));
        if (opcode != Opcode::Halt && opcode != Opcode::Jmp && opcode != Opcode::Return)
            invalid(last, "runs off the end of the code");
    }
    for (int32_t jump : jumps) {
        const int32_t target = code[static_cast<size_t>(jump) + 1];
        if (target < 0 || target >= size || !starts[static_cast<size_t>(target)])
            invalid(jump, "jump target is no instruction");
    }
    // The depth raises of all instructions are summed from 1, the starting bound, and must not
    // exceed the bound the emitter reached.
    if (pushes > depthBound) invalid(0, "depth bound below the pushes of the code");
}
