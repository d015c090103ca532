// Factories of the action family hand their new object to the frame's release pool.
#pragma once

namespace mt {

template <class T>
T* autoreleased(T* object) {
    object->autorelease();
    return object;
}

}  // namespace mt
