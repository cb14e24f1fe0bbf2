// The query builder of the fuzz targets.
#include "query_builder.h"

#include "lang/core/type.h"

#include <boost/format.hpp>

#include <algorithm>
#include <stdexcept>

namespace fuzz {

QueryBuilder::QueryBuilder(VELK::TimedAutomataSystem* system) : StatementBuilder(system), checker(system) {}

QueryBuilder::~QueryBuilder()
{
    // Blocks opened inside a state-set query whose parse stopped early belong to nobody.
    for (VELK::BlockStatement* block : blocks) {
        // Blocks that belong to state-set queries are owned by their unique_ptr in stateQueries.
        // Deleting them here as well would free them twice.
        const bool isQuery = std::any_of(stateQueries.begin(), stateQueries.end(),
                                         [&](const auto& query) { return query.get() == block; });
        if (!isQuery) {
            delete block;
        }
    }
}

void QueryBuilder::property()
{
    const VELK::expression_t formula = popExpression();
    checker.visitProperty(formula);
    // hasErrors looks at the whole system, not just this formula. A property is kept only while
    // the system has no errors at all.
    if (!system->hasErrors()) {
        properties.push_back(formula);
    }
}

void QueryBuilder::ssQueryBegin()
{
    // The new block goes on both stacks: stateQueries owns it, and blocks receives the query's
    // statements.
    stateQueries.push_back(std::make_unique<VELK::BlockStatement>(pushScope()));
    blocks.push_back(stateQueries.back().get());
}

void QueryBuilder::ssQueryEnd()
{
    // The innermost open block must be the innermost query's block. Otherwise popping both stacks
    // would drop a block that belongs to something else.
    if (stateQueries.empty() || blocks.empty() || blocks.back() != stateQueries.back().get()) {
        throw std::logic_error("state-set query end without its block");
    }
    // Drops the query's expression, since state-set queries are not kept.
    popExpression();
    blocks.pop_back();
    stateQueries.pop_back();
    popScope();
}

VELK::variable_t* QueryBuilder::addVariable(VELK::type_t type, const char* name,
                                            VELK::expression_t initialiser)
{
    if (stateQueries.empty()) {
        throw std::logic_error("query variable outside a state-set query");
    }
    VELK::frame_t frame = scopes.back();
    // The duplicate test comes before addSymbol, because once the symbol is added the name is
    // always found. The variable is still declared before the exception is thrown.
    const bool duplicate = frame.getIndexOf(name) != -1;
    std::list<VELK::variable_t>& variables = stateQueries.back()->variables;
    variables.emplace_back();
    VELK::variable_t& variable = variables.back();
    variable.uid = frame.addSymbol(name, type, &variable);
    variable.init = initialiser;
    if (duplicate) {
        throw VELK::TypeException(boost::format("Duplicate definition of identifier %1%") % name);
    }
    return &variable;
}

bool QueryBuilder::addFunction(VELK::type_t, const char*)
{
    // Always throws, so no function is ever added to a state-set query.
    throw VELK::TypeException("Functions currently not supported in SSQL query");
}

}  // namespace fuzz
