// Hands touches and keys to the registered listeners (see event_listener.h for the two kinds of
// priority). For a touch that begins, listeners are asked in order: fixed negative priorities
// (lower first), scene-graph listeners (front-most node first in drawing order), fixed positive
// priorities (lower first). A listener whose onTouchBegan returns true claims the touch; if it
// swallows, no later listener sees it. Moves, the end and a cancel go only to the claimers.
// Keys go to every callable keyboard listener in the same order (until one stops the event).
//
// Removing listeners, even all of them, during a dispatch takes effect at once: a removed
// listener is not called again. While disabled (the director disables it during a scene
// transition) nothing is dispatched.
//
// Owned by the director; main thread only.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/input/event_listener.h"
#include "engine/input/key_code.h"

namespace mt {

class Node;
class Touch;

class EventDispatcher {
  public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Binds the listener to the node (scene-graph priority). Ignored (logged) when either is
    // null or the listener is registered already.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Priority 0 is reserved for scene-graph listeners and is refused (logged).
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node);
    void removeAllEventListeners();
    size_t getListenerCount() const;

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Entry points for the host: window pixels, converted to design space through the
    // director's view.
    void dispatchTouchBegan(int id, Vec2 viewPixels);
    void dispatchTouchMoved(int id, Vec2 viewPixels);
    void dispatchTouchEnded(int id, Vec2 viewPixels);
    void dispatchTouchCancelled(int id, Vec2 viewPixels);
    void dispatchKey(KeyCode code, bool pressed);

  private:
    enum class Phase { Moved, Ended, Cancelled };
    struct ActiveTouch {
        RefPtr<Touch> touch;
        std::vector<RefPtr<EventListenerTouchOneByOne>> claimers;
    };

    void unregister(EventListener* listener);
    void registerListener(EventListener* listener);
    // Callable listeners of one type in dispatch order (retained for the dispatch).
    std::vector<RefPtr<EventListener>> orderedListeners(EventListener::Type type) const;
    void dispatchClaimed(int id, Vec2 viewPixels, Phase phase);
    ActiveTouch* findTouch(int id);

    std::vector<RefPtr<EventListener>> listeners_;
    std::vector<ActiveTouch> touches_;
    unsigned nextOrder_ = 0;
    bool enabled_ = true;
};

}  // namespace mt
