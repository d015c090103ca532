/*
 * Places pictures and gives clouds their endless motion. addSky combines the other two helpers,
 * starting each cloud at the point its loop returns to, so the first round matches later ones.
 */
#include "base/scene_pictures.h"

#include "engine/action/actions.h"
#include "engine/scene/sprite.h"

namespace pictures {

mt::Sprite* addSprite(mt::Node* parent, const std::string& file, mt::Vec2 at, int z) {
    mt::Sprite* sprite = mt::Sprite::create(file);
    sprite->setPosition(at);
    parent->addChild(sprite, z);
    return sprite;
}

void driftForever(mt::Node* cloud, mt::Vec2 from, mt::Vec2 to, float pause) {
    // A pause of 0 or less puts a null in the middle slot, leaving just the move and the jump
    // back.
    cloud->runAction(mt::RepeatForever::create(mt::Sequence::create(
        {mt::MoveTo::create(15.f, to), pause > 0.f ? mt::DelayTime::create(pause) : nullptr,
         mt::Place::create(from)})));
}

std::tuple<mt::Sprite*, mt::Sprite*, mt::Sprite*> addSky(mt::Node* parent, float firstCloudPause) {
    mt::Sprite* sky = addSprite(parent, "Main/sky.png", {480.f, 320.f});
    mt::Sprite* cloudA = addSprite(parent, "Main/cloud-1.png", {-500.f, 501.5f});
    driftForever(cloudA, {-500.f, 501.5f}, {1300.f, 501.5f}, firstCloudPause);
    mt::Sprite* cloudB = addSprite(parent, "Main/cloud-1.png", {1200.f, 501.5f});
    // Cloud B crosses 1700 units in 15 s and waits 15 s, a 30 s round.
    driftForever(cloudB, {1200.f, 501.5f}, {-500.f, 501.5f}, 15.f);
    return {sky, cloudA, cloudB};
}

}  // namespace pictures
