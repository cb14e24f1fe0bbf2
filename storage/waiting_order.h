// Waiting orders: which waiting entry a passed/waiting list hands out next.
#ifndef QUORVA_STORAGE_WAITING_ORDER_H
#define QUORVA_STORAGE_WAITING_ORDER_H

#include <list>
#include <map>
#include <utility>

#include "pipeline/connectable.h"
#include "pipeline/property_keys.h"

class SymbolicState;

namespace storage {
/// Keeps small items that identify waiting entries (never the states) and hands them out in
/// its order. A pipeline component, so that it receives the properties and init/finish of its
/// list. Growth failures raise std::bad_alloc and leave the order as it was.
template <typename T>
class StateOrder : public pipeline::Connectable
{
public:
    /// Queues a copy of item; state is only read, to compute a priority, and stays the caller's.
    virtual void put(SymbolicState* state, const T& item) = 0;
    /// Moves the next item into out and removes it; false (out untouched) when empty.
    virtual bool get(T* out) = 0;
    /// Number of queued items.
    virtual int size() const = 0;
    /// A new empty order of the same kind and settings, owned by the caller.
    virtual StateOrder<T>* newEmpty() const = 0;
};

/// An order over one list: items enter at the back and leave at the front (first in, first
/// out) or at the back (last in, first out). Ignores every property.
template <typename T, bool lastInFirstOut>
class ListOrder : public StateOrder<T>
{
public:
    void put(SymbolicState* /*state*/, const T& item) override { items.push_back(item); }

    bool get(T* out) override
    {
        if (items.empty()) return false;
        if (lastInFirstOut) {
            *out = std::move(items.back());
            items.pop_back();
        } else {
            *out = std::move(items.front());
            items.pop_front();
        }
        return true;
    }

    int size() const override { return static_cast<int>(items.size()); }

private:
    std::list<T> items;
};

/// First in, first out: breadth-first search.
template <typename T>
class QueueOrder : public ListOrder<T, false>
{
public:
    StateOrder<T>* newEmpty() const override { return new QueueOrder<T>(); }
};

/// Last in, first out: depth-first search.
template <typename T>
class StackOrder : public ListOrder<T, true>
{
public:
    StateOrder<T>* newEmpty() const override { return new StackOrder<T>(); }
};

/// Draws one bit from the process-wide pseudo-random generator (seeded at start-up).
bool randomBit();
/// Throws Bug: a priority order was given an item before its priority function.
[[noreturn]] void throwMissingPriorityFunction();

/// Best first: items leave in ascending priority (the priority function of the state they were
/// put with); within one priority the one put last leaves first, or, with randomise set, each
/// item goes to the front or the back of its priority at random.
/// Reads "verifier:PRIORITYFUNCTION" and "verifier:RANDOMISE" and ignores other properties.
template <typename T>
class PriorityOrder : public StateOrder<T>
{
public:
    void setProperty(const char* key, void* value) override
    {
        if (key == pipeline::priorityFunctionKey) {
            priority = pipeline::priorityFunctionKey.unwrap(value);
        } else if (key == pipeline::randomiseKey) {
            randomise = value != nullptr;
        }
    }

    /// Queues item under the priority of state; Bug when no priority function was set.
    void put(SymbolicState* state, const T& item) override
    {
        if (priority == nullptr) throwMissingPriorityFunction();
        const auto [bucket, created] = buckets.try_emplace(priority(state));
        try {
            if (randomise && randomBit()) {
                bucket->second.push_back(item);
            } else {
                bucket->second.push_front(item);
            }
        } catch (...) {
            // An empty bucket left behind would be taken as the minimum by get.
            if (created) buckets.erase(bucket);
            throw;
        }
        ++count;
    }

    bool get(T* out) override
    {
        if (count == 0) return false;
        const auto smallest = buckets.begin();
        *out = std::move(smallest->second.front());
        smallest->second.pop_front();
        if (smallest->second.empty()) buckets.erase(smallest);
        --count;
        return true;
    }

    int size() const override { return count; }

    /// An empty priority order with the same priority function and randomise flag.
    StateOrder<T>* newEmpty() const override
    {
        auto* order = new PriorityOrder<T>();
        order->priority = priority;
        order->randomise = randomise;
        return order;
    }

private:
    int count = 0;
    std::map<int, std::list<T>> buckets;
    bool randomise = false;
    pipeline::CostFunction priority = nullptr;
};
}

#endif
