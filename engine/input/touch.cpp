/*
 * Creates a touch whose design points all coincide, then moves it.
 */
#include "engine/input/touch.h"

namespace mt {

Touch* Touch::create(int id, Vec2 viewPoint, Vec2 designPoint) {
    auto* t = new Touch();
    t->id_ = id;
    t->locationInView_ = viewPoint;
    t->location_ = t->previous_ = t->start_ = designPoint;
    t->autorelease();
    return t;
}

void Touch::moveTo(Vec2 viewPoint, Vec2 designPoint) {
    // Saved before location_ changes, or getDelta() would be zero.
    previous_ = location_;
    location_ = designPoint;
    locationInView_ = viewPoint;
}

}  // namespace mt
