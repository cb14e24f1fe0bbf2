// The progress filter of symbolic states, its factory, the job reporter and the tick sink of
// successors.
#include "verifier/job_progress_filter.h"

#include "pipeline/property_keys.h"
#include "runtime/pooled_state.h"

// Only the job key is taken here; any other key stops at this filter.
void JobProgressFilter::setProperty(const char* key, void* value)
{
    if (key == pipeline::jobKey) job = pipeline::jobKey.unwrap(value);
}

bool JobProgressFilter::put(SymbolicState* state)
{
    // handOut runs before next->put is entered, so from then on the next stage owns the state even
    // if it refuses it.
    PooledState owned(state);
    if (job != nullptr) job->tick();
    return next->put(owned.handOut());
}

void JobReporter::setProperty(const char* key, void* value)
{
    if (key == pipeline::jobKey) job = pipeline::jobKey.unwrap(value);
    // silent starts true, so nothing is reported until a SILENT of false arrives.
    if (key == pipeline::silentKey) silent = *pipeline::silentKey.unwrap(value);
}

bool JobTickSink::put(Successor*)
{
    reporter.stateExplored();
    return true;
}

bool JobTickFilter::put(Successor* successor)
{
    // A null transition marks the end of a batch; it is handed on but not reported.
    if (*successor->transition != nullptr) reporter.workDone();
    return next->put(successor);
}

pipeline::Connectable* makeProgressFilter(FilterConfiguration*, const char*)
{
    return new JobProgressFilter();
}
