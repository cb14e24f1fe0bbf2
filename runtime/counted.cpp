// Deferred release of counted objects, so that destruction depth never follows model depth.
#include "runtime/counted.h"

#include <vector>

namespace {
// Never destroyed: a counted holder in a static object may still be released at exit.
std::vector<base::Object*>& pendingReleases()
{
    static auto* pending = new std::vector<base::Object*>();
    return *pending;
}

bool releasing = false;
}  // namespace

void releaseCounted(base::Object* object) noexcept
{
    if (object == nullptr) return;
    if (releasing) {
        // A destructor is running further up: queue the drop instead of recursing.
        pendingReleases().push_back(object);
        return;
    }
    releasing = true;
    object->dropReference();
    auto& pending = pendingReleases();
    while (!pending.empty()) {
        base::Object* next = pending.back();
        pending.pop_back();
        next->dropReference();
    }
    releasing = false;
}
