// What a script's `expect` line holds the run to, judged on the shown scene as it is drawn:
//   scene CLASS     the shown scene's class is CLASS (the runner gives it up to
//                   `kSceneChangeSeconds` of game time to become it);
//   visible NAME    a node whose name or picture file is NAME is drawn: it and every node above it
//                   are visible, its displayed opacity is above 0 and its box lies at least in
//                   part on the 960 x 640 design area;
//   enabled NAME    a menu or menu item whose name or picture file is NAME is enabled.
// Each check answers "" when it holds, else what was there instead, in words for the line the
// run ends with. The checks read the node tree only, as the node dump does.
#pragma once

#include <string>

namespace mt {
class Scene;
}

namespace host {

constexpr double kSceneChangeSeconds = 2.0;

// What the shown scene is instead of `className` ("" when it is that scene).
std::string sceneMismatch(const mt::Scene* shown, const std::string& className);
// Why no node named or showing `name` is drawn in `shown` ("" when one is).
std::string notShown(mt::Scene* shown, const std::string& name);
// Why no menu or menu item named or showing `name` is enabled in `shown` ("" when one is).
std::string notEnabled(mt::Scene* shown, const std::string& name);

}  // namespace host
