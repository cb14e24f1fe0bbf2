// The builder that turns a query text into the typed properties the model checker runs.
#ifndef QUORVA_VERIFIER_PROPERTY_BUILDER_H
#define QUORVA_VERIFIER_PROPERTY_BUILDER_H

#include <memory>
#include <vector>

#include "base/object.h"
#include "lang/core/expression.h"
#include "lang/core/statement.h"
#include "lang/core/type_checker.h"
#include "lang/readers/statement_builder.h"
#include "runtime/counted.h"
#include "verifier/ssql_job.h"

/// One property read from a query text.
struct PropertyRecord
{
    int line = 0;                   ///< line of the query text where the property starts
    int index = 0;                  ///< position in the builder's list, from 0
    int type = 0;                   ///< property type 0 to 8 (PropertyType)
    VELK::expression_t expression;  ///< the typed property
    Counted<SSQLJob> query;         ///< the state-set query that follows it, or null
};

/// True when expression or any operand of it, at any depth, is the "deadlock" keyword.
/// Operands are visited in order; the walk stops at the first hit and uses no recursion.
bool containsDeadlock(const VELK::expression_t& expression);

/// Reads query texts against a model: type-checks each finished property, refuses the forms
/// the verifier cannot decide (and some of them on models with priorities), classifies the
/// rest into the nine property types and collects the state-set query that may follow a
/// property. Errors go to the model's error list; a refused property is not recorded.
/// The builder owns the blocks of its state-set queries, which the jobs only borrow: it must
/// outlive every SSQLJob it made.
class PropertyBuilder : public VELK::StatementBuilder, public base::Object
{
public:
    /// A builder on model (type-checked, outliving the builder) with an empty list.
    explicit PropertyBuilder(VELK::TimedAutomataSystem* model);
    ~PropertyBuilder() override;
    PropertyBuilder(const PropertyBuilder&) = delete;
    PropertyBuilder& operator=(const PropertyBuilder&) = delete;

    /// Forgets the properties of an earlier parse, then parses text (null reads as empty)
    /// with this builder; answers 0, or -1 when the parser gave up.
    int parse(const char* text, bool newSyntax);
    /// The properties recorded by the last parse, in text order.
    const std::vector<PropertyRecord>& getProperties() const { return properties; }

    /// Takes the finished property off the expression stack, checks and records it.
    void property() override;
    /// Refuses "sup" and "inf" queries (once per query, see declParamId).
    void paramProperty(int nparams, int kind) override;
    /// Refuses the first parameter name of a "sup" or "inf" query.
    void declParamId(const char* name) override;
    /// Opens the block of a state-set query on a new scope.
    void ssQueryBegin() override;
    /// Closes that block and attaches the query to the property just recorded.
    void ssQueryEnd() override;
    /// True.
    bool isPropertyBuilder() override { return true; }
    /// Declares a variable of the open state-set query in the current scope.
    VELK::variable_t* addVariable(VELK::type_t type, const char* name,
                                  VELK::expression_t initialiser) override;
    /// Refuses functions: a state-set query cannot declare them.
    bool addFunction(VELK::type_t type, const char* name) override;

private:
    VELK::TypeChecker checker;
    std::vector<PropertyRecord> properties;
    /// Every state-set query block made, finished or open; the jobs borrow them.
    std::vector<std::unique_ptr<VELK::BlockStatement>> queryBlocks;
    /// The open state-set query blocks, innermost last; each is also on the statement
    /// builder's block stack, so that the query's statements are appended to it.
    std::vector<VELK::BlockStatement*> openQueries;
    /// Whether the last property callback recorded its property.
    bool lastPropertyRecorded = false;
    /// Whether the "sup"/"inf" query being read has been refused already.
    bool parameterisedQueryRefused = false;

    /// Deletes the blocks left open inside state-set queries and closes their scopes.
    void dropOpenBlocks();
};

#endif
