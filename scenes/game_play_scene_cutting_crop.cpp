#include "scenes/game_play_scene_cutting_crop.h"

#include "base/screen_factory.h"
#include "scenes/game_play_scene_spa.h"
#include "scenes/game_play_scene_eating.h"

mt::Scene* GamePlaySceneCuttingCrop::createScene() { return createScreenScene<GamePlaySceneCuttingCrop>("GamePlaySceneCuttingCrop"); }

GamePlaySceneCuttingCrop* GamePlaySceneCuttingCrop::create() { return createScreen<GamePlaySceneCuttingCrop>(); }

bool GamePlaySceneCuttingCrop::init() {
    if (!loadAd::init()) return false;
    Options options;
    buildFrame(this, [this](mt::Ref* sender) { eventHandler(sender); }, options);
    return true;
}

void GamePlaySceneCuttingCrop::eventHandler(mt::Ref* sender) {
    answerButton(this);
    if (sender == backItem) leaveThrough(backItem, GamePlaySceneSpa::createScene());
    else if (sender == nextItem) leaveThrough(nextItem, GamePlaySceneEating::createScene());
}
