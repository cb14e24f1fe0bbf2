// The p --> q checker: a reachability search for p-states, each the start of an E[] not q search.
#ifndef QUORVA_VERIFIER_LEADS_TO_CHECKER_H
#define QUORVA_VERIFIER_LEADS_TO_CHECKER_H

#include <utility>

#include "pipeline/filter.h"
#include "pipeline/successor.h"

class FilterConfiguration;
class LivenessChecker;

/// Looks for a counter-example to p --> q: a reachable p-state from which some maximal run keeps
/// q false for ever. The reachability component finds the p-states and hands each to an inner
/// LivenessChecker deciding "E[] not q"; its first witness pair goes to the output sink, which
/// must send "verifier:STOP". "verifier:EXPRESSION" is the OrExpr of p and q.
class LeadsToChecker : public pipeline::CompoundFilter<Successor, std::pair<int, int>>
{
public:
    /// reachability (not owned) is the model checker's reachability component.
    LeadsToChecker(pipeline::Filter<Successor, Successor>* reachability, FilterConfiguration* configuration);
    /// "verifier:EXPRESSION": p to the reachability component, not q to the liveness checker;
    /// Bug when the value is not a disjunction. Other keys go to both.
    void setProperty(const char* key, void* value) override;
    void init() override;
    /// Runs the whole check from initial (owned from now on). Answers the reachability
    /// component's answer.
    bool put(Successor* initial) override;
    void finish() override;

private:
    pipeline::Filter<Successor, Successor>* reachability;
    LivenessChecker* liveness;
};

/// A new LeadsToChecker over reachability (not owned) and configuration, owned by the caller.
LeadsToChecker* makeLeadsToChecker(pipeline::Filter<Successor, Successor>* reachability,
                                   FilterConfiguration* configuration);

#endif
