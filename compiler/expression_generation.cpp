// Expression code generation: operators, references, assignments, calls and clock
// constraints of model expressions translated into byte code.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include <boost/format.hpp>

#include "compiler/arithmetic.h"
#include "compiler/compiler.h"
#include "compiler/program.h"
#include "compiler/scoped_value.h"
#include "compiler/substitute_symbol.h"
#include "compiler/symbol.h"
#include "runtime/exceptions.h"
#include "runtime/system.h"

using VELK::expression_t;
using VELK::source_range_t;
using VELK::type_t;
namespace ExprKind = VELK::ExprKind;
namespace TypeKind = VELK::TypeKind;

namespace {
/// The code of an operator whose operands are values: the instructions after the operands.
struct OperatorRule
{
    // The expression kind this rule handles; generateOperator scans the table in order and the
    // first entry with a matching kind wins, so each kind must appear only once.
    int kind;
    Opcode first;
    // Emitted right after first when it is not Nop. For MINUS the operands leave a below and b in
    // the accumulator, Uminus turns b into -b, and Plus then yields a + (-b).
    Opcode second;  // Nop: none
};

// a - b is a + (-b); a >= b is !(a < b) and a > b is !(a <= b).
constexpr OperatorRule operatorRules[] = {
    {ExprKind::PLUS, Opcode::Plus, Opcode::Nop},      {ExprKind::MINUS, Opcode::Uminus, Opcode::Plus},
    {ExprKind::MULT, Opcode::Mult, Opcode::Nop},      {ExprKind::DIV, Opcode::Div, Opcode::Nop},
    {ExprKind::MOD, Opcode::Mod, Opcode::Nop},        {ExprKind::BITWISE_AND, Opcode::Band, Opcode::Nop},
    {ExprKind::BITWISE_OR, Opcode::Bor, Opcode::Nop}, {ExprKind::XOR, Opcode::Bxor, Opcode::Nop},
    {ExprKind::LSHIFT, Opcode::Blsh, Opcode::Nop},    {ExprKind::RSHIFT, Opcode::Brsh, Opcode::Nop},
    {ExprKind::MIN, Opcode::Min, Opcode::Nop},        {ExprKind::MAX, Opcode::Max, Opcode::Nop},
    {ExprKind::LT, Opcode::Lt, Opcode::Nop},          {ExprKind::LEQ, Opcode::Le, Opcode::Nop},
    {ExprKind::GEQ, Opcode::Lt, Opcode::Not},         {ExprKind::GT, Opcode::Le, Opcode::Not},
    {ExprKind::NEGATE, Opcode::Uminus, Opcode::Nop},  {ExprKind::NOT, Opcode::Not, Opcode::Nop},
};

/// The operation of a compound assignment (kinds /= to >>=).
Opcode compoundOperation(int kind)
{
    // Covers only the non-additive compound kinds: ASSPLUS and ASSMINUS never reach here because
    // generateCompoundAssignment handles them with Increment, and any other kind throws Bug.
    switch (kind) {
    case ExprKind::ASSDIV:
        return Opcode::Div;
    case ExprKind::ASSMOD:
        return Opcode::Mod;
    case ExprKind::ASSMULT:
        return Opcode::Mult;
    case ExprKind::ASSAND:
        return Opcode::Band;
    case ExprKind::ASSOR:
        return Opcode::Bor;
    case ExprKind::ASSXOR:
        return Opcode::Bxor;
    case ExprKind::ASSLSHIFT:
        return Opcode::Blsh;
    case ExprKind::ASSRSHIFT:
        return Opcode::Brsh;
    default:
        throw Bug("Cannot build expression");
    }
}

// Struct and array values span several variable words, so equality and assignment handle them by
// index with the N-word opcodes rather than as single values.
bool isCompound(const type_t& type) { return type.isKind(TypeKind::STRUCT) || type.isKind(TypeKind::ARRAY); }

// Narrows a variable count or offset to the signed 32-bit operand word that the code holds.
int32_t index(size_t variable) { return static_cast<int32_t>(variable); }
}  // namespace

