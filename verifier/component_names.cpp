// The names under which the pipeline components are registered and created.
#include "verifier/component_names.h"

// Namespace-scope const arrays would have internal linkage on their own; the extern declarations
// of component_names.h, included above, give these external linkage so other files can name them.
// Each array holds exactly the text its declaration documents, with the terminating null counted
// in its size.
const char extrapolationFilterName[] = "extrapolation-filter";
const char differenceExtrapolationFilterName[] = "difference-extrapolation-filter";
const char localExtrapolationFilterName[] = "local-extrapolation-filter";
const char luLocalExtrapolationFilterName[] = "lu-local-extrapolation-filter";
const char delayFilterName[] = "delay-filter";
const char successorFilterName[] = "successor-filter";
const char transitionFilterName[] = "transition-filter";
const char tracestoreFilterName[] = "tracestore-filter";
const char progressFilterName[] = "progress-filter";
const char sortingFilterName[] = "sorting-filter";
const char copyFilterName[] = "copy-filter";
const char priorityFilterName[] = "priority-filter";
const char expansionFilterName[] = "expansion-filter";
const char queryFilterName[] = "query-filter";
const char symmetryFilterName[] = "symmetry-filter";
// These two names stand for the passed/waiting list and the passed list chosen for the options,
// not for one fixed component.
const char passedWaitingListName[] = "passed-waiting-list";
const char passedListName[] = "passed-list";
const char canonizeFilterName[] = "canonize-filter";
const char reachabilityFilterName[] = "reachability-filter";
const char driftWidenerName[] = "drift-widener";
const char distanceFilterName[] = "distance-filter";
