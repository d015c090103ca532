// The hen spa and hut scene. For now only its frame: back leads to the previous scene of the day, next to the next one.
#pragma once

#include "base/load_ad.h"
#include "base/scene_frame.h"

namespace mt {
class Ref;
class Scene;
}  // namespace mt

class GamePlaySceneSpa : public loadAd, public SceneFrame {
public:
    static mt::Scene* createScene();
    static GamePlaySceneSpa* create();

    GamePlaySceneSpa() = default;
    bool init() override;
    void eventHandler(mt::Ref* sender);
};
