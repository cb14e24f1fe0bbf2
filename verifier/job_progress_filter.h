// The stages that report the work of a search to its job: explored states, and the work within
// one state or one cycle that explores none.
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
    /// One step of work that explores no state.
    void workDone()
    {
        if (reporting()) job->reportWork();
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

/// Sits behind the transition filter and reports every transition of a batch to the job as work
/// before handing it on, so that one state with very many successors (32,767 of them, each a
/// state of 13 MB, took minutes) still lets the job see a closed output and write its progress
/// lines. The batch passes unchanged; the end marker is not reported, its state was when it was
/// taken. Answers what the next stage answers. A report that throws leaves the batch's state
/// with the transition filter, which gives it back.
class JobTickFilter : public pipeline::AbstractFilter<Successor, Successor>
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
