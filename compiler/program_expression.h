// ProgramExpression: a runtime expression that runs the shared Program from its entry.
#ifndef QUORVA_COMPILER_PROGRAM_EXPRESSION_H
#define QUORVA_COMPILER_PROGRAM_EXPRESSION_H

#include <cstdint>
#include <set>

#include "compiler/program.h"
#include "runtime/counted.h"
#include "runtime/expression.h"

/// A trivial, convex expression whose value is the result of running its Program from entry
/// (code that ends with halt) on the state. Visitors see it as a leaf.
class ProgramExpression : public TrivialExpression
{
public:
    /// Holds program; reads and changes are the variable indices the code reads and writes.
    ProgramExpression(Counted<Program> program, int32_t entry, std::set<int> reads, std::set<int> changes);

    /// Does nothing.
    void accept(ExpressionVisitor& visitor) override;
    /// The result slot of the run, or 0 when the code left nothing. Fails only with
    /// CannotEvaluateExpression.
    int32_t evaluate(PublicState* state) override;

    /// The program and the entry index.
    const Counted<Program>& getProgram() const { return program; }
    int32_t getEntry() const { return entry; }

private:
    Counted<Program> program;
    int32_t entry;
};

#endif
