/*
 * Delivers touches and keys to registered listeners, in an order worked out afresh for each touch
 * begin and key event. A touch begin is offered down that order, and the listeners that accept it
 * are stored with the touch in touches_; later moves, the end or a cancel go to those alone.
 * Handlers may add or remove listeners, change scenes or end the director, so dispatching works on
 * copies that hold references, and checks enabled_ and isCallable as it goes. Registration also
 * keeps a count on each node, which lets removal and ranking pass over nodes without listeners.
 */
#include "engine/input/event_dispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/input/event.h"
#include "engine/input/touch.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"

namespace mt {

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

void EventDispatcher::registerListener(EventListener* listener) {
    listener->registered_ = true;
    listener->order_ = nextOrder_++;
    listeners_.emplace_back(listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    // A listener can be registered once at a time; after removal it may be added again, to another
    // node if wanted.
    if (!listener || !node || listener->registered_) {
        log("EventDispatcher: listener not added (null, or registered already)");
        return;
    }
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    ++node->boundListeners_;
    registerListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    // 0 is refused because it marks node-bound listeners; orderedListeners would otherwise place
    // it with the negative ones, ahead of the scene graph.
    if (!listener || priority == 0 || listener->registered_) {
        log("EventDispatcher: listener not added (null, priority 0, or registered already)");
        return;
    }
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    registerListener(listener);
}

void EventDispatcher::unregister(EventListener* listener) {
    listener->registered_ = false;
    // Must run while node_ still points at a live node, as the count lives there.
    if (listener->node_) {
        --listener->node_->boundListeners_;
        listener->node_ = nullptr;
    }
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->registered_) return;
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [listener](const RefPtr<EventListener>& l) { return l.get() == listener; });
    if (it == listeners_.end()) return;
    RefPtr<EventListener> keep = *it;  // released after the bookkeeping, not inside it
    listeners_.erase(it);
    unregister(listener);
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
    if (!node || node->boundListeners_ == 0) return;
    std::vector<RefPtr<EventListener>> removed;
    // The partition moves the node's listeners to the back and keeps both groups in registration
    // order, which later breaks ties. The removed vector holds them until unregister is done with
    // them.
    auto keep = std::stable_partition(listeners_.begin(), listeners_.end(),
                                      [node](const RefPtr<EventListener>& l) { return l->node_ != node; });
    removed.assign(keep, listeners_.end());
    listeners_.erase(keep, listeners_.end());
    for (auto& l : removed) unregister(l.get());
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<RefPtr<EventListener>> removed;
    removed.swap(listeners_);
    for (auto& l : removed) unregister(l.get());
    // Stored claimers hold references of their own, so dropping the touches lets the listeners go
    // and ends delivery of moves and ends.
    touches_.clear();
}

size_t EventDispatcher::getListenerCount() const {
    return listeners_.size();
}

std::vector<RefPtr<EventListener>> EventDispatcher::orderedListeners(EventListener::Type type) const {
    std::vector<RefPtr<EventListener>> fixed, graph;
    for (const auto& l : listeners_) {
        if (l->type_ != type || !l->isCallable()) continue;
        (l->node_ ? graph : fixed).push_back(l);
    }
    std::stable_sort(fixed.begin(), fixed.end(),
                     [](const RefPtr<EventListener>& a, const RefPtr<EventListener>& b) {
                         return a->fixedPriority_ < b->fixedPriority_;
                     });
    if (!graph.empty()) {
        // Front-most first: the reverse of drawing order, global z-order first.
        std::unordered_map<const Node*, std::pair<float, unsigned>> rank;
        unsigned index = 0;
        if (Scene* scene = Director::getInstance()->getRunningScene())
            scene->forEachInDrawingOrder([&](Node* n) {
                ++index;
                // Pairs compare z-order first, then position: (1, 2) comes before (0, 7), which
                // comes before (0, 4).
                if (n->boundListeners_ > 0) rank[n] = {n->getGlobalZOrder(), index};
            });
        auto key = [&](const RefPtr<EventListener>& l) {
            auto it = rank.find(l->node_);
            return it == rank.end() ? std::pair<float, unsigned>{-1e30f, 0} : it->second;
        };
        std::stable_sort(
            graph.begin(), graph.end(),
            [&](const RefPtr<EventListener>& a, const RefPtr<EventListener>& b) { return key(a) > key(b); });
    }
    std::vector<RefPtr<EventListener>> out;
    out.reserve(fixed.size() + graph.size());
    // Splits the fixed list around 0: priorities -5 and 3 give -5, then the node-bound listeners,
    // then 3.
    auto firstPositive = std::find_if(fixed.begin(), fixed.end(),
                                      [](const RefPtr<EventListener>& l) { return l->fixedPriority_ > 0; });
    out.insert(out.end(), fixed.begin(), firstPositive);
    out.insert(out.end(), graph.begin(), graph.end());
    out.insert(out.end(), firstPositive, fixed.end());
    return out;
}

