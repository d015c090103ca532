// The small steps every screen's build step repeats for its pictures: put a picture on a parent
// node, send a cloud drifting across the sky for good, and the sky with its two clouds that every
// screen is drawn on.
//
// Ownership: the sprite belongs to `parent` (the returned pointer is a plain pointer into that
// tree); the cloud's actions belong to the cloud and end with it or when its actions are stopped.
#pragma once

#include <string>
#include <tuple>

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

// Adds to `parent`, at z 0 and in this order: "Main/sky.png" at (480, 320); cloud A,
// "Main/cloud-1.png" drifting from (-500, 501.5) to (1300, 501.5) and waiting
// `firstCloudPause` seconds; cloud B, the same picture drifting from (1200, 501.5) to
// (-500, 501.5) and waiting 15 s. Returns the sky, cloud A and cloud B, for `std::tie`.
std::tuple<mt::Sprite*, mt::Sprite*, mt::Sprite*> addSky(mt::Node* parent, float firstCloudPause);

}  // namespace pictures
