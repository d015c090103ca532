// The dress-up scene. For now only its frame: back leads to the previous scene of the day.
#pragma once

#include "base/load_ad.h"
#include "base/scene_frame.h"

namespace mt {
class Ref;
class Scene;
}  // namespace mt

class GamePlaySceneDressing : public loadAd, public SceneFrame {
public:
    static mt::Scene* createScene();
    static GamePlaySceneDressing* create();

    GamePlaySceneDressing() = default;
    bool init() override;
    void eventHandler(mt::Ref* sender);
};
