/*
 * Shows a texture, or a rectangle of it, as one quad per draw. Both setTexture overloads lead to
 * setTextureRect, which keeps the content size equal to the shown rectangle, and draw then uses
 * both.
 */
#include "engine/scene/sprite.h"

#include <utility>

#include "engine/render/draw_list.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"

namespace mt {

Sprite* Sprite::create(const std::string& file) {
    if (file.empty()) return nullptr;
    Sprite* s = new Sprite();
    s->init();
    s->setTexture(file);
    s->autorelease();
    return s;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    if (!texture) return nullptr;
    Sprite* s = new Sprite();
    s->init();
    s->setTexture(texture);
    s->autorelease();
    return s;
}

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

void Sprite::setTexture(const std::string& file) {
    setTexture(TextureCache::instance().addImage(file));
    // Must follow the call above, which sets file_ to the texture's own path; this restores the
    // name the caller used.
    file_ = file;
}

void Sprite::setTexture(Texture2D* texture) {
    texture_ = texture;
    file_ = texture ? texture->getPath() : std::string();
    Size size = texture ? texture->getContentSize() : Size();
    setTextureRect(Rect(0.f, 0.f, size.width, size.height));
}

void Sprite::setTextureRect(const Rect& rect) {
    textureRect_ = rect;
    setContentSize(rect.size);
}

void Sprite::draw(DrawList& list, const Affine& world, uint8_t opacity) {
    if (!texture_ || texture_->isEmpty() || contentSize_.width <= 0.f || contentSize_.height <= 0.f) return;
    list.addPicture(texture_.get(), textureRect_, contentSize_, world,
                    Color4B{color_.r, color_.g, color_.b, opacity}, blend_);
    // The flips edit the last quad in the list, so nothing may be added between addPicture and
    // this line. With both flips on, the swaps combine and each corner trades with its diagonal
    // opposite.
    DrawQuad& q = list.quads().back();
    if (flippedX_) {
        std::swap(q.bl, q.br);
        std::swap(q.tl, q.tr);
    }
    if (flippedY_) {
        std::swap(q.bl, q.tl);
        std::swap(q.br, q.tr);
    }
}

}  // namespace mt
