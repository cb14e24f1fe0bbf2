// The query filter: passes on only the states that satisfy the property.
#include "verifier/query_filter.h"

#include "pipeline/property_keys.h"
#include "runtime/exceptions.h"
#include "runtime/pooled_state.h"
#include "runtime/symbolic_state.h"
#include "verifier/abstract_job.h"
#include "verifier/ssql_job.h"

QueryFilter::QueryFilter() = default;

QueryFilter::~QueryFilter() = default;

// Only the expression and job keys are acted on; any other key is ignored.
void QueryFilter::setProperty(const char* key, void* value)
{
    if (key == pipeline::expressionKey) {
        propertyExpression = pipeline::expressionKey.unwrap(value);
    } else if (key == pipeline::jobKey) {
        AbstractJob* job = pipeline::jobKey.unwrap(value);
        query = job != nullptr ? job->getQuery() : nullptr;
    }
}

bool QueryFilter::put(Successor* successor)
{
    // Held in a PooledState so that an exception from the query or the property evaluation gives
    // the state back to its pool.
    PooledState state(successor->state);
    if (!propertyExpression) throw Bug("The query filter has no property expression");
    // The query runs before the property test, so it sees every state put, failing ones included.
    if (query) query->evaluate(state.get());
    // On 0 the PooledState gives the state back when put returns.
    if (propertyExpression->evaluate(state.get()) == 0) return false;
    state.handOut();
    return next->put(successor);
}

pipeline::Connectable* makeQueryFilter(FilterConfiguration*, const char*) { return new QueryFilter(); }