// ---- Shared emitting helpers.

void Compiler::emit(const expression_t& at, Opcode opcode, int32_t a, int32_t b)
{
    emitAt(at.getPosition(), opcode, a, b);
}

void Compiler::emitAt(const source_range_t& range, Opcode opcode, int32_t a, int32_t b, int32_t c)
{
    // constraintCode is true only while emitConstraint generates the operands of a clock
    // comparison. Those instructions get the range 0 to -1 instead of their own source span, and
    // Cexpr alone carries the comparison's range.
    if (constraintCode) {
        program->emit(0, -1, opcode, a, b, c);
    } else {
        program->emit(range.start, range.end, opcode, a, b, c);
    }
}

int32_t Compiler::emitJump(const source_range_t& range, Opcode opcode)
{
    // The operand starts as 0 and is patched later by land once the target address is known.
    emitAt(range, opcode, 0);
    const int32_t target = program->codeSize() - 1;
    // The word before the returned operand must still be this jump's opcode, or land would later
    // patch some other word.
    if (program->opcodeAt(target - 1) != static_cast<int32_t>(opcode)) throw Bug("A jump was rewritten");
    return target;
}

// Points the jump whose operand word is targetWord at the next instruction to be emitted.
void Compiler::land(int32_t targetWord) { program->patch(targetWord, program->currentAddress()); }

Symbol* Compiler::resolveInScope(const VELK::symbol_t& symbol) const
{
    // A null scope is treated like an unresolved symbol. Both throw Bug, and an empty symbol is
    // reported with an empty name.
    Symbol* found = currentScope != nullptr ? currentScope->resolve(symbol) : nullptr;
    if (found == nullptr) {
        throw Bug(boost::format("No layout for the identifier %1%") %
                  (symbol.empty() ? "" : symbol.getName()));
    }
    return found;
}

// compileFunction adds the entry constant at the function's own index and adds the return variable
// straight after it, so the return variable is always that index + 1.
int32_t Compiler::returnVariableOf(const Symbol* function) { return index(function->absoluteOffset()) + 1; }

// ---- The translator.

Symbol* Compiler::generate(const expression_t& expression)
{
    // generate returns a Symbol when the code left the index of that symbol's first variable on
    // the stack, and returns nullptr when it left a value. Callers use generateValue or
    // generateReference to force one form or the other.
    if (expression.empty()) throw Bug("Cannot build expression");
    const int kind = expression.getKind();
    // AND and OR are dispatched before the type is read, so they always take the short-circuit
    // path and yield a value.
    if (kind == ExprKind::AND || kind == ExprKind::OR) {
        generateLogical(expression);
        return nullptr;
    }
    if (kind == ExprKind::FORALL || kind == ExprKind::EXISTS) {
        generateQuantifier(expression);
        return nullptr;
    }
    const type_t type = expression.getType();
    // Guard-typed expressions that are neither int nor bool compare clocks, so they compile to
    // Cexpr tests instead of integer code.
    if (type.isGuardType() && !type.isIntOrBool()) {
        generateClockConstraint(expression);
        return nullptr;
    }
    switch (kind) {
    case ExprKind::NAT:
        emit(expression, Opcode::Push, expression.getValue());
        return nullptr;
    case ExprKind::ID:
        return generateIdentifier(expression);
    case ExprKind::ARRAY:
        return generateElement(expression);
    case ExprKind::DOT:
        return generateField(expression);
    case ExprKind::ASSIGN:
        return generateAssignment(expression);
    case ExprKind::ASSPLUS:
    case ExprKind::ASSMINUS:
    case ExprKind::ASSDIV:
    case ExprKind::ASSMOD:
    case ExprKind::ASSMULT:
    case ExprKind::ASSAND:
    case ExprKind::ASSOR:
    case ExprKind::ASSXOR:
    case ExprKind::ASSLSHIFT:
    case ExprKind::ASSRSHIFT:
        return generateCompoundAssignment(expression);
    case ExprKind::PRE_INCREMENT:
    case ExprKind::PRE_DECREMENT:
    case ExprKind::POST_INCREMENT:
    case ExprKind::POST_DECREMENT:
        return generateIncrement(expression);
    case ExprKind::INLINE_IF:
        return generateInlineIf(expression);
    case ExprKind::COMMA:
        // The left part's result is discarded whatever form it has (value or index), and the comma
        // yields whatever the right part yields.
        generate(expression[0]);
        emit(expression, Opcode::Pop);
        return generate(expression[1]);
    case ExprKind::LIST:
        generateList(expression);
        return nullptr;
    case ExprKind::SYNC:
        // The channel's constant holds its number; a receive yields it negated.
        generateValue(expression[0]);
        if (expression.getValue() == 0) emit(expression, Opcode::Uminus);
        return nullptr;
    case ExprKind::CALL:
        return generateCall(expression);
    case ExprKind::EQ:
    case ExprKind::NEQ:
        generateEquality(expression);
        return nullptr;
    default:
        // Any remaining kind goes through the operator table, which throws Bug for kinds it does
        // not list.
        return generateOperator(expression);
    }
}

