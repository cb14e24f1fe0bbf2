// Deferred release of counted objects, so that destruction depth never follows model depth.
#include "runtime/counted.h"

#include <new>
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
        // A destructor is running further up: queue the drop instead of recursing. When the
        // queue cannot grow (the clean-up after exhausted memory: a System of four million
        // channel variables queued each of them), drop at once; the clean-up must not throw.
        try {
            pendingReleases().push_back(object);
        } catch (const std::bad_alloc&) {
            object->dropReference();
        }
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
