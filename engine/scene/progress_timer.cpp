/*
 * Draws a partly uncovered picture by cutting the same fraction out of the display's area and the
 * sprite's texture rectangle. The percentage, midpoint and rate give a shown rectangle, which draw
 * maps to picture pixels and adds as one picture. The sprite only supplies texture, colour,
 * opacity and blending; its own position, scale and flips are not used.
 */
#include "engine/scene/progress_timer.h"

#include <algorithm>

#include "engine/render/draw_list.h"
#include "engine/render/texture.h"
#include "engine/scene/sprite.h"

namespace mt {

namespace {

// Shown part [from, to] of one axis, as fractions of it.
void shownSpan(float midpoint, float rate, float a, float& from, float& to) {
    // At a = 0.25 with rate 1, f is 0.25: midpoint 0.5 shows 0.375 to 0.625, midpoint 0 shows 0 to
    // 0.25. Rate 0 makes f 1, so that axis is shown whole.
    float f = (1.f - rate) + rate * a;
    from = midpoint * (1.f - f);
    to = midpoint + f * (1.f - midpoint);
}

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    if (!sprite) return nullptr;
    auto* timer = new ProgressTimer();
    timer->init();
    timer->setAnchorPoint({0.5f, 0.5f});
    timer->sprite_ = sprite;
    // The size is taken once; a later change of the sprite's size does not reach the display.
    timer->setContentSize(sprite->getContentSize());
    timer->autorelease();
    return timer;
}

std::string ProgressTimer::getPictureName() const {
    return sprite_->getPictureName();
}

void ProgressTimer::setPercentage(float percentage) {
    percentage_ = std::clamp(percentage, 0.f, 100.f);
}

Rect ProgressTimer::getShownRect() const {
    float a = percentage_ / 100.f;
    float x0, x1, y0, y1;
    shownSpan(midpoint_.x, rate_.x, a, x0, x1);
    shownSpan(midpoint_.y, rate_.y, a, y0, y1);
    const Size& s = contentSize_;
    return Rect(x0 * s.width, y0 * s.height, (x1 - x0) * s.width, (y1 - y0) * s.height);
}

void ProgressTimer::draw(DrawList& list, const Affine& world, uint8_t opacity) {
    Texture2D* texture = sprite_->getTexture();
    if (!texture || texture->isEmpty() || contentSize_.width <= 0.f || contentSize_.height <= 0.f) return;
    Rect shown = getShownRect();
    if (shown.size.width <= 0.f || shown.size.height <= 0.f) return;
    // The same part of the sprite's picture rectangle; pictures count y from the top.
    const Rect& pic = sprite_->getTextureRect();
    float kx = pic.size.width / contentSize_.width;
    float ky = pic.size.height / contentSize_.height;
    // The top edge in the picture is measured down from the display's top. If the display and
    // picture are both 20 high and y 0 to 5 is shown, the cut starts 20 - 5 = 15 below the picture
    // rectangle's top.
    Rect texRect(pic.origin.x + shown.origin.x * kx,
                 pic.origin.y + (contentSize_.height - shown.getMaxY()) * ky, shown.size.width * kx,
                 shown.size.height * ky);
    const Color3B& c = sprite_->getColor();
    uint8_t combined = static_cast<uint8_t>(opacity * sprite_->getOpacity() / 255);
    list.addPicture(texture, texRect, shown.size, world * Affine::translation(shown.origin.x, shown.origin.y),
                    Color4B{c.r, c.g, c.b, combined}, sprite_->getBlendFunc());
}

}  // namespace mt
