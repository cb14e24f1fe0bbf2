// A growable array of trivially copyable items that lives inline up to N items.
#ifndef QUORVA_RUNTIME_SMALL_BUFFER_H
#define QUORVA_RUNTIME_SMALL_BUFFER_H

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>

/// Holds up to N items without touching the heap and moves to a heap array beyond that, so
/// model-sized scratch arrays never sit on the stack in full.
template <typename T, size_t N>
class SmallBuffer
{
    static_assert(std::is_trivially_copyable_v<T>, "SmallBuffer copies items bytewise");

public:
    /// Empty, with room for N items inline; not copyable.
    SmallBuffer() = default;
    SmallBuffer(const SmallBuffer&) = delete;
    SmallBuffer& operator=(const SmallBuffer&) = delete;

    /// Makes the size n; new items are uninitialised.
    void resize(size_t n)
    {
        reserve(n);
        count = n;
    }
    /// Appends item.
    void push_back(const T& item)
    {
        if (count == capacity) reserve(capacity * 2);
        items[count++] = item;
    }
    /// Removes the last item (the buffer must not be empty).
    void pop_back() { --count; }

    /// Access to the items, in order.
    T* data() { return items; }
    const T* data() const { return items; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& back() { return items[count - 1]; }
    T& operator[](size_t i) { return items[i]; }
    const T& operator[](size_t i) const { return items[i]; }

private:
    void reserve(size_t n)
    {
        if (n <= capacity) return;
        std::unique_ptr<T[]> larger(new T[n]);
        std::copy_n(items, count, larger.get());
        heap = std::move(larger);
        items = heap.get();
        capacity = n;
    }

    T local[N];
    std::unique_ptr<T[]> heap;
    T* items = local;
    size_t count = 0;
    size_t capacity = N;
};

#endif
