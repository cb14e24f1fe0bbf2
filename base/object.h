#ifndef QUORVA_BASE_OBJECT_H
#define QUORVA_BASE_OBJECT_H

#include <cstdint>

namespace base {
/// Reference-counted base of every object shared by several holders. The count starts at 0;
/// each holder takes a reference, and the holder that drops the last one destroys the object.
/// Not thread-safe: the count is a plain integer.
class Object
{
public:
    Object() = default;

    /// A copy is a new object: it starts without holders.
    Object(const Object&) {}

    /// Assignment copies the derived state only; the holders stay with their objects.
    Object& operator=(const Object&) { return *this; }

    virtual ~Object();

    /// Deletes this object through its virtual destructor. Use base::destroy for a pointer
    /// that may be null.
    virtual void destroy();

    /// Number of holders.
    int32_t getReferenceCount() const { return referenceCount; }

    /// Takes one reference.
    void takeReference() { ++referenceCount; }

    /// Drops one reference and destroys the object when it was the last one; returns true
    /// when the object was destroyed (the caller must not touch it again).
    bool dropReference();

private:
    int32_t referenceCount = 0;
};

/// Destroys an object; does nothing for a null pointer.
void destroy(Object* object);

/// Drops one reference of an object that may be null; returns true when it was destroyed.
bool dropReference(Object* object);
}

#endif
