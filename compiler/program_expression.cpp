// ProgramExpression: a runtime expression that runs the shared Program from its entry.
#include "compiler/program_expression.h"

#include <utility>

ProgramExpression::ProgramExpression(Counted<Program> program, int32_t entry, std::set<int> reads,
                                     std::set<int> changes)
    : TrivialExpression(std::move(reads), std::move(changes)), program(std::move(program)), entry(entry)
{}

void ProgramExpression::accept(ExpressionVisitor&) {}

int32_t ProgramExpression::evaluate(PublicState* state)
{
    const int32_t slot = program->run(state, entry);
    return slot == 0 ? 0 : program->stackAt(slot);
}
