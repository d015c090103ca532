// A node covering the whole design area (960 x 640, anchor (0, 0)); the game's screens derive
// from it. The touch and key hooks are virtuals the game binds listeners to itself: a layer gets
// nothing until the game registers a listener that calls them.
#pragma once

#include "engine/input/key_code.h"
#include "engine/scene/node.h"

namespace mt {

class Event;
class Touch;

class Layer : public Node {
  public:
    static Layer* create();
    bool init() override;
    const char* getKindName() const override { return "layer"; }

    virtual bool onTouchBegan(Touch*, Event*) { return false; }
    virtual void onTouchMoved(Touch*, Event*) {}
    virtual void onTouchEnded(Touch*, Event*) {}
    virtual void onTouchCancelled(Touch*, Event*) {}
    virtual void onKeyPressed(KeyCode, Event*) {}
    virtual void onKeyReleased(KeyCode, Event*) {}

  protected:
    Layer() = default;
};

}  // namespace mt
