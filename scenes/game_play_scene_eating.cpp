#include "scenes/game_play_scene_eating.h"

#include "base/screen_factory.h"
#include "scenes/game_play_scene_cutting_crop.h"
#include "scenes/game_play_scene_grown_vegis.h"

mt::Scene* GamePlaySceneEating::createScene() { return createScreenScene<GamePlaySceneEating>("GamePlaySceneEating"); }

GamePlaySceneEating* GamePlaySceneEating::create() { return createScreen<GamePlaySceneEating>(); }

bool GamePlaySceneEating::init() {
    if (!loadAd::init()) return false;
    Options options;
    buildFrame(this, [this](mt::Ref* sender) { eventHandler(sender); }, options);
    return true;
}

void GamePlaySceneEating::eventHandler(mt::Ref* sender) {
    answerButton(this);
    if (sender == backItem) leaveThrough(backItem, GamePlaySceneCuttingCrop::createScene());
    else if (sender == nextItem) leaveThrough(nextItem, GamePlaySceneGrownVegis::createScene());
}
