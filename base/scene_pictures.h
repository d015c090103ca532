// The two small steps every screen's build step repeats for its pictures: put a picture on a
// parent node, and send a cloud drifting across the sky for good.
//
// Ownership: the sprite belongs to `parent` (the returned pointer is a plain pointer into that
// tree); the cloud's actions belong to the cloud and end with it or when its actions are stopped.
#pragma once

#include <string>

#include "engine/core/math.h"

namespace mt {
class Node;
class Sprite;
}  // namespace mt

namespace pictures {

// A sprite of `file` centred at `at`, added to `parent` with z-order `z`.
mt::Sprite* addSprite(mt::Node* parent, const std::string& file, mt::Vec2 at, int z = 0);

// Forever: from where it stands to `to` in 15 s, then `pause` seconds out of sight (none when
// 0), then back at `from` in the same frame. The cloud should stand at `from` to begin with.
void driftForever(mt::Node* cloud, mt::Vec2 from, mt::Vec2 to, float pause);

}  // namespace pictures
