// The concatenation of traces.
#include "verifier/trace.h"

#include <utility>

ConcatTrace::ConcatTrace(Counted<Trace> first, Counted<Trace> second)
    : first(std::move(first)), second(std::move(second)), part(this->first)
{}

void ConcatTrace::reset()
{
    first->reset();
    second->reset();
    part = first;
}

void ConcatTrace::next()
{
    if (!part) return;
    part->next();
    if (!part->atEnd()) return;
    // Second is tested first: for a trace joined with itself, concatTraces(t, t), the part is
    // both, and testing first would hand on to second again and again, never reaching the end.
    if (part == second) {
        part.reset();
    } else {
        part = second;
    }
}

Counted<Trace> concatTraces(const Counted<Trace>& a, const Counted<Trace>& b)
{
    if (a->size() == 0) return b;
    if (b->size() == 0) return a;
    return Counted<Trace>(new ConcatTrace(a, b));
}
