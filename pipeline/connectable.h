// The interfaces every pipeline component answers: life cycle, sink, source and buffer.
#ifndef QUORVA_PIPELINE_CONNECTABLE_H
#define QUORVA_PIPELINE_CONNECTABLE_H

namespace pipeline {
/// The life cycle every component shares: configure by keyed properties, init, finish, delete.
/// Components are deleted through this interface; they are never copied.
class Connectable
{
public:
    Connectable(const Connectable&) = delete;
    Connectable& operator=(const Connectable&) = delete;
    virtual ~Connectable() = default;

    /// Prepares a run (wiring of members, run state). Does nothing by default.
    virtual void init() {}
    /// Ends a run. Does nothing by default.
    virtual void finish() {}
    /// Acts on a property key it knows (compared by address) and ignores the others. A value
    /// that points to a sender's local is valid only during the call. Does nothing by default.
    virtual void setProperty(const char* /*key*/, void* /*value*/) {}

protected:
    Connectable() = default;
};

/// A component that receives items of type T, one at a time, by pointer.
template <typename T>
class Sink : public virtual Connectable
{
public:
    /// Takes item; true lets the sender go on, false rejects it or asks the sender to stop.
    virtual bool put(T* item) = 0;
};

/// A component that hands out items of type T on request.
template <typename T>
class Source : public virtual Connectable
{
public:
    /// Writes the next item to out and answers true, or answers false (out untouched) when empty.
    virtual bool get(T* out) = 0;
};

/// A component that holds In items it was given and hands out Out items; one Connectable.
template <typename In, typename Out>
class Buffer : public Sink<In>, public Source<Out>
{
public:
    /// Number of items held.
    virtual int size() const = 0;
};
}

#endif
