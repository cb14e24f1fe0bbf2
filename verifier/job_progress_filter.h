// The pipeline stage that reports every explored state to the job.
#ifndef QUORVA_VERIFIER_JOB_PROGRESS_FILTER_H
#define QUORVA_VERIFIER_JOB_PROGRESS_FILTER_H

#include "pipeline/filter.h"
#include "pipeline/property_keys.h"
#include "runtime/symbolic_state.h"
#include "verifier/abstract_job.h"

class FilterConfiguration;

/// Gives a state back to its pool: what a stage does with a state it cannot hand on.
inline void releaseItem(SymbolicState* state) { state->release(); }

/// Ticks the job once for every item, then hands the item on and answers what the next stage
/// answers. The job arrives with "verifier:JOB" before the first item; without one, items
/// pass without a tick. T needs a releaseItem(T*) overload (for a tick that throws).
template <typename T>
class JobProgressFilter : public pipeline::AbstractFilter<T, T>
{
public:
    /// "verifier:JOB" sets the job (not owned); other keys are ignored and passed nowhere.
    void setProperty(const char* key, void* value) override
    {
        if (key == pipeline::jobKey) job = pipeline::jobKey.unwrap(value);
    }

    bool put(T* item) override
    {
        if (job != nullptr) {
            try {
                job->tick();
            } catch (...) {
                releaseItem(item);
                throw;
            }
        }
        return this->next->put(item);
    }

private:
    AbstractJob* job = nullptr;
};

/// The "progress-filter" factory: a new JobProgressFilter<SymbolicState>.
pipeline::Connectable* makeProgressFilter(FilterConfiguration* configuration, const char* name);

#endif
