// Listeners registered with the event dispatcher: one-by-one touch listeners and keyboard
// listeners. The game fills in the std::function members it needs.
//
// A listener is either bound to a node (scene-graph priority: asked in the node's drawing order,
// front-most first; paused while the node is not running; removed when the node is cleaned up or
// destroyed) or has a fixed priority (negative: before every scene-graph listener, positive:
// after; lower first).
//
// Ownership: Ref-counted; the dispatcher retains a listener while it is registered. A listener
// does not retain the node it is bound to.
#pragma once

#include <functional>

#include "engine/core/ref.h"
#include "engine/input/key_code.h"

namespace mt {

class Event;
class Node;
class Touch;

class EventListener : public Ref {
  public:
    enum class Type { TouchOneByOne, Keyboard };

    Type getType() const { return type_; }
    // A disabled listener is skipped (it stays registered).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // True while the dispatcher holds it (false again once removed).
    bool isRegistered() const { return registered_; }
    // The node it is bound to, or null for fixed priority.
    Node* getAssociatedNode() const { return node_; }
    int getFixedPriority() const { return fixedPriority_; }
    // Registered, enabled, and its node (if any) running.
    bool isCallable() const;

  protected:
    explicit EventListener(Type type) : type_(type) {}

  private:
    friend class EventDispatcher;
    Type type_;
    bool enabled_ = true;
    bool registered_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
    unsigned order_ = 0;  // registration order, keeps equal priorities stable
};

class EventListenerTouchOneByOne : public EventListener {
  public:
    static EventListenerTouchOneByOne* create();

    // Returning true claims the touch: only claimers get its moves, end and cancel.
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    // A swallowing listener that claims a touch hides it from every later listener.
    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }

  private:
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}
    bool swallow_ = false;
};

class EventListenerKeyboard : public EventListener {
  public:
    static EventListenerKeyboard* create();

    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

  private:
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
};

}  // namespace mt
