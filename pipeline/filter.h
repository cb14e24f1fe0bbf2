// Filters: components that take In items and produce Out items, plain and compound.
#ifndef QUORVA_PIPELINE_FILTER_H
#define QUORVA_PIPELINE_FILTER_H

#include "pipeline/connectable.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/generator.h"

namespace pipeline {
/// A stage that takes In items and produces Out items.
template <typename In, typename Out>
class Filter : public Sink<In>, public Generator<Out>
{};

/// A filter with one next stage. Concrete filters implement put and hand every item they
/// produce to next, which must be connected before the first put.
template <typename In, typename Out>
class AbstractFilter : public Filter<In, Out>
{
public:
    using Generator<Out>::connect;
    /// Replaces the next stage (not owned).
    void connect(Sink<Out>* sink) override { next = sink; }

protected:
    Sink<Out>* next = nullptr;
};

/// A filter made of member components that it owns. init, finish and setProperty go to every
/// member, the member added last first; a derived class that overrides one of them calls the
/// broadcast of its members itself where it wants it. Members are deleted with the compound.
template <typename In, typename Out>
class CompoundFilter : public AbstractFilter<In, Out>
{
public:
    void init() override { members.init(); }
    void finish() override { members.finish(); }
    void setProperty(const char* key, void* value) override { members.setProperty(key, value); }

protected:
    ConnectableCollection members;
};
}

#endif