void Compiler::generateValue(const expression_t& expression)
{
    // LoadN replaces the index with the symbol's getSize words, first word deepest. For a one-word
    // variable that is just its value, and for size 0 the index is popped and nothing is left.
    if (Symbol* denoted = generate(expression)) {
        emit(expression, Opcode::LoadN, static_cast<int32_t>(denoted->getSize()));
    }
}

Symbol* Compiler::generateReference(const expression_t& expression)
{
    Symbol* denoted = generate(expression);
    // A value here means the caller would treat a number as a variable index, so the error is
    // raised at compile time.
    if (denoted == nullptr) throw Bug("Expression does not evaluate to a reference");
    return denoted;
}

// ---- Values, operators and comparisons.

Symbol* Compiler::generateOperator(const expression_t& expression)
{
    for (const OperatorRule& rule : operatorRules) {
        if (rule.kind != expression.getKind()) continue;
        // Operands are generated left to right, so the left one ends below and the right one in
        // the accumulator. NEGATE and NOT have a single operand.
        for (int i = 0; i < expression.getSize(); ++i) generateValue(expression[i]);
        emit(expression, rule.first);
        if (rule.second != Opcode::Nop) emit(expression, rule.second);
        return nullptr;
    }
    throw Bug("Cannot build expression");
}

void Compiler::generateEquality(const expression_t& expression)
{
    // Both sides are taken as indices. CompareN compares left->getSize() words pairwise and leaves
    // 1 only if every pair is equal, so both sides are expected to share the left side's layout.
    if (isCompound(expression[0].getType())) {
        Symbol* left = generateReference(expression[0]);
        generateReference(expression[1]);
        emit(expression, Opcode::CompareN, static_cast<int32_t>(left->getSize()));
    } else {
        generateValue(expression[0]);
        generateValue(expression[1]);
        emit(expression, Opcode::Eq);
    }
    // NEQ is the negation of EQ, so the same code is followed by one Not.
    if (expression.getKind() == ExprKind::NEQ) emit(expression, Opcode::Not);
}

void Compiler::generateLogical(const expression_t& expression)
{
    // The copy keeps the tested value as the result when the jump skips the right operand.
    const bool isAnd = expression.getKind() == ExprKind::AND;
    generateValue(expression[0]);
    // OR is compiled as !(!a && !b). For example, with a = 5, !5 = 0 makes the jump skip b, and
    // the final Not turns that 0 into 1.
    if (!isAnd) emit(expression, Opcode::Not);
    emit(expression, Opcode::Copy);
    // Jmpz pops the copied test and restores the original a. If a is 0, that 0 is the result, and
    // b is neither evaluated nor used.
    const int32_t skip = emitJump(expression.getPosition(), Opcode::Jmpz);
    generateValue(expression[1]);
    if (!isAnd) emit(expression, Opcode::Not);
    // Reached only when a is nonzero: a still sits below b, and And combines them.
    emit(expression, Opcode::And);
    land(skip);
    if (!isAnd) emit(expression, Opcode::Not);
}

