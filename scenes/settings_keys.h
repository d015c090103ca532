// The settings keys the screens own (the first launch's policy screen writes them). The stored
// names are the persisted format and never change.
#pragma once

namespace setting {

inline constexpr const char* kTotalCoins = "totalCoins";
inline constexpr const char* kCurrentLevel = "currentLevel";
// "scene_0" .. "scene_9": whether each mini-game scene is open.
inline constexpr const char* kScenePrefix = "scene_";

}  // namespace setting
