/*
 * Builds ready-made movements from engine actions, starts them on the node passed in, and changes
 * scenes with a fade. The looping recipes put one cycle in a sequence, ease it as a whole and
 * repeat it forever, while the single moves are eased without a repeat. The constructor and the
 * two touch methods write the same stored flag, so the last call decides its value.
 */
#include "base/animations.h"

#include <algorithm>
#include <cstdio>

#include "base/settings_keys.h"
#include "engine/action/actions.h"
#include "engine/director/director.h"
#include "engine/director/transition_fade.h"
#include "engine/storage/settings.h"

Animations::Animations() {
    mt::Settings::getInstance()->setBoolForKey(setting::kTouchState, true);
}

Animations::~Animations() = default;

void Animations::runScene(mt::Scene* scene) {
    mt::Director::getInstance()->replaceScene(mt::TransitionFade::create(0.5f, scene));
}

void Animations::enableSceneTouch() {
    mt::Settings::getInstance()->setBoolForKey(setting::kTouchState, true);
}

void Animations::disableSceneTouch() {
    mt::Settings::getInstance()->setBoolForKey(setting::kTouchState, false);
}

void Animations::ScalingWithBounce(mt::Node* node) {
    auto* cycle = mt::Sequence::create({mt::ScaleTo::create(0.5f, 1.0f), mt::ScaleTo::create(0.5f, 0.8f)});
    node->runAction(mt::RepeatForever::create(mt::EaseBounceInOut::create(cycle)));
}

// The easing bends time across the whole sequence, so a single wait or scaling need not take
// exactly t; only the full cycle lasts 4 * t, or 2 s for t = 0.5.
void Animations::scaleUpDown(mt::Node* node, float t, float s1, float s2) {
    auto* cycle = mt::Sequence::create({mt::DelayTime::create(t), mt::ScaleTo::create(t, s1),
                                        mt::DelayTime::create(t), mt::ScaleTo::create(t, s2)});
    node->runAction(mt::RepeatForever::create(mt::EaseBounceInOut::create(cycle)));
}

namespace {

// The two relative moves cancel out, so the node ends a cycle where it began and does not drift.
void swayForever(mt::Node* node, mt::Vec2 first) {
    auto* cycle = mt::Sequence::create({mt::MoveBy::create(0.5f, first), mt::MoveBy::create(0.5f, -first)});
    node->runAction(mt::RepeatForever::create(mt::EaseExponentialInOut::create(cycle)));
}

}  // namespace

void Animations::horiZontalExponentialMovement(mt::Node* node) {
    swayForever(node, mt::Vec2(10.f, 0.f));
}

void Animations::horiZontalExponentialMovementBack(mt::Node* node) {
    swayForever(node, mt::Vec2(-10.f, 0.f));
}

void Animations::verticalExponentialMovementDown(mt::Node* node) {
    swayForever(node, mt::Vec2(0.f, -10.f));
}

void Animations::MoveInWithElasticity(mt::Node* node, float x, float y, float t) {
    node->runAction(mt::EaseElasticInOut::create(mt::MoveTo::create(t, mt::Vec2(x, y))));
}

void Animations::MoveInWithExponential(mt::Node* node, float x, float y, float t) {
    node->runAction(mt::EaseExponentialInOut::create(mt::MoveTo::create(t, mt::Vec2(x, y))));
}

void Animations::playAnimation(mt::Node* node, int count, const std::string& prefix, float delay, int loops,
                               bool reverse) {
    mt::Animation* animation = mt::Animation::create();
    animation->setDelayPerUnit(delay);
    // The animation itself plays once; the repeats come from the Repeat action below.
    animation->setLoops(1);
    auto addFrame = [&](int n) {
        char name[512];
        std::snprintf(name, sizeof name, "%s%d.png", prefix.c_str(), n);
        animation->addSpriteFrameWithFile(name);
    };
    // The numbering is the artwork's: forward shows 1 .. count - 1, reversed count - 1 .. 0.
    if (!reverse) {
        for (int n = 1; n <= count - 1; ++n) addFrame(n);
    } else {
        for (int n = count - 1; n >= 0; --n) addFrame(n);
    }
    // A negative loop count is raised to 0 first, because the cast to unsigned would turn -1 into
    // 4294967295 repeats.
    node->runAction(
        mt::Repeat::create(mt::Animate::create(animation), static_cast<unsigned>(std::max(loops, 0))));
}
