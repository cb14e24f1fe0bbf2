// A pass-through filter that lets an observer veto each item and act on the answer.
#ifndef QUORVA_PIPELINE_OBSERVABLE_FILTER_H
#define QUORVA_PIPELINE_OBSERVABLE_FILTER_H

#include "pipeline/filter.h"

namespace pipeline {
/// Forwards each item to next, asking its observer before and telling it the answer after.
template <typename T>
class ObservableFilter : public AbstractFilter<T, T>
{
public:
    /// Watches the items of an observable filter.
    class Observer
    {
    public:
        virtual ~Observer() = default;
        /// False keeps item from being forwarded. True by default.
        virtual bool before(T* /*item*/) { return true; }
        /// Called with the next stage's answer for a forwarded item; answers the filter's
        /// answer. Returns forwarded by default.
        virtual bool after(bool forwarded) { return forwarded; }
    };

    /// observer is not owned; null behaves as an observer with the defaults.
    explicit ObservableFilter(Observer* observer) : observer(observer != nullptr ? observer : &passAll) {}

    /// False when before refuses item (after is not called); else after of next's answer.
    bool put(T* item) override
    {
        if (!observer->before(item)) return false;
        return observer->after(this->next->put(item));
    }

private:
    inline static Observer passAll;
    Observer* observer;
};
}

#endif
