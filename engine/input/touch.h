// One finger on the screen, from the touch's beginning to its end. Locations are kept both in
// window pixels (y down) as the host reported them and in design coordinates (y up).
//
// Ownership: Ref-counted; the event dispatcher holds each active touch until it ends.
#pragma once

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace mt {

class Touch : public Ref {
  public:
    static Touch* create(int id, Vec2 viewPoint, Vec2 designPoint);

    int getID() const { return id_; }
    // Design coordinates.
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }
    // Window pixels, y down.
    Vec2 getLocationInView() const { return locationInView_; }

    // A new position of the same finger: the current location becomes the previous one.
    void moveTo(Vec2 viewPoint, Vec2 designPoint);

  private:
    Touch() = default;
    int id_ = 0;
    Vec2 location_, previous_, start_, locationInView_;
};

}  // namespace mt
