// Counted references to reference-counted objects of the runtime model.
#ifndef QUORVA_RUNTIME_COUNTED_H
#define QUORVA_RUNTIME_COUNTED_H

#include <cstddef>
#include <type_traits>
#include <utility>

#include "base/object.h"

/// Drops one reference of object (may be null). Releases that happen while an object is being
/// destroyed are queued and run after it, so destroying a long chain of expressions takes
/// constant stack depth instead of one frame per link.
void releaseCounted(base::Object* object) noexcept;

/// A holder of one reference to a base::Object: taken on construction from a pointer or on
/// copy, dropped on destruction; the holder of the last reference destroys the object.
/// T must be complete where a Counted<T> is constructed, copied or destroyed.
template <typename T>
class Counted
{
public:
    /// Holds nothing.
    Counted() = default;
    /// Holds nothing.
    Counted(std::nullptr_t) {}
    /// Takes a reference to object (may be null); a new object with count 0 becomes held.
    Counted(T* object) : object(object) { take(); }
    /// Shares other's object.
    Counted(const Counted& other) : object(other.object) { take(); }
    /// Takes other's reference; other holds nothing afterwards.
    Counted(Counted&& other) noexcept : object(other.object) { other.object = nullptr; }
    /// Shares the object of a counted reference to a derived class.
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Counted(const Counted<U>& other) : object(other.get())
    {
        take();
    }
    /// Drops the reference.
    ~Counted() { drop(); }

    /// Shares other's object and drops the former one.
    Counted& operator=(const Counted& other)
    {
        Counted copy(other);
        swap(copy);
        return *this;
    }
    /// Takes other's reference and drops the former one.
    Counted& operator=(Counted&& other) noexcept
    {
        Counted taken(std::move(other));
        swap(taken);
        return *this;
    }

    /// The held object or null.
    T* get() const { return object; }
    /// The held object, which must exist.
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    /// True when an object is held.
    explicit operator bool() const { return object != nullptr; }
    /// Drops the reference and holds nothing.
    void reset() { Counted().swap(*this); }
    /// Exchanges the held objects.
    void swap(Counted& other) noexcept { std::swap(object, other.object); }

private:
    void take()
    {
        if (object != nullptr) static_cast<base::Object*>(object)->takeReference();
    }
    void drop() noexcept
    {
        if (object != nullptr) releaseCounted(static_cast<base::Object*>(object));
    }

    T* object = nullptr;
};

/// True when both hold the same object.
template <typename T, typename U>
bool operator==(const Counted<T>& a, const Counted<U>& b)
{
    return a.get() == b.get();
}
template <typename T, typename U>
bool operator!=(const Counted<T>& a, const Counted<U>& b)
{
    return a.get() != b.get();
}

#endif
