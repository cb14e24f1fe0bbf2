// Working storage of one zone operation: on the stack for ordinary sizes, on the heap beyond.
#ifndef QUORVA_DBM_SCRATCH_H
#define QUORVA_DBM_SCRATCH_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dbm/constraints.h"

namespace dbm {

/// An array of n values of T that lives inside the object when n <= Capacity and is allocated
/// otherwise, so that ordinary dimensions never touch the heap and large ones never overflow.
template <typename T, size_t Capacity>
class ScratchArray
{
public:
    /// An uninitialised array of n values.
    explicit ScratchArray(size_t n) : heap_(n > Capacity ? new T[n] : nullptr) {}
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

    /// The first value.
    T* data() { return heap_ ? heap_.get() : local_; }
    /// Value number i.
    T& operator[](size_t i) { return data()[i]; }

private:
    T local_[Capacity];
    std::unique_ptr<T[]> heap_;
};

/// Stack capacities shared by the operations of the library.
/// Per-clock arrays: 256 clocks.
constexpr size_t stackClocks = 256;
/// Per-zone arrays of a federation: 64 zones.
constexpr size_t stackZones = 64;

/// One value per clock of a zone.
template <typename T>
using ClockScratch = ScratchArray<T, stackClocks>;
/// One value per zone of a federation.
template <typename T>
using ZoneScratch = ScratchArray<T, stackZones>;
/// One matrix: dimensions up to 32 on the stack.
using MatrixScratch = ScratchArray<raw_t, 1024>;
/// A bit matrix over the entries of a matrix: dimensions up to 181 on the stack.
using BitMatrixScratch = ScratchArray<uint32_t, 1024>;

}  // namespace dbm

#endif
