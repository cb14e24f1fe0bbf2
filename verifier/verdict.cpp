// The verdict of a check: the job status a check result gives, and the reply letter of a status.
#include "verifier/verdict.h"

JobStatus verdictStatus(bool found, SearchQuality quality, bool searchesCounterExample)
{
    // A goal found by an approximate search may be unreal; a goal missed by an incomplete one
    // may still be reachable. A counter-example search turns each answer round.
    if (found) {
        if (quality.approximate) return searchesCounterExample ? jobMayViolate : jobMaySatisfy;
        return searchesCounterExample ? jobNotSatisfied : jobSatisfied;
    }
    if (quality.incomplete) return searchesCounterExample ? jobMaySatisfy : jobMayViolate;
    return searchesCounterExample ? jobSatisfied : jobNotSatisfied;
}

char statusLetter(int status)
{
    switch (status) {
    case jobSatisfied:
        return 'T';
    case jobNotSatisfied:
        return 'F';
    case jobMaySatisfy:
        return 'M';
    case jobError:
        return 'E';
    case jobMayViolate:
        return 'N';
    default:
        return '\0';
    }
}
