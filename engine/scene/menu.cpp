/*
 * Turns touches into item presses: a listener made on entry feeds the private touch handlers,
 * which share `selectedItem_`, `tracking_`, `trackedTouch_` and `pressDropped_`. A claimed touch
 * runs from `touchBegan` through its moves to an end or a cancel, and both of those clear the
 * press. `setEnabled`, `setVisible` and `onExit` go through `dropPress`, which empties the
 * selection but keeps the finger tracked.
 */
#include "engine/scene/menu.h"

#include "engine/director/director.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch.h"
#include "engine/scene/menu_item_image.h"

namespace mt {

Menu* Menu::create() {
    return createWithItems({});
}

Menu* Menu::createWithItems(std::initializer_list<MenuItemImage*> items) {
    auto* menu = new Menu();
    menu->init();
    for (MenuItemImage* item : items) menu->addChild(item);
    menu->autorelease();
    return menu;
}

bool Menu::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0.f, 0.f});
    setContentSize(kDesignSize);
    setCascadeOpacityEnabled(true);
    return true;
}

void Menu::onEnter() {
    Node::onEnter();
    // Leaving without cleanup and entering again keeps the registered listener, so no second one
    // is added; `cleanup` resets it, and the next entry builds another.
    if (listener_ && listener_->isRegistered()) return;
    // A new listener: a finger the old one followed will never end here.
    touchCancelled();
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    listener_->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    listener_->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t); };
    listener_->onTouchCancelled = [this](Touch*, Event*) { touchCancelled(); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_.get(),
                                                                                          this);
}

void Menu::onExit() {
    dropPress();
    Node::onExit();
}

void Menu::cleanup() {
    listener_.reset();
    selectedItem_.reset();
    tracking_ = false;
    Node::cleanup();
}

void Menu::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) dropPress();
}

void Menu::setVisible(bool visible) {
    Node::setVisible(visible);
    if (!visible) dropPress();
}

bool Menu::inPlay() const {
    if (!enabled_ || !running_) return false;
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

void Menu::dropPress() {
    if (!tracking_) return;
    // `tracking_` stays set, so another finger is still refused until this one ends or is
    // cancelled.
    pressDropped_ = true;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_.reset();
}

MenuItemImage* Menu::itemAt(Vec2 designPoint) const {
    // Sorted children run back to front, so the reverse walk meets the top item first. The test is
    // made in the item's own space and so follows its scale and rotation.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        auto* item = dynamic_cast<MenuItemImage*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        const Size& s = item->getContentSize();
        if (Rect(0.f, 0.f, s.width, s.height).containsPoint(item->convertToNodeSpace(designPoint)))
            return item;
    }
    return nullptr;
}

bool Menu::touchBegan(Touch* touch) {
    // The same id beginning again means the dispatcher dropped that finger's end.
    if (tracking_ && touch->getID() != trackedTouch_) return false;
    if (!inPlay()) return false;
    sortChildrenIfNeeded();
    MenuItemImage* item = itemAt(touch->getLocation());
    if (!item) return false;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = item;
    tracking_ = true;
    pressDropped_ = false;
    trackedTouch_ = touch->getID();
    item->selected();
    return true;
}

void Menu::touchMoved(Touch* touch) {
    if (!inPlay()) dropPress();
    if (pressDropped_) return;
    MenuItemImage* item = itemAt(touch->getLocation());
    // A null item means the finger is off every button: the selection empties but the press lives
    // on, and sliding onto any item, not just the first, selects it.
    if (item == selectedItem_.get()) return;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = item;
    if (item) item->selected();
}

void Menu::touchEnded(Touch* touch) {
    if (!inPlay()) dropPress();
    tracking_ = false;
    pressDropped_ = false;
    // The local reference keeps the item alive while its callback runs, even if that removes it
    // from the menu. The press is already cleared by then, so a callback that disables the menu
    // finds nothing to drop.
    RefPtr<MenuItemImage> item = selectedItem_;
    selectedItem_.reset();
    if (!item) return;
    item->unselected();
    if (itemAt(touch->getLocation()) == item.get()) item->activate();
}

void Menu::touchCancelled() {
    tracking_ = false;
    pressDropped_ = false;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_.reset();
}

}  // namespace mt
