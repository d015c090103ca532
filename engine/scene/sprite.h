// A node that shows a picture (or a rectangle of one). Its content size is the shown rectangle's
// size; its default anchor is the centre. A missing picture gives an empty 0 x 0 sprite (the
// texture cache logs it once) that draws nothing.
//
// Ownership: retains its texture.
#pragma once

#include <string>

#include "engine/scene/node.h"

namespace mt {

class Texture2D;

class Sprite : public Node {
  public:
    // Null only when `file` is empty.
    static Sprite* create(const std::string& file);
    // Null only when `texture` is null.
    static Sprite* createWithTexture(Texture2D* texture);
    bool init() override;

    const char* getKindName() const override { return "sprite"; }
    // The file it shows, as the game named it.
    std::string getPictureName() const override { return file_; }

    // Content size and texture rectangle become the whole picture's.
    void setTexture(const std::string& file);
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return texture_.get(); }
    // In the picture's pixels, y from the top; content size becomes the rectangle's size.
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return textureRect_; }

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }
    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    void draw(DrawList& list, const Affine& world, uint8_t opacity) override;

  protected:
    Sprite() = default;

  private:
    RefPtr<Texture2D> texture_;
    std::string file_;
    Rect textureRect_;
    BlendFunc blend_ = BlendFunc::alphaPremultiplied();
    bool flippedX_ = false;
    bool flippedY_ = false;
};

}  // namespace mt
