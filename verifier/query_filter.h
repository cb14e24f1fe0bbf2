// The query filter: passes on only the states that satisfy the property.
#ifndef QUORVA_VERIFIER_QUERY_FILTER_H
#define QUORVA_VERIFIER_QUERY_FILTER_H

#include "pipeline/filter.h"
#include "pipeline/successor.h"
#include "runtime/counted.h"
#include "runtime/expression.h"

class FilterConfiguration;
class SSQLJob;

/// Runs the job's state-set query on every successor's state (its answer is not used), then
/// evaluates the property on the state, whose zone a clock constraint restricts to the
/// valuations that satisfy it. A failing state goes back to its pool and put answers false;
/// a satisfying one is forwarded and put answers the next stage's answer.
class QueryFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    QueryFilter();
    ~QueryFilter() override;

    /// "verifier:EXPRESSION" sets the property (null clears it); "verifier:JOB" takes the
    /// job's state-set query (null when the job or its query is missing).
    void setProperty(const char* key, void* value) override;
    /// Needs the property (Bug otherwise). On any exception the state goes back to its pool.
    bool put(Successor* successor) override;

private:
    Counted<Expression> propertyExpression;
    Counted<SSQLJob> query;
};

/// Factory of "query-filter": a new QueryFilter.
pipeline::Connectable* makeQueryFilter(FilterConfiguration* configuration, const char* name);

#endif
