// The producing side of a component, and the adapter that turns a function into a sink.
#ifndef QUORVA_PIPELINE_GENERATOR_H
#define QUORVA_PIPELINE_GENERATOR_H

#include <memory>
#include <type_traits>
#include <utility>

#include "pipeline/connectable.h"

namespace pipeline {
/// A sink that calls a function object (a free function, a lambda, a bound member function)
/// with each item and answers its result.
template <typename F, typename T>
class FunctionToSinkAdapter : public Sink<T>
{
public:
    explicit FunctionToSinkAdapter(F function) : function(std::move(function)) {}

    bool put(T* item) override { return function(item); }

private:
    F function;
};

/// The producing side of a component: where its T items go. It owns at most one adapter, made
/// by connecting a function; it never owns the sink it is connected to.
/// A class that overrides connect(Sink<T>*) writes `using Generator<T>::connect;` to keep the
/// function form visible.
template <typename T>
class Generator
{
public:
    Generator() = default;
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;
    /// Deletes the owned adapter, if any.
    virtual ~Generator() { delete adapter; }

    /// Sends the items from now on to next (not owned).
    virtual void connect(Sink<T>* next) = 0;

    /// Sends the items to function (called with a T*, answering bool) through a new adapter that
    /// this generator owns; the adapter of an earlier function is deleted. Sink pointers, of
    /// any derived type, go to the virtual form instead.
    template <typename F, typename = std::enable_if_t<!std::is_convertible_v<F, Sink<T>*>>>
    void connect(F function)
    {
        // The new adapter is connected before the old one goes, so that a failure (bad_alloc)
        // leaves the generator connected to a live adapter.
        std::unique_ptr<Sink<T>> fresh(new FunctionToSinkAdapter<F, T>(std::move(function)));
        connect(fresh.get());
        delete adapter;
        adapter = fresh.release();
    }

protected:
    /// The adapter owned by this generator, or null.
    Sink<T>* ownedAdapter() const { return adapter; }

private:
    Sink<T>* adapter = nullptr;
};
}

#endif
