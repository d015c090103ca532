/*
 * Keeps two sprites in one node and shows the one selected_ picks, falling back to the normal one.
 * The sprites are not children, so draw hands them their transform and opacity itself, and
 * getPictureName makes the same choice.
 */
#include "engine/scene/menu_item_image.h"

#include "engine/scene/sprite.h"

namespace mt {

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     Callback callback) {
    auto* item = new MenuItemImage();
    item->init();
    item->setAnchorPoint({0.5f, 0.5f});
    item->setCascadeOpacityEnabled(true);
    item->normal_ = Sprite::create(normalFile);
    item->selectedImage_ = Sprite::create(selectedFile);
    // The pictures sit in the item's own space with their corner at the origin.
    for (Sprite* picture : {item->normal_.get(), item->selectedImage_.get()})
        if (picture) picture->setAnchorPoint({0.f, 0.f});
    if (item->normal_) item->setContentSize(item->normal_->getContentSize());
    item->callback_ = std::move(callback);
    item->autorelease();
    return item;
}

std::string MenuItemImage::getPictureName() const {
    Sprite* shown = selected_ && selectedImage_ ? selectedImage_.get() : normal_.get();
    return shown ? shown->getPictureName() : std::string();
}

void MenuItemImage::setEnabled(bool enabled) {
    enabled_ = enabled;
    // Clears the selected look at once, even if a finger is still on the item.
    if (!enabled) unselected();
}

void MenuItemImage::selected() {
    selected_ = true;
}
void MenuItemImage::unselected() {
    selected_ = false;
}

void MenuItemImage::activate() {
    if (!enabled_ || !callback_) return;
    // The callback may remove the item or replace the scene; keep both alive until it returns.
    RefPtr<MenuItemImage> self(this);
    // Runs a copy, so a callback that calls setCallback does not destroy the function being
    // executed.
    Callback callback = callback_;
    callback(this);
}

void MenuItemImage::draw(DrawList& list, const Affine& world, uint8_t opacity) {
    Sprite* shown = selected_ && selectedImage_ ? selectedImage_.get() : normal_.get();
    if (!shown) return;
    // Opacity 128 over a sprite at 128 gives 16384 / 255 = 64; the product is an int, so it does
    // not wrap at 255.
    uint8_t combined = static_cast<uint8_t>(opacity * shown->getOpacity() / 255);
    shown->draw(list, world * shown->getNodeToParentTransform(), combined);
}

}  // namespace mt
