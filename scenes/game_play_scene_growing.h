// The planting scene (digging, sowing, watering). For now only its frame: back leads to the letter
// scene, next to the hen spa.
#pragma once

#include "base/load_ad.h"
#include "base/scene_frame.h"

namespace mt {
class Ref;
class Scene;
}  // namespace mt

class GamePlaySceneGrowing : public loadAd, public SceneFrame {
public:
    static mt::Scene* createScene();
    static GamePlaySceneGrowing* create();

    GamePlaySceneGrowing() = default;
    bool init() override;
    void eventHandler(mt::Ref* sender);
};
