// One frame's drawing, as a flat list of textured quads in design space, in drawing order.
// The scene graph appends to it while it is visited; a render backend (window or software)
// turns it into pixels. Nothing here touches SDL or pixman.
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace mt {

class Texture2D;

struct DrawQuad {
    // Picture to sample, or null for a solid quad of `color` (the fade's black, for instance).
    const Texture2D* texture = nullptr;
    // Source rectangle in the picture's own pixels, y counted from the top.
    Rect texRect;
    // Corners in design space: bottom-left, bottom-right, top-left, top-right of the source
    // rectangle as drawn.
    Vec2 bl, br, tl, tr;
    // Tint (rgb) and opacity (a), multiplied with the picture; straight colour, not
    // premultiplied (the backends premultiply it, as the pictures are).
    Color4B color;
    BlendFunc blend = BlendFunc::alphaPremultiplied();
};

class DrawList {
  public:
    void clear() { quads_.clear(); }
    void add(const DrawQuad& q) { quads_.push_back(q); }
    // Appends a picture's rectangle of size `size` (design units) placed by `world`
    // (local (0,0)..(w,h) -> design space).
    void addPicture(const Texture2D* texture, const Rect& texRect, const Size& size, const Affine& world,
                    Color4B color, BlendFunc blend);
    const std::vector<DrawQuad>& quads() const { return quads_; }
    std::vector<DrawQuad>& quads() { return quads_; }
    bool empty() const { return quads_.empty(); }

  private:
    std::vector<DrawQuad> quads_;
};

}  // namespace mt
