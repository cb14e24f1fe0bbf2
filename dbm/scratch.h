// Working storage of one zone operation: on the stack for ordinary sizes, on the heap beyond.
#pragma once

#include <cstddef>
#include <memory>

namespace dbm {

// An array of n values of T that lives inside the object when n <= Capacity and is allocated
// otherwise, so that ordinary dimensions never touch the heap and large ones never overflow.
template <typename T, size_t Capacity>
class ScratchArray
{
public:
    // An uninitialised array of n values.
    explicit ScratchArray(size_t n) : heap_(n > Capacity ? new T[n] : nullptr) {}
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

    // The first value.
    T* data() { return heap_ ? heap_.get() : local_; }
    // Value number i.
    T& operator[](size_t i) { return data()[i]; }

private:
    T local_[Capacity];
    std::unique_ptr<T[]> heap_;
};

}  // namespace dbm
