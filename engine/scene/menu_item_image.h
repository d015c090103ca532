// A button made of two pictures: the normal one, and the selected one shown while a finger is on
// it (the normal one again when no selected picture is given). A menu selects, unselects and
// activates it; `activate` runs the callback. Its content size is the normal picture's; anchor
// at the centre. Passes its opacity on to its children.
//
// Ownership: retains both picture sprites (they are drawn by the item, not children of it).
#pragma once

#include <functional>
#include <string>

#include "engine/scene/node.h"

namespace mt {

class Sprite;

class MenuItemImage : public Node {
  public:
    using Callback = std::function<void(Ref* sender)>;

    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 Callback callback);

    const char* getKindName() const override { return "menu_item"; }
    std::string getPictureName() const override;

    // A disabled item is skipped by its menu (and unselected).
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void selected();
    void unselected();
    bool isSelected() const { return selected_; }
    // Runs the callback (only when enabled).
    void activate();
    void setCallback(Callback callback) { callback_ = std::move(callback); }

    Sprite* getNormalImage() const { return normal_.get(); }
    // Null when the item has no selected picture.
    Sprite* getSelectedImage() const { return selectedImage_.get(); }

    void draw(DrawList& list, const Affine& world, uint8_t opacity) override;

  protected:
    MenuItemImage() = default;

  private:
    RefPtr<Sprite> normal_;
    RefPtr<Sprite> selectedImage_;
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

}  // namespace mt
