// A full-screen node (position (0, 0), anchor (0, 0), 960 x 640) holding menu items placed in its
// space. When it enters it registers its own touch listener (scene-graph priority, swallowing):
// it claims a touch that begins on one of its visible, enabled items (the menu itself visible,
// enabled and running, and no ancestor hidden), shows that item selected, re-selects as the
// finger moves, and on release inside the item runs the item's callback once. A release outside
// does nothing. It follows one finger at a time: a second finger that lands while the first is
// down is left to the listeners below, so no item stays selected and the first finger's release
// still counts. A press outlives no change that takes the menu out of play: when the menu is
// disabled, hidden or leaves the tree while a finger is down on it (or is found hidden under a
// hidden ancestor at the finger's next move or release), the item is shown unselected and that
// finger activates nothing, even if the menu comes back before it is lifted. Passes its opacity
// on to its children.
#pragma once

#include <initializer_list>

#include "engine/scene/node.h"

namespace mt {

class EventListenerTouchOneByOne;
class MenuItemImage;
class Touch;

class Menu : public Node {
  public:
    static Menu* create();
    static Menu* createWithItems(std::initializer_list<MenuItemImage*> items);
    bool init() override;

    const char* getKindName() const override { return "menu"; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void setVisible(bool visible) override;

    void onEnter() override;
    void onExit() override;
    void cleanup() override;

  protected:
    Menu() = default;

  private:
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch);
    void touchCancelled();
    // Front-most visible, enabled item under the design point, or null.
    MenuItemImage* itemAt(Vec2 designPoint) const;
    // Enabled, running, and neither it nor an ancestor hidden.
    bool inPlay() const;
    // The finger that is down stays the menu's, but its release activates nothing.
    void dropPress();

    RefPtr<EventListenerTouchOneByOne> listener_;
    RefPtr<MenuItemImage> selectedItem_;
    bool tracking_ = false;      // a finger is down on the menu
    int trackedTouch_ = 0;       // its id
    bool pressDropped_ = false;  // that finger's press was taken out of play
    bool enabled_ = true;
};

}  // namespace mt
