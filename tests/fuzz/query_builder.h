// The query builder of the fuzz targets: reads query texts against a model the way the
// verifier's query builder does, so that the query entries run as they do in the server.
#ifndef QUORVA_TESTS_FUZZ_QUERY_BUILDER_H
#define QUORVA_TESTS_FUZZ_QUERY_BUILDER_H

#include "lang/core/type_checker.h"
#include "lang/readers/statement_builder.h"

#include <memory>
#include <vector>

namespace fuzz {

/// Type-checks every finished property and keeps those that left the model without errors;
/// declares the variables of a state-set query into that query's block and refuses functions.
/// The state-set queries themselves are built and dropped: nothing in the model language
/// checks them further.
class QueryBuilder : public VELK::StatementBuilder
{
public:
    /// A builder on the model (type-checked, outliving the builder).
    explicit QueryBuilder(VELK::TimedAutomataSystem* system);
    ~QueryBuilder() override;

    void property() override;
    void ssQueryBegin() override;
    void ssQueryEnd() override;
    bool isPropertyBuilder() override { return true; }
    VELK::variable_t* addVariable(VELK::type_t type, const char* name,
                                  VELK::expression_t initialiser) override;
    bool addFunction(VELK::type_t type, const char* name) override;

    /// The properties kept so far.
    const std::vector<VELK::expression_t>& getProperties() const { return properties; }

private:
    VELK::TypeChecker checker;
    std::vector<VELK::expression_t> properties;
    /// The open state-set query blocks, innermost last; each is also on the statement
    /// builder's block stack, so that the query's statements are appended to it.
    std::vector<std::unique_ptr<VELK::BlockStatement>> stateQueries;
};

}  // namespace fuzz

#endif
