// The factory of the progress filter of symbolic states.
#include "verifier/job_progress_filter.h"

pipeline::Connectable* makeProgressFilter(FilterConfiguration*, const char*)
{
    return new JobProgressFilter<SymbolicState>();
}
