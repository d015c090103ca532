// What a listener is handed along with a touch or a key: the kind of event, the node the
// listener is bound to (null for fixed-priority listeners) and a way to stop the event from
// reaching later listeners.
#pragma once

namespace mt {

class Node;

class Event {
  public:
    enum class Type { Touch, Keyboard };

    explicit Event(Type type) : type_(type) {}
    Type getType() const { return type_; }
    // Later listeners of this dispatch do not see the event.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    Node* getCurrentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* node) { currentTarget_ = node; }

  private:
    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

}  // namespace mt
