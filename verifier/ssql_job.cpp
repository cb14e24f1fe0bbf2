// State-set queries: a block run on every examined state and a list of results read after the search.
#include "verifier/ssql_job.h"

#include <utility>

#include <boost/format.hpp>

#include "compiler/compiler.h"
#include "compiler/program.h"
#include "runtime/exceptions.h"
#include "runtime/symbolic_state.h"

SSQLJob::SSQLJob(VELK::BlockStatement* block, VELK::expression_t result)
    : block(block), result(std::move(result))
{}

SSQLJob::~SSQLJob() = default;

void SSQLJob::link(const Counted<Compiler>& compiler)
{
    // The program is stored only after the block has compiled and the program has been verified,
    // so a link that throws leaves evaluate refusing to run.
    Counted<Program> shared = compiler->getProgram();
    entry = compiler->compileDeclarations(block);
    shared->verify();
    program = std::move(shared);
}

int32_t SSQLJob::evaluate(SymbolicState* state)
{
    if (!program) throw Bug("A state-set query was evaluated before it was linked");
    return program->run(state, entry);
}

// Values are appended, so calling compile twice leaves both lists in values.
void SSQLJob::compile(const Counted<Compiler>& compiler) { compiler->evaluateList(result, values); }

int32_t SSQLJob::getCodeWord(int32_t index) const
{
    // An index outside 0 to getCodeSize() - 1 is reported as a Bug rather than read.
    if (index < 0 || index >= getCodeSize())
        throw Bug(boost::format("State-set query result %1% does not exist") % index);
    return values[static_cast<size_t>(index)];
}
