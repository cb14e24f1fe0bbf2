// The interface through which one model-checker run reads its property and reports back.
#ifndef QUORVA_VERIFIER_ABSTRACT_JOB_H
#define QUORVA_VERIFIER_ABSTRACT_JOB_H

#include "base/object.h"
#include "lang/core/expression.h"
#include "runtime/counted.h"

class SSQLJob;
class Trace;
namespace storage {
class DefaultStatisticsCollector;
}

/// The status of a job; the reply letter of each final status (statusLetter, verdict.h) is in
/// the comment.
enum JobStatus : int
{
    jobNotRun = 0,
    jobRunning = 1,
    jobSatisfied = 2,     ///< "T"
    jobNotSatisfied = 3,  ///< "F"
    jobMaySatisfy = 4,    ///< "M": a positive verdict resting on an approximation
    jobError = 5,         ///< "E"
    jobMayViolate = 6,    ///< "N": a negative verdict resting on an approximation
};

/// One query under verification, lent to the model checker for one run (reference counted).
class AbstractJob : public base::Object
{
public:
    /// Hands over the witness or counter-example trace and, for liveness results, its loop;
    /// the job keeps a reference to each and drops the ones it held.
    virtual void setTraces(const Counted<Trace>& path, const Counted<Trace>& loop) = 0;
    /// Sets the status (a JobStatus value).
    virtual void setStatus(int status) = 0;
    /// The property type, 0 to 8.
    virtual int getType() = 0;
    /// A copy of the property's expression.
    virtual VELK::expression_t getProperty() = 0;
    /// The job's statistics collector, lent without a new reference.
    virtual storage::DefaultStatisticsCollector* getStatistics() = 0;
    /// Called once per explored state.
    virtual void tick() = 0;
    /// Called for each step of work that explores no state (a transition of one state's
    /// successors, a round of widening a cycle), so that a job watching the time sees it pass
    /// and reports it as it does the explored states; counts no state.
    virtual void reportWork() {}
    /// Refuses the job with message; the server's job raises its protocol error here. The run
    /// ends with the error status also when it returns.
    virtual void error(const char* message) = 0;
    /// The compiled state-set query of the property, or null.
    virtual SSQLJob* getQuery() { return nullptr; }
};

#endif