void Compiler::generateQuantifier(const expression_t& expression)
{
    const bool forall = expression.getKind() == ExprKind::FORALL;
    const VELK::symbol_t bound = expression[0].getSymbol();
    const auto [lower, upper] = evaluateRange(bound.getType());
    // An empty range, for example int[3,2], makes forall true and exists false, with no body code
    // emitted.
    if (upper < lower) {
        emit(expression, Opcode::Push, forall ? 1 : 0);
        return;
    }
    const QuantifierScope nested =
        enterQuantifier(valueCount(lower, upper), expression[1], expression.getPosition());
    // One instance of the body per value; the first false (forall) or true (exists) one
    // jumps to the decided result.
    std::vector<int32_t> decided;
    // value stops below upper, so it never increments past an upper of the int32 maximum. The last
    // value is compiled separately below, and its own result becomes the quantifier's result.
    for (int32_t value = lower; value < upper; ++value) {
        generateValue(substituteSymbol(expression[1], bound, value));
        // For exists, Not makes Jmpz jump exactly when the body is true. For example, exists over
        // int[0,2] tests 0 and 1 this way, and the value of the body at 2 is the result as it
        // stands.
        if (!forall) emit(expression, Opcode::Not);
        // Jmpz pops the tested value back to what lay below it, so each instance starts from the
        // same stack depth.
        decided.push_back(emitJump(expression.getPosition(), Opcode::Jmpz));
    }
    generateValue(substituteSymbol(expression[1], bound, upper));
    const int32_t end = emitJump(expression.getPosition(), Opcode::Jmp);
    for (int32_t jump : decided) land(jump);
    // All decided jumps land here, where the fixed answer is pushed: 0 for a failed forall and 1
    // for a satisfied exists.
    emit(expression, Opcode::Push, forall ? 0 : 1);
    land(end);
}

// ---- References.

Symbol* Compiler::generateIdentifier(const expression_t& expression)
{
    Symbol* symbol = resolveInScope(expression.getSymbol());
    // The absolute offset is the variable's index in the system's variable table.
    emit(expression, Opcode::Push, index(symbol->absoluteOffset()));
    if (!symbol->isReference()) return symbol;
    // The reference variable holds the index of the object it refers to.
    emit(expression, Opcode::Load);
    return innerOf(symbol);
}

Symbol* Compiler::generateElement(const expression_t& expression)
{
    Symbol* array = generateReference(expression[0]);
    Symbol* element = innerOf(array);
    const int32_t lower = array->getLowerBound();
    // The count is computed in 64 bits so that upper - lower + 1 cannot overflow. An inverted
    // range gives 0, which makes every index fail the Array check.
    const int64_t count = std::max<int64_t>(0, int64_t{array->getUpperBound()} - lower + 1);
    generateValue(expression[1]);
    // Subtracting the lower bound gives a zero-based position. For int[2,5] with 2-word elements,
    // index 4 becomes 2, the bound check is 0 <= 2 < 4, and the element starts at base + 4.
    emit(expression, Opcode::Push, arithmetic::negate(lower));
    emit(expression, Opcode::Plus);
    emit(expression, Opcode::Array,
         static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max())),
         static_cast<int32_t>(element->getSize()));
    return element;
}

