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
    cloud->runAction(mt::RepeatForever::create(mt::Sequence::create(
        {mt::MoveTo::create(15.f, to), pause > 0.f ? mt::DelayTime::create(pause) : nullptr,
         mt::Place::create(from)})));
}

}  // namespace pictures
