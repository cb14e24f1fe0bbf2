// The process-wide values of the model checker set up last, installed and removed as one.
#include "verifier/checker_context.h"

#include "runtime/channel_table.h"
#include "runtime/edge_tuple.h"
#include "verifier/cost_functions.h"

namespace {
struct PublishedValues
{
    ModelCheckerOptions options;
    Counted<System> system;
};

PublishedValues& published()
{
    static PublishedValues values;
    return values;
}

const CheckerContext* installed = nullptr;
}

CheckerContext::CheckerContext() { installed = this; }

CheckerContext::~CheckerContext()
{
    // A checker made while this one lived (a test's second session, say) has compiled into the
    // same tables: clearing them here would pull them from under it.
    if (installed != this) return;
    installed = nullptr;
    published().system.reset();
    setCostVariables(nullptr, nullptr);
    ::setHiddenClock(-1);
    ChannelTable::clear();
    EdgeTupleTable::clear();
    ::setTraceMeasure(nullptr);
}

void CheckerContext::setHiddenClock(int clock) { ::setHiddenClock(clock); }

void CheckerContext::setTraceMeasure(TraceMeasure measure) { ::setTraceMeasure(measure); }

void CheckerContext::publish(const ModelCheckerOptions& options, const Counted<System>& system)
{
    setCostVariables(system->findVariable("#depth"), system->findVariable("#dist"));
    published().options = options;
    published().system = system;
}

const ModelCheckerOptions& publishedOptions() { return published().options; }

System* publishedSystem() { return published().system.get(); }
