#include "base/object.h"

namespace base
{
    Object::~Object() = default;

    void Object::destroy()
    {
        delete this;
    }

    bool Object::dropReference()
    {
        if (--referenceCount > 0) {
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

    bool dropReference(Object* object)
    {
        return object != nullptr && object->dropReference();
    }
}
