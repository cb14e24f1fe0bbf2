// The stages that report the work of a search to its job: explored states and rounds of work.
#ifndef QUORVA_VERIFIER_JOB_PROGRESS_FILTER_H
#define QUORVA_VERIFIER_JOB_PROGRESS_FILTER_H

#include "pipeline/filter.h"
#include "pipeline/successor.h"
#include "runtime/symbolic_state.h"
#include "verifier/abstract_job.h"

class FilterConfiguration;

/// Ticks the job once for every state, then hands the state on and answers what the next stage
/// answers. The job arrives with "verifier:JOB" before the first state; without one, states
/// pass without a tick. A tick that throws gives the state back to its pool.
class JobProgressFilter : public pipeline::AbstractFilter<SymbolicState, SymbolicState>
{
public:
    /// "verifier:JOB" sets the job (not owned); other keys are ignored and passed nowhere.
    void setProperty(const char* key, void* value) override;
    bool put(SymbolicState* state) override;

private:
    AbstractJob* job = nullptr;
};

/// The job of a search as the search's stages report to it. Like the reachability search, it
/// reports only while progress is reported ("verifier:SILENT" false) and once "verifier:JOB"
/// has brought a job. A report may throw (the job ends a search whose output has gone).
class JobReporter
{
public:
    /// Takes "verifier:JOB" and "verifier:SILENT"; ignores other keys.
    void setProperty(const char* key, void* value);
    /// One explored state.
    void stateExplored()
    {
        if (reporting()) job->tick();
    }
    /// One round of work that explores no state.
    void roundDone()
    {
        if (reporting()) job->tickWork();
    }

private:
    bool reporting() const { return job != nullptr && !silent; }

    AbstractJob* job = nullptr;
    bool silent = true;
};

/// Reports every successor that reaches it to the job as one explored state and accepts it; the
/// successor stays with its owner, so a tick that throws leaves nothing to give back. The loop
/// and robust checkers put it in the fan-out of their new states.
class JobTickSink : public pipeline::Sink<Successor>
{
public:
    void setProperty(const char* key, void* value) override { reporter.setProperty(key, value); }
    bool put(Successor* successor) override;

private:
    JobReporter reporter;
};

/// The "progress-filter" factory: a new JobProgressFilter.
pipeline::Connectable* makeProgressFilter(FilterConfiguration* configuration, const char* name);

#endif
