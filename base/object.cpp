#include "base/object.h"

namespace base {
Object::~Object() = default;

void Object::destroy() { delete this; }

bool Object::dropReference()
{
    // Only the holder of the last reference destroys; a drop without a reference taken
    // (count 0 before) must not delete an object that its creator still uses.
    if (--referenceCount != 0) {
        return false;
    }
    destroy();
    return true;
}

void destroy(Object* object)
{
    if (object != nullptr) {
        object->destroy();
    }
}

bool dropReference(Object* object) { return object != nullptr && object->dropReference(); }
}
