// Statement code generation of the Compiler: the operations that compile function bodies and
// query blocks. Every statement leaves the stack as it found it.
#include "compiler/compiler.h"

#include "compiler/arithmetic.h"
#include "compiler/program.h"
#include "compiler/symbol.h"
#include "lang/core/records.h"
#include "lang/core/statement.h"
#include "runtime/exceptions.h"

using VELK::expression_t;
using VELK::source_range_t;

int Compiler::visitExprStatement(VELK::ExprStatement* statement)
{
    generate(statement->expr);
    emit(statement->expr, Opcode::Pop);
    return 0;
}

int Compiler::visitAssertStatement(VELK::AssertStatement* statement)
{
    generateValue(statement->expr);
    emit(statement->expr, Opcode::Assert);
    return 0;
}

int Compiler::visitForStatement(VELK::ForStatement* statement)
{
    if (!statement->init.empty()) {
        generate(statement->init);
        emit(statement->init, Opcode::Pop);
    }
    const int32_t loop = program->currentAddress();
    int32_t exit = -1;
    if (!statement->cond.empty()) {
        generateValue(statement->cond);
        exit = emitJump(statement->cond.getPosition(), Opcode::Jmpz);
    }
    if (statement->body != nullptr) statement->body->accept(this);
    if (!statement->step.empty()) {
        generate(statement->step);
        emit(statement->step, Opcode::Pop);
    }
    // The jump back carries the loop's range for the error of an endless loop.
    const expression_t& header = !statement->cond.empty()   ? statement->cond
                                 : !statement->step.empty() ? statement->step
                                                            : statement->init;
    emitAt(header.empty() ? source_range_t() : header.getPosition(), Opcode::Jmp, loop);
    if (exit >= 0) land(exit);
    return 0;
}

int Compiler::visitIterationStatement(VELK::IterationStatement* statement)
{
    const auto [lower, upper] = evaluateRange(statement->symbol.getType());
    if (upper < lower) return 0;
    // The body runs for every value from lower to upper, at least once; the test follows it.
    const source_range_t none;
    const int32_t variable = static_cast<int32_t>(resolveInScope(statement->symbol)->absoluteOffset());
    emitAt(none, Opcode::Push, variable);
    emitAt(none, Opcode::Push, lower);
    emitAt(none, Opcode::Store);
    const int32_t loop = program->currentAddress();
    if (statement->body != nullptr) statement->body->accept(this);
    emitAt(none, Opcode::Load);  // the variable's index is on top again
    emitAt(none, Opcode::Push, arithmetic::negate(upper));
    emitAt(none, Opcode::Plus);
    const int32_t exit = emitJump(none, Opcode::Jmpz);
    emitAt(none, Opcode::Push, variable);
    emitAt(none, Opcode::Push, 1);
    emitAt(none, Opcode::Increment);
    emitAt(statement->symbol.getType().getPosition(), Opcode::Jmp, loop);
    land(exit);
    return 0;
}

int Compiler::visitWhileStatement(VELK::WhileStatement* statement)
{
    const int32_t loop = program->currentAddress();
    generateValue(statement->cond);
    const int32_t exit = emitJump(statement->cond.getPosition(), Opcode::Jmpz);
    if (statement->body != nullptr) statement->body->accept(this);
    emit(statement->cond, Opcode::Jmp, loop);
    land(exit);
    return 0;
}

int Compiler::visitDoWhileStatement(VELK::DoWhileStatement* statement)
{
    const int32_t loop = program->currentAddress();
    if (statement->body != nullptr) statement->body->accept(this);
    generateValue(statement->cond);
    emit(statement->cond, Opcode::Not);
    emit(statement->cond, Opcode::Jmpz, loop);
    return 0;
}

int Compiler::visitBlockStatement(VELK::BlockStatement* statement)
{
    // Locals start from their initialisers each time the block is entered. A function body's
    // frame lists the parameters first; they declare no variable record.
    const VELK::frame_t& frame = statement->frame;
    for (uint32_t i = 0; !frame.empty() && i < frame.getSize(); ++i) {
        const VELK::symbol_t symbol = frame[i];
        const auto* record = static_cast<const VELK::variable_t*>(symbol.getData());
        if (record == nullptr) continue;
        initialiseLocal(resolveInScope(symbol), record->init);
    }
    for (VELK::Statement* inner : *statement) inner->accept(this);
    return 0;
}

int Compiler::visitIfStatement(VELK::IfStatement* statement)
{
    const source_range_t& at = statement->cond.getPosition();
    generateValue(statement->cond);
    const int32_t toElse = emitJump(at, Opcode::Jmpz);
    statement->thenBranch->accept(this);
    if (statement->elseBranch == nullptr) {
        land(toElse);
        return 0;
    }
    const int32_t toEnd = emitJump(at, Opcode::Jmp);
    land(toElse);
    statement->elseBranch->accept(this);
    land(toEnd);
    return 0;
}

int Compiler::visitReturnStatement(VELK::ReturnStatement* statement)
{
    const expression_t& value = statement->value;
    if (currentFunction == nullptr) throw Bug("Return outside a function");
    if (!value.empty()) {
        // The return variable holds the index of the caller's result temporary.
        Symbol* result = innerOf(currentFunction);
        emit(value, Opcode::Lid, returnVariableOf(currentFunction));
        if (result->getType().isKind(VELK::TypeKind::BOOL) && !value.getType().isKind(VELK::TypeKind::BOOL)) {
            // A bool result temporary holds 0 or 1 only: unnormalised, return 2 in a function
            // declared bool failed with "Assignment is out of range".
            generateValue(value);
            emit(value, Opcode::Not);
            emit(value, Opcode::Not);
            emit(value, Opcode::Store);
        } else if (Symbol* source = generate(value)) {
            emit(value, Opcode::AssignN, static_cast<int32_t>(source->getSize()));
        } else {
            emit(value, Opcode::StoreN, static_cast<int32_t>(result->getSize()));
        }
    }
    emitAt(source_range_t(), Opcode::Return);
    return 0;
}
