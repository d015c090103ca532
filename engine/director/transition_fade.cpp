#include "engine/director/transition_fade.h"

#include <algorithm>

#include "engine/render/draw_list.h"

namespace mt {

TransitionFade* TransitionFade::create(float duration, Scene* scene) {
    if (!scene) return nullptr;
    auto* t = new TransitionFade();
    t->init();
    t->duration_ = std::max(duration, 0.f);
    t->in_ = scene;
    t->autorelease();
    return t;
}

void TransitionFade::start(Scene* outgoing, double now) {
    out_ = outgoing;
    startTime_ = now;
    elapsed_ = 0.0;
}

bool TransitionFade::isFinished() const {
    // A hair of slack so that a duration reached by summing frame intervals counts as reached.
    return elapsed_ + 1e-6 >= duration_;
}

uint8_t TransitionFade::getBlackOpacity() const {
    if (duration_ <= 0.f) return 0;
    double half = duration_ / 2.0;
    double k = elapsed_ < half ? elapsed_ / half : 1.0 - (elapsed_ - half) / half;
    return static_cast<uint8_t>(std::clamp(k, 0.0, 1.0) * 255.0 + 0.5);
}

void TransitionFade::onEnter() {
    Scene::onEnter();
    if (out_) out_->onExitTransitionDidStart();
    in_->onEnter();
}

void TransitionFade::finish() {
    if (out_) {
        out_->onExit();
        out_->cleanup();
        // Freed at the end of the frame: the outgoing scene's own code may have asked for this.
        out_->retain();
        out_->autorelease();
        out_.reset();
    }
    in_->onEnterTransitionDidFinish();
}

void TransitionFade::visit(DrawList& list, const Affine&, uint8_t) {
    bool firstHalf = elapsed_ < duration_ / 2.0;
    Node::drawTree(firstHalf ? out_.get() : in_.get(), list);
    DrawQuad black;
    black.texRect = Rect(0.f, 0.f, contentSize_.width, contentSize_.height);
    black.bl = {0.f, 0.f};
    black.br = {contentSize_.width, 0.f};
    black.tl = {0.f, contentSize_.height};
    black.tr = {contentSize_.width, contentSize_.height};
    black.color = Color4B{0, 0, 0, getBlackOpacity()};
    list.add(black);
}

}  // namespace mt
