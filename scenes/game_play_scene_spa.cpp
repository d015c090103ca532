#include "scenes/game_play_scene_spa.h"

#include "base/screen_factory.h"
#include "scenes/game_play_scene_growing.h"
#include "scenes/game_play_scene_cutting_crop.h"

mt::Scene* GamePlaySceneSpa::createScene() { return createScreenScene<GamePlaySceneSpa>("GamePlaySceneSpa"); }

GamePlaySceneSpa* GamePlaySceneSpa::create() { return createScreen<GamePlaySceneSpa>(); }

bool GamePlaySceneSpa::init() {
    if (!loadAd::init()) return false;
    Options options;
    buildFrame(this, [this](mt::Ref* sender) { eventHandler(sender); }, options);
    return true;
}

void GamePlaySceneSpa::eventHandler(mt::Ref* sender) {
    answerButton(this);
    if (sender == backItem) leaveThrough(backItem, GamePlaySceneGrowing::createScene());
    else if (sender == nextItem) leaveThrough(nextItem, GamePlaySceneCuttingCrop::createScene());
}
