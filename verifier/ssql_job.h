// State-set queries: a block run on every examined state and a list of results read after the search.
#ifndef QUORVA_VERIFIER_SSQL_JOB_H
#define QUORVA_VERIFIER_SSQL_JOB_H

#include <cstdint>
#include <vector>

#include "base/object.h"
#include "lang/core/expression.h"
#include "runtime/counted.h"

namespace VELK {
class BlockStatement;
}
class Compiler;
class Program;
class SymbolicState;

/// The state-set query of one property: its block of declarations and statements, linked into
/// the model's byte code before a search and run on every state the search examines, and its
/// result expression (a comma expression lists several), turned into integers after the search.
class SSQLJob : public base::Object
{
public:
    /// Keeps block (borrowed; it must outlive the job) and result; not linked, no values.
    SSQLJob(VELK::BlockStatement* block, VELK::expression_t result);
    ~SSQLJob() override;
    SSQLJob(const SSQLJob&) = delete;
    SSQLJob& operator=(const SSQLJob&) = delete;

    /// Compiles the block into the compiler's shared program (its variables in a child scope,
    /// which stays current for compile) and keeps the program and the block's entry.
    /// CompileError and CannotEvaluateExpression pass through.
    void link(const Counted<Compiler>& compiler);
    /// Runs the block on state; the answer of Program::run. Bug before link;
    /// CannotEvaluateExpression passes through.
    int32_t evaluate(SymbolicState* state);
    /// Appends the compile-time value of every element of the result expression, left to
    /// right. CannotEvaluateExpression passes through.
    void compile(const Counted<Compiler>& compiler);

    /// The number of result values.
    int32_t getCodeSize() const { return static_cast<int32_t>(values.size()); }
    /// The result value at index; Bug outside 0 to getCodeSize() - 1.
    int32_t getCodeWord(int32_t index) const;

private:
    VELK::BlockStatement* block;
    VELK::expression_t result;
    Counted<Program> program;
    int32_t entry = -1;
    std::vector<int32_t> values;
};

#endif
