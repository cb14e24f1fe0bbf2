// Traces: reference-counted iterators over the transitions of a recorded diagnostic trace.
#ifndef QUORVA_VERIFIER_TRACE_H
#define QUORVA_VERIFIER_TRACE_H

#include <cstdint>
#include <deque>

#include "base/object.h"
#include "runtime/counted.h"
#include "runtime/edge_tuple.h"

/// An iterator over a finite sequence of transitions. A reader calls reset, then repeats
/// current and next while atEnd is false.
class Trace : public base::Object
{
public:
    /// Positions the iteration on the first transition.
    virtual void reset() = 0;
    /// Moves to the following transition; does nothing at the end.
    virtual void next() = 0;
    /// Number of transitions.
    virtual int32_t size() = 0;
    /// The transition under the iteration; meaningful only while atEnd is false.
    virtual EdgeTuple current() = 0;
    /// True when the iteration has passed the last transition.
    virtual bool atEnd() = 0;
};

/// The empty sequence: always at its end, current is emptyEdgeTuple.
class NullTrace : public Trace
{
public:
    void reset() override {}
    void next() override {}
    int32_t size() override { return 0; }
    EdgeTuple current() override { return emptyEdgeTuple; }
    bool atEnd() override { return true; }
};

/// The transitions of a stretch of trace records, copied in forward order.
class MTSTrace : public Trace
{
public:
    MTSTrace() = default;
    /// Not copied: the position would point into the other trace's transitions.
    MTSTrace(const MTSTrace&) = delete;
    MTSTrace& operator=(const MTSTrace&) = delete;

    /// Puts transition in front of the ones held; the position must be reset afterwards.
    void prepend(EdgeTuple transition) { transitions.push_front(transition); }

    void reset() override { position = transitions.begin(); }
    void next() override
    {
        if (position != transitions.end()) ++position;
    }
    int32_t size() override { return static_cast<int32_t>(transitions.size()); }
    /// emptyEdgeTuple past the end, so a careless reader gets "no transition", never garbage.
    EdgeTuple current() override { return position != transitions.end() ? *position : emptyEdgeTuple; }
    bool atEnd() override { return position == transitions.end(); }

private:
    std::deque<EdgeTuple> transitions;
    std::deque<EdgeTuple>::iterator position = transitions.end();
};

/// All of a first trace, then all of a second; both parts are shared, not copied.
class ConcatTrace : public Trace
{
public:
    /// The iteration starts on first; the parts are not reset (the store hands them out reset).
    ConcatTrace(Counted<Trace> first, Counted<Trace> second);

    /// Resets both parts and starts on first.
    void reset() override;
    /// Advances the current part and moves on to the next part when it is exhausted.
    void next() override;
    int32_t size() override { return first->size() + second->size(); }
    EdgeTuple current() override { return part ? part->current() : emptyEdgeTuple; }
    bool atEnd() override { return !part; }

private:
    Counted<Trace> first;
    Counted<Trace> second;
    /// The part being iterated; null once the iteration has passed the end of second.
    Counted<Trace> part;
};

/// a followed by b: b itself when a is empty, else a itself when b is empty, else a new
/// ConcatTrace of both.
Counted<Trace> concatTraces(const Counted<Trace>& a, const Counted<Trace>& b);

#endif
