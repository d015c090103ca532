/*
 * Places a picture by running the four corners of its local rectangle through `world`, so
 * rotation, scale and skew end up in the quad's corners.
 */
#include "engine/render/draw_list.h"

namespace mt {

void DrawList::addPicture(const Texture2D* texture, const Rect& texRect, const Size& size,
                          const Affine& world, Color4B color, BlendFunc blend) {
    DrawQuad q;
    q.texture = texture;
    q.texRect = texRect;
    q.bl = world.apply({0.f, 0.f});
    q.br = world.apply({size.width, 0.f});
    q.tl = world.apply({0.f, size.height});
    q.tr = world.apply({size.width, size.height});
    q.color = color;
    q.blend = blend;
    quads_.push_back(q);
}

}  // namespace mt