Symbol* Compiler::generateField(const expression_t& expression)
{
    Symbol* record = generateReference(expression[0]);
    // The DOT expression's value is the field's id among the record's children, and a missing
    // child throws Bug.
    Symbol* field = record->findChildById(expression.getValue());
    if (field == nullptr)
        throw Bug(boost::format("No field %1% in %2%") % expression.getValue() % expression[0]);
    // Adding the field's offset to the record's base index gives the field's own variable index.
    emit(expression, Opcode::Push, static_cast<int32_t>(field->getOffset()));
    emit(expression, Opcode::Plus);
    if (!field->isReference()) return field;
    emit(expression, Opcode::Load);
    return innerOf(field);
}

// ---- Assignments and increments.

Symbol* Compiler::generateAssignment(const expression_t& expression)
{
    const type_t target = expression[0].getType();
    Symbol* left = generateReference(expression[0]);
    // The target index is pushed first, then the value. Store writes the value, pops, and leaves
    // the index, so the assignment itself can be used as a reference.
    if (target.isKind(TypeKind::INT) || target.isKind(TypeKind::SCALAR) || target.isKind(TypeKind::CLOCK)) {
        generateValue(expression[1]);
        emit(expression, Opcode::Store);
    } else if (target.isKind(TypeKind::BOOL)) {
        generateValue(expression[1]);
        // The double Not, emitted when the assignment's own type is bool, maps any nonzero value
        // to 1 and keeps 0. For example, 7 becomes 0 and then 1.
        if (expression.getType().isKind(TypeKind::BOOL)) {
            emit(expression, Opcode::Not);
            emit(expression, Opcode::Not);
        }
        emit(expression, Opcode::Store);
    } else if (isCompound(target)) {
        // A right side that yields an index is copied word by word with AssignN. One that left its
        // words on the stack, such as an initialiser list, is stored with StoreN.
        const bool fromVariable = generate(expression[1]) != nullptr;
        emit(expression, fromVariable ? Opcode::AssignN : Opcode::StoreN,
             static_cast<int32_t>(left->getSize()));
    } else {
        throw Bug("Not supported");
    }
    return left;
}

Symbol* Compiler::generateCompoundAssignment(const expression_t& expression)
{
    const int kind = expression.getKind();
    Symbol* left = generateReference(expression[0]);
    // += and -= use Increment, which adds the value to the variable whose index lies below and
    // leaves that index. For example, x -= 3 adds -3.
    if (kind == ExprKind::ASSPLUS || kind == ExprKind::ASSMINUS) {
        generateValue(expression[1]);
        if (kind == ExprKind::ASSMINUS) emit(expression, Opcode::Uminus);
        emit(expression, Opcode::Increment);
        return left;
    }
    // Copy duplicates the index so that Load can replace the upper copy with the current value,
    // and the lower copy is left for Store.
    emit(expression, Opcode::Copy);
    emit(expression, Opcode::Load);
    generateValue(expression[1]);
    emit(expression, compoundOperation(kind));
    // The result is normalised for a bool target. For example, b |= 2 with b = 1 gives 3, which is
    // stored as 1.
    if (expression[0].getType().isKind(TypeKind::BOOL)) {
        emit(expression, Opcode::Not);
        emit(expression, Opcode::Not);
    }
    emit(expression, Opcode::Store);
    return left;
}

Symbol* Compiler::generateIncrement(const expression_t& expression)
{
    const int kind = expression.getKind();
    const int32_t step = kind == ExprKind::PRE_INCREMENT || kind == ExprKind::POST_INCREMENT ? 1 : -1;
    const bool post = kind == ExprKind::POST_INCREMENT || kind == ExprKind::POST_DECREMENT;
    Symbol* target = generateReference(expression[0]);
    // After Copy and Load, the stack holds the index with the current value above it. A pre-form
    // adds the step to it and stores, which leaves the index as its reference.
    emit(expression, Opcode::Copy);
    emit(expression, Opcode::Load);
    if (post) {
        // The old value goes under the index and stays once the index is popped.
        emit(expression, Opcode::Swap);
        emit(expression, Opcode::Copy);
        emit(expression, Opcode::Load);
    }
    emit(expression, Opcode::Push, step);
    emit(expression, Opcode::Plus);
    emit(expression, Opcode::Store);
    if (!post) return target;
    // Pop drops the index and brings the old value back, so a post-form yields a value and not a
    // reference.
    emit(expression, Opcode::Pop);
    return nullptr;
}

