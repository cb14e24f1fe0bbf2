// The report of a broken precondition of the zone library.
#include "dbm/checks.h"

#include <cstdio>
#include <cstdlib>

void dbm::detail::preconditionFailed(const char* condition, const char* function, const char* file, int line)
{
    std::fprintf(stderr, "zone library precondition failed: %s (in %s, %s:%d)\n", condition, function, file,
                 line);
    std::abort();
}
