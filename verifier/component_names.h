// The names under which the pipeline components are registered and created.
#ifndef QUORVA_VERIFIER_COMPONENT_NAMES_H
#define QUORVA_VERIFIER_COMPONENT_NAMES_H

/// "extrapolation-filter": the extrapolation chosen for the options.
extern const char extrapolationFilterName[];
/// "difference-extrapolation-filter": extrapolation with difference constraints.
extern const char differenceExtrapolationFilterName[];
/// "local-extrapolation-filter": per-location maximal-bound extrapolation.
extern const char localExtrapolationFilterName[];
/// "lu-local-extrapolation-filter": per-location lower/upper-bound extrapolation.
extern const char luLocalExtrapolationFilterName[];
/// "delay-filter": lets time pass.
extern const char delayFilterName[];
/// "successor-filter": computes the successor along a transition.
extern const char successorFilterName[];
/// "transition-filter": enumerates the enabled transitions.
extern const char transitionFilterName[];
/// "tracestore-filter": records traces.
extern const char tracestoreFilterName[];
/// "progress-filter": reports progress to the job.
extern const char progressFilterName[];
/// "sorting-filter": orders the successors of one state.
extern const char sortingFilterName[];
/// "copy-filter": gives every forwarded successor a state of its own.
extern const char copyFilterName[];
/// "priority-filter": applies channel and process priorities.
extern const char priorityFilterName[];
/// "expansion-filter": expands stored states again.
extern const char expansionFilterName[];
/// "query-filter": tests the property on each new state.
extern const char queryFilterName[];
/// "symmetry-filter": symmetry reduction over scalarsets.
extern const char symmetryFilterName[];
/// "passed-waiting-list": the passed/waiting list chosen for the options.
extern const char passedWaitingListName[];
/// "passed-list": the passed list chosen for the options.
extern const char passedListName[];
/// "canonize-filter": canonical zones.
extern const char canonizeFilterName[];
/// "reachability-filter": the reachability search.
extern const char reachabilityFilterName[];
/// "drift-widener": widens zones for the drift properties.
extern const char driftWidenerName[];
/// "distance-filter": the distance-to-target estimate.
extern const char distanceFilterName[];

#endif