// ---- Other expressions.

Symbol* Compiler::generateInlineIf(const expression_t& expression)
{
    const source_range_t& at = expression.getPosition();
    generateValue(expression[0]);
    // Jmpz pops the condition and restores what lay below it, so both branches start from the same
    // stack.
    const int32_t toElse = emitJump(at, Opcode::Jmpz);
    Symbol* first = generate(expression[1]);
    // Room for "load, jmp end" or "jmp end, nop", decided once both parts are known.
    const int32_t gap =
        program->emitPlaceholders(constraintCode ? 0 : at.start, constraintCode ? -1 : at.end, 3);
    land(toElse);
    Symbol* second = generate(expression[2]);
    // Only the first branch yields an index, so the gap becomes Load, Jmp, and its operand. The
    // first branch's single word is loaded, and the jump skips the else branch.
    if (first != nullptr && second == nullptr) {
        program->patchOpcode(gap, Opcode::Load);
        program->patchOpcode(gap + 1, Opcode::Jmp);
        land(gap + 2);
        return nullptr;
    }
    // Only the second branch yields an index, so it is loaded here, and the gap becomes Jmp and
    // its operand, with its third word left unpatched.
    if (first == nullptr && second != nullptr) emit(expression, Opcode::Load);
    program->patchOpcode(gap, Opcode::Jmp);
    land(gap + 1);
    // The result is a reference only when both branches yield one; mixed branches have already
    // been turned into one-word values.
    return second != nullptr ? first : nullptr;
}

void Compiler::generateList(const expression_t& expression)
{
    const type_t type = expression.getType();
    if (type.isKind(TypeKind::ARRAY)) {
        const auto [lower, upper] = evaluateRange(type.getArraySize());
        // An array initialiser must have exactly one element per index. For example, int[0,2]
        // needs 3 elements, and the count is computed in 64 bits.
        if (int64_t{upper} - lower + 1 != expression.getSize()) {
            const source_range_t& at = expression.getPosition();
            throw CompileError("Wrong number of elements in array initialiser", at.start, at.end);
        }
    }
    // Elements are pushed in order, so the last one ends in the accumulator, which is the layout
    // StoreN expects.
    for (int i = 0; i < expression.getSize(); ++i) generateValue(expression[i]);
}

// ---- Calls.

Symbol* Compiler::generateCall(const expression_t& expression)
{
    Symbol* function = generateReference(expression[0]);
    Symbol* result = innerOf(function);
    // Every argument is evaluated onto the stack before any parameter is stored, and the return
    // variable is set just before the jump: storing each parameter and the return variable
    // before the next argument ran let f(1, f(2, 3)) overwrite the first parameter with 2, and
    // made the outer call of f(f(1)) return into the inner call's temporary.
    const int arguments = expression.getSize() - 1;
    // The parameters are the siblings that follow the result symbol under the function.
    Symbol* parameter = result->getNextSibling();
    if (arguments > 0) {
        if (parameter == nullptr) throw Bug(boost::format("Too many arguments for %1%") % expression[0]);
        const uint32_t first = parameter->absoluteOffset();
        emit(expression, Opcode::Copy);
        // The function's index stays below a copy of it, and the copy becomes the first
        // parameter's index by adding that parameter's offset relative to the function.
        emit(expression, Opcode::Push, index(first - function->absoluteOffset()));
        emit(expression, Opcode::Plus);
        uint32_t words = 0;
        for (int k = 1; k <= arguments; ++k, parameter = parameter->getNextSibling()) {
            // Parameters lie one after the other, so one storeN fills them all.
            if (parameter == nullptr || parameter->absoluteOffset() != first + words) {
                throw Bug(boost::format("The parameters of %1% do not match the call") % expression[0]);
            }
            words += generateArgument(expression[k], parameter);
        }
        // StoreN consumes the words of every argument and leaves the first parameter's index, and
        // Pop then brings the function's index back into the accumulator.
        emit(expression, Opcode::StoreN, index(words));
        emit(expression, Opcode::Pop);
    }
    const bool isVoid = result->getType().isKind(TypeKind::VOID);
    int32_t temporary = 0;
    if (!isVoid) {
        // One result temporary per call site, named by the return variable during the call.
        temporary = index(system->getVariables().size());
        allocateStatic("return ", result);
        emit(expression, Opcode::Push, returnVariableOf(function));
        emit(expression, Opcode::Push, temporary);
        // The return variable is made to hold the temporary's index. The Store leaves the return
        // variable's index, and Pop drops it back to the function's index.
        emit(expression, Opcode::Store);
        emit(expression, Opcode::Pop);
    }
    // Call reads the entry from the constant at the function's index.
    emit(expression, Opcode::Call);
    // After the call, the result is the temporary's index, typed as the result symbol. A void call
    // leaves 0 as its value.
    emit(expression, Opcode::Push, temporary);
    return isVoid ? nullptr : result;
}

