// Function code generation and the runtime expressions of guards, invariants, updates and
// progress measures, with their rows of the compile-only dump.
#include <limits>
#include <set>
#include <sstream>
#include <string>

#include "base/start_up_switches.h"
#include "compiler/compile_dumps.h"
#include "compiler/compiler.h"
#include "compiler/expression_analyser.h"
#include "compiler/program.h"
#include "compiler/scoped_value.h"
#include "compiler/symbol.h"
#include "lang/core/records.h"
#include "runtime/exceptions.h"
#include "runtime/system.h"
#include "runtime/variable.h"

using VELK::expression_t;
using VELK::source_range_t;
namespace TypeKind = VELK::TypeKind;

namespace {
void appendIndices(std::ostringstream& row, const std::set<int>& indices)
{
    const char* separator = "";
    for (int index : indices) {
        row << separator << index;
        separator = ",";
    }
}

/// "entry:reads:writes:text" and a line end, for the "expressions" section of the dump.
void recordExpressionRow(int32_t entry, const std::set<int>& reads, const std::set<int>& changes,
                         const expression_t& expression)
{
    if (!startUpSwitches().compileOnly) return;
    std::ostringstream row;
    row << entry << ':';
    appendIndices(row, reads);
    row << ':';
    appendIndices(row, changes);
    row << ':' << expression.toString() << '\n';
    compileDumps().expressionRows += row.str();
}
}  // namespace

void Compiler::compileFunction(Symbol* function)
{
    // The entry lies in a constant at the function's own index, where a call looks for it;
    // the return variable follows it.
    const int32_t entry = program->currentAddress();
    function->setAbsoluteOffset(system->addConstant(entry)->getIndex());
    system->addStaticVariable("return", std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max());

    Symbol* result = innerOf(function);
    evaluateBounds(result);  // the size a returned value is stored with
    const std::string prefix = function->getName() + ".";
    const uint32_t parameters = function->getType().stripPrefixes().size() - 1;
    uint32_t position = 0;
    for (Symbol* local = result->getNextSibling(); local != nullptr; local = local->getNextSibling()) {
        const bool declared = local->getRecord() != nullptr;
        if (!declared) local->setParameter(true);
        allocateLocal(prefix, local, ++position > parameters && !declared);
    }

    const auto* record =
        static_cast<VELK::function_t*>(static_cast<VELK::function_effects_t*>(function->getRecord()));
    if (record != nullptr && record->body != nullptr) {
        const ScopedValue<Symbol*> scope(currentScope, function);
        const ScopedValue<Symbol*> inside(currentFunction, function);
        record->body->accept(this);
    }
    if (result->getType().isKind(TypeKind::VOID)) emitAt(source_range_t(), Opcode::Return);
}

void Compiler::allocateLocal(const std::string& prefix, Symbol* local, bool iteration)
{
    if (iteration && hasEmptyRange(local->getType())) {
        // The variable of an iteration over an empty range is never set, so it gets no slot:
        // given one, for (i : int[3,2]) failed with "Upper bound must be larger than lower
        // bound" instead of compiling to nothing.
        local->setAbsoluteOffset(static_cast<uint32_t>(system->getVariables().size()));
        local->setSize(0);
        return;
    }
    evaluateBounds(local);  // refuses a layout too large before allocating it
    allocateStatic(prefix, local);
}

Counted<Expression> Compiler::compileExpression(const expression_t& expression)
{
    const int32_t entry = program->currentAddress();
    generateValue(expression);
    ExpressionAnalyser::IndexSet reads;
    ExpressionAnalyser::PairSet denoted;
    analyser->collectPossibleIndex(expression, denoted);
    for (const ExpressionAnalyser::Pair& pair : denoted) reads.insert(static_cast<int>(pair.second));
    return finishExpression(entry, expression, std::move(reads));
}

Counted<Expression> Compiler::compileUpdate(const expression_t& expression)
{
    const int32_t entry = program->currentAddress();
    generate(expression);
    return finishExpression(entry, expression, {});
}

Counted<Expression> Compiler::finishExpression(int32_t entry, const expression_t& expression,
                                               ExpressionAnalyser::IndexSet reads)
{
    emit(expression, Opcode::Halt);
    analyser->collectReads(expression, reads);
    ExpressionAnalyser::IndexSet changes;
    analyser->collectWrites(expression, changes);
    recordExpressionRow(entry, reads, changes, expression);
    return program->makeExpression(entry, std::move(reads), std::move(changes));
}

void Compiler::compileProgressMeasures(const std::list<VELK::progress_t>& measures)
{
    for (const VELK::progress_t& entry : measures) {
        Counted<Expression> guard;
        if (!entry.guard.empty()) guard = compileExpression(entry.guard);
        Counted<Expression> measure = compileExpression(entry.measure);
        system->addProgressMeasure(guard, measure);
    }
}

void Compiler::initialiseLocal(Symbol* variable, const expression_t& initialiser)
{
    if (initialiser.empty() && variable->getType().isKind(TypeKind::ARRAY) && initialiseDefaultArray(variable))
        return;
    const expression_t value = initialiser.empty() ? makeDefaultInitialiser(variable) : initialiser;
    emit(value, Opcode::Push, static_cast<int32_t>(variable->absoluteOffset()));
    generateValue(value);
    if (variable->getType().isKind(TypeKind::BOOL) && !value.getType().isKind(TypeKind::BOOL)) {
        emit(value, Opcode::Not);
        emit(value, Opcode::Not);
    }
    emit(value, Opcode::StoreN, static_cast<int32_t>(variable->getSize()));
    emit(value, Opcode::Pop);
}
