// The verdict of a check: the job status a check result gives, and the reply letter of a status.
#ifndef QUORVA_VERIFIER_VERDICT_H
#define QUORVA_VERIFIER_VERDICT_H

#include "verifier/abstract_job.h"

/// What a check found: whether the goal was reached, and the trace records of the goal state
/// and (for the liveness checkers) of the state that closes a cycle; -1 when there is none.
struct CheckResult
{
    bool found = false;
    int traceFrom = -1;
    int traceTo = -1;
};

/// How far a search's answer can be trusted.
struct SearchQuality
{
    /// The states explored may include some that are not reachable (an over-approximation).
    bool approximate = false;
    /// The search may have missed reachable states (bit-state hashing).
    bool incomplete = false;
};

/// The final status of a check that found or did not find its goal. searchesCounterExample:
/// the checker searched for a violation of the property, so finding the goal means it fails.
JobStatus verdictStatus(bool found, SearchQuality quality, bool searchesCounterExample);

/// The reply letter of a final status: "T", "F", "M", "E" or "N"; '\0' for any other status.
char statusLetter(int status);

#endif