uint32_t Compiler::generateArgument(const expression_t& argument, Symbol* parameter)
{
    // A reference parameter always takes one word, the index it refers to. A reference argument
    // already left that index.
    if (parameter->isReference()) {
        // A reference parameter given a value refers to fresh variables holding it.
        if (generate(argument) == nullptr) storeInFreshVariables(argument, innerOf(parameter)->getSize());
        return 1;
    }
    if (generate(argument) != nullptr) {
        // A variable passed by value is loaded with the parameter's size.
        emit(argument, Opcode::LoadN, static_cast<int32_t>(parameter->getSize()));
    }
    // Normalises a non-bool argument passed to a bool parameter. For example, 4 is passed as 1.
    if (parameter->getType().isKind(TypeKind::BOOL) && !argument.getType().isKind(TypeKind::BOOL)) {
        emit(argument, Opcode::Not);
        emit(argument, Opcode::Not);
    }
    return parameter->getSize();
}

void Compiler::storeInFreshVariables(const expression_t& at, uint32_t words)
{
    const int32_t first = index(system->getVariables().size());
    // Each fresh variable is an unnamed static spanning the full int32 range, so any value the
    // argument produced can be stored in it.
    for (uint32_t k = 0; k < words; ++k) {
        system->addStaticVariable("", std::numeric_limits<int32_t>::min(),
                                  std::numeric_limits<int32_t>::max());
    }
    if (words == 0) {
        // With no words to store, the index of where such variables would start is still pushed as
        // the one reference word.
        emit(at, Opcode::Push, first);
        return;
    }
    // The last word is on top: store from the last variable back to the first.
    for (uint32_t k = words - 1; k > 0; --k) {
        // For each word from the last down to the second, Push the target index, Swap so the value
        // is on top and the index below, Store, and Pop to bring up the next lower value. For
        // words = 2, v1 goes to first + 1 and then v0 goes to first.
        emit(at, Opcode::Push, first + index(k));
        emit(at, Opcode::Swap);
        emit(at, Opcode::Store);
        emit(at, Opcode::Pop);
    }
    emit(at, Opcode::Push, first);
    emit(at, Opcode::Swap);
    // The final Store leaves first, the index the reference parameter receives.
    emit(at, Opcode::Store);
}

// ---- Clock constraints.