EventDispatcher::ActiveTouch* EventDispatcher::findTouch(int id) {
    // The pointer is good only until touches_ changes, so a caller copies what it needs first.
    for (auto& t : touches_)
        if (t.touch->getID() == id) return &t;
    return nullptr;
}

void EventDispatcher::dispatchTouchBegan(int id, Vec2 viewPixels) {
    if (!enabled_) return;
    Vec2 design = Director::getInstance()->convertToGL(viewPixels);
    // A finger that begins again without having ended replaces the old touch.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [id](const ActiveTouch& t) { return t.touch->getID() == id; }),
                   touches_.end());
    RefPtr<Touch> touch(Touch::create(id, viewPixels, design));
    std::vector<RefPtr<EventListenerTouchOneByOne>> claimers;
    Event event(Event::Type::Touch);
    // The list is fixed before the first handler runs, so a listener added by a handler does not
    // get this touch, and each one is asked again whether it is callable.
    for (auto& l : orderedListeners(EventListener::Type::TouchOneByOne)) {
        auto* listener = static_cast<EventListenerTouchOneByOne*>(l.get());
        if (!listener->isCallable() || !listener->onTouchBegan) continue;
        event.setCurrentTarget(listener->node_);
        auto began = listener->onTouchBegan;  // the handler may replace itself
        if (!began(touch.get(), &event)) {
            // A handler that ended the director (the exit dialog's "yes") ends the dispatch too.
            if (event.isStopped() || !enabled_) break;
            continue;
        }
        claimers.emplace_back(listener);
        // Without swallowing, the search goes on and several listeners can claim one touch.
        if (listener->isSwallowTouches() || event.isStopped() || !enabled_) break;
    }
    // A handler that disabled input, by ending the director or starting a fade, leaves no claim
    // behind, so no move or end follows.
    if (!enabled_) return;
    if (!claimers.empty()) touches_.push_back({touch, std::move(claimers)});
}

void EventDispatcher::dispatchClaimed(int id, Vec2 viewPixels, Phase phase) {
    if (!enabled_) return;
    ActiveTouch* active = findTouch(id);
    if (!active) return;
    RefPtr<Touch> touch = active->touch;
    touch->moveTo(viewPixels, Director::getInstance()->convertToGL(viewPixels));
    // Copy: a handler may remove listeners, or begin and end touches.
    std::vector<RefPtr<EventListenerTouchOneByOne>> claimers = active->claimers;
    // Dropped before the handlers run, so a handler that begins the same id anew keeps its new
    // entry; active must not be used from here on.
    if (phase != Phase::Moved)
        touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                      [&](const ActiveTouch& t) { return t.touch.get() == touch.get(); }),
                       touches_.end());
    Event event(Event::Type::Touch);
    for (auto& listener : claimers) {
        if (!listener->isCallable()) continue;
        auto handler = phase == Phase::Moved   ? listener->onTouchMoved
                       : phase == Phase::Ended ? listener->onTouchEnded
                                               : listener->onTouchCancelled;
        if (!handler) continue;
        event.setCurrentTarget(listener->node_);
        handler(touch.get(), &event);
        // Stopping affects this one event; after a move the claimers stay stored and can still get
        // the end.
        if (event.isStopped() || !enabled_) break;
    }
}

void EventDispatcher::dispatchTouchMoved(int id, Vec2 viewPixels) {
    dispatchClaimed(id, viewPixels, Phase::Moved);
}
void EventDispatcher::dispatchTouchEnded(int id, Vec2 viewPixels) {
    dispatchClaimed(id, viewPixels, Phase::Ended);
}
void EventDispatcher::dispatchTouchCancelled(int id, Vec2 viewPixels) {
    dispatchClaimed(id, viewPixels, Phase::Cancelled);
}

void EventDispatcher::dispatchKey(KeyCode code, bool pressed) {
    if (!enabled_) return;
    Event event(Event::Type::Keyboard);
    // Keys are not claimed: a release is offered to the listeners present then, whether or not
    // they saw the press.
    for (auto& l : orderedListeners(EventListener::Type::Keyboard)) {
        auto* listener = static_cast<EventListenerKeyboard*>(l.get());
        if (!listener->isCallable()) continue;
        auto handler = pressed ? listener->onKeyPressed : listener->onKeyReleased;
        if (!handler) continue;
        event.setCurrentTarget(listener->node_);
        handler(code, &event);
        if (event.isStopped() || !enabled_) break;
    }
}

}  // namespace mt
