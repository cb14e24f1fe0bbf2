// Symbolic states: locations, integer and meta vectors and a federation of zones.
#include "runtime/symbolic_state.h"

#include <algorithm>

void IntArray::init(int n)
{
    data.reset(new int32_t[n > 0 ? n : 0]);
    count = n > 0 ? n : 0;
}

void IntArray::release()
{
    data.reset();
    count = 0;
}

void IntArray::copyFrom(const IntArray& other) { std::copy_n(other.data.get(), count, data.get()); }

bool IntArray::equals(const IntArray& other) const
{
    return std::equal(data.get(), data.get() + count, other.data.get());
}

SymbolicState::SymbolicState(int processCount, cindex_t dimension, int integerCount, int metaCount)
    : processCount(processCount), locations(new const Location*[processCount > 0 ? processCount : 0]),
      zone(dimension)
{
    integers.init(integerCount);
    meta.init(metaCount);
}

bool SymbolicState::constrainN(const dbm::ClockConstraint* constraints, int n)
{
    return zone.constrainN(constraints, static_cast<size_t>(n));
}