void Compiler::generateClockConstraint(const expression_t& expression)
{
    const int kind = expression.getKind();
    TermSlots slots;
    if (kind == ExprKind::LT || kind == ExprKind::LEQ || kind == ExprKind::EQ || kind == ExprKind::GEQ ||
        kind == ExprKind::GT) {
        // Clock terms go to x when they are added on the left and to y when they are subtracted,
        // and integer terms gather in rest. For example, x + 2 <= y becomes x - y <= -2.
        splitTerms(slots, expression[0], true);
        splitTerms(slots, expression[1], false);
    }
    // Each comparison now reads x - y ~ rest.
    switch (kind) {
    case ExprKind::LT:
        emitConstraint(expression, slots.x, slots.y, false, slots.rest, true);
        break;
    case ExprKind::LEQ:
        emitConstraint(expression, slots.x, slots.y, false, slots.rest, false);
        break;
    case ExprKind::EQ:
        // Equality is encoded as x - y <= r together with y - x <= -r.
        emitConstraint(expression, slots.x, slots.y, false, slots.rest, false);
        emitConstraint(expression, slots.y, slots.x, true, slots.rest, false);
        emit(expression, Opcode::And);
        break;
    case ExprKind::GEQ:
        // x - y >= r is rewritten as y - x <= -r, with the clocks swapped and the bound negated.
        // GT does the same rewrite with a strict bound.
        emitConstraint(expression, slots.y, slots.x, true, slots.rest, false);
        break;
    case ExprKind::GT:
        emitConstraint(expression, slots.y, slots.x, true, slots.rest, true);
        break;
    default:
        // Reached for any kind that is not a comparison, in which case no terms were split.
        throw Bug(boost::format("Cannot normalise %1%") % expression.toString());
    }
}

void Compiler::emitConstraint(const expression_t& comparison, const expression_t& i, const expression_t& j,
                              bool negate, const expression_t& bound, bool strict)
{
    const ScopedValue<bool> tripleRanges(constraintCode, true);
    const source_range_t none;
    for (const expression_t* clock : {&i, &j}) {
        if (clock->empty()) {
            // An empty slot means the side has no clock; it is encoded as 0.
            emitAt(none, Opcode::Push, 0);  // the reference clock
        } else {
            generateValue(*clock);
        }
    }
    if (bound.empty()) {
        // A constraint with no integer part has bound 0.
        emitAt(none, Opcode::Push, 0);
    } else {
        generateValue(bound);
        if (negate) emitAt(none, Opcode::Uminus);
    }
    const source_range_t& at = comparison.getPosition();
    // Emitted directly so that it carries the comparison's range even though constraintCode is
    // still true. Its operand is 1 for strict and 0 for non-strict.
    program->emit(at.start, at.end, Opcode::Cexpr, strict ? 1 : 0);
}

void Compiler::splitTerms(TermSlots& slots, const expression_t& expression, bool positive)
{
    // An integer-typed subtree is moved as a whole and is not split further.
    if (expression.getType().isKind(TypeKind::INT)) {
        // Integer parts move to the other side: subtracted from the left, added from the right.
        const source_range_t none;
        const type_t integer = type_t::makeLeaf(TypeKind::INT);
        if (positive) {
            // The first moved term from the left side starts rest as its negation, and later ones
            // are subtracted: x + 2 + 3 gives rest = -2 - 3.
            slots.rest =
                slots.rest.empty()
                    ? expression_t::createUnary(ExprKind::NEGATE, expression, none, integer)
                    : expression_t::createBinary(ExprKind::MINUS, slots.rest, expression, none, integer);
        } else {
            slots.rest = slots.rest.empty() ? expression
                                            : expression_t::createBinary(ExprKind::PLUS, slots.rest,
                                                                         expression, none, integer);
        }
        return;
    }
    switch (expression.getKind()) {
    case ExprKind::PLUS:
        splitTerms(slots, expression[0], positive);
        splitTerms(slots, expression[1], positive);
        break;
    case ExprKind::MINUS:
        splitTerms(slots, expression[0], positive);
        // The subtracted operand of a MINUS switches side, so x - y puts y into the y slot.
        splitTerms(slots, expression[1], !positive);
        break;
    default:
        (positive ? slots.x : slots.y) = expression;
        break;
    }
}
