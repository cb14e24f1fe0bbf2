// A fan-out stage that hands each item to every connected sink in turn.
#ifndef QUORVA_PIPELINE_WHILE_H
#define QUORVA_PIPELINE_WHILE_H

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "pipeline/filter.h"

namespace pipeline {
/// Hands each item to its sinks in connection order while they accept it. The sinks are not
/// owned. Connect functions through the While itself, not through a Generator<T>&, so that a
/// replaced function also leaves the fan-out.
template <typename T>
class While : public Filter<T, T>
{
public:
    /// Adds sink at the end of the fan-out; null is ignored.
    void connect(Sink<T>* sink) override
    {
        if (sink != nullptr) sinks.push_back(sink);
    }

    /// Adds function at the end of the fan-out, in place of the function connected before.
    template <typename F, typename = std::enable_if_t<!std::is_convertible_v<F, Sink<T>*>>>
    void connect(F function)
    {
        // The generator deletes its former adapter when a new function comes; it must leave
        // the fan-out too. Without this, connecting f then g and putting an item calls f's
        // deleted adapter.
        Sink<T>* const former = this->ownedAdapter();
        const auto formerAt = std::find(sinks.begin(), sinks.end(), former) - sinks.begin();
        const bool formerConnected =
            former != nullptr && formerAt < static_cast<std::ptrdiff_t>(sinks.size());
        Generator<T>::connect(std::move(function));
        if (formerConnected) sinks.erase(sinks.begin() + formerAt);
    }

    /// Puts item into each sink in connection order and stops at the first that refuses it:
    /// true only when every sink accepted (so also with no sinks).
    bool put(T* item) override
    {
        for (std::size_t i = 0; i < sinks.size(); ++i) {
            if (!sinks[i]->put(item)) return false;
        }
        return true;
    }

private:
    std::vector<Sink<T>*> sinks;
};
}

#endif
