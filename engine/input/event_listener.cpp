/*
 * Creates the two kinds of listener, handed out autoreleased, and decides whether one may be
 * called now.
 */
#include "engine/input/event_listener.h"

#include "engine/scene/node.h"

namespace mt {

bool EventListener::isCallable() const {
    // Without a node (fixed priority) nothing can pause it.
    return registered_ && enabled_ && (!node_ || node_->isRunning());
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne();
    l->autorelease();
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* l = new EventListenerKeyboard();
    l->autorelease();
    return l;
}

}  // namespace mt
