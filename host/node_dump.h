// The runner's node dump and the name a screen is known by.
//
// A dump is one JSON object {"t", "class", "nodes": [...]} listing every node below the scene,
// parents before children (depth first). A node's "path" is the index of each child on the way
// down from the scene, joined by "/": the screen's layer is "0", its fourth child "0/3". Children
// are counted in drawing order (local z, then order of addition): the order a node keeps them in
// once drawn, and the same whether or not a frame has been drawn yet. During a fade the incoming
// scene is dumped.
#pragma once

#include <jansson.h>

#include <string>

namespace mt {
class Scene;
}

namespace host {

// The scene the game is showing: the incoming scene during a fade, else the running scene.
mt::Scene* shownScene();
// The screen's class name: the name of the scene's layer (its first child), as the game names
// each screen's layer after its class; "" without one.
std::string screenClassName(const mt::Scene* scene);
// A new JSON object (the caller owns it) of `scene`'s tree at game time `t`.
json_t* dumpScene(mt::Scene* scene, double t);

}  // namespace host
