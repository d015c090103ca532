#include "scenes/game_play_scene_growing.h"

#include "base/screen_factory.h"
#include "scenes/game_play_scene_post_comes.h"
#include "scenes/game_play_scene_spa.h"

mt::Scene* GamePlaySceneGrowing::createScene() { return createScreenScene<GamePlaySceneGrowing>("GamePlaySceneGrowing"); }

GamePlaySceneGrowing* GamePlaySceneGrowing::create() { return createScreen<GamePlaySceneGrowing>(); }

bool GamePlaySceneGrowing::init() {
    if (!loadAd::init()) return false;
    buildFrame(this, [this](mt::Ref* sender) { eventHandler(sender); });
    return true;
}

void GamePlaySceneGrowing::eventHandler(mt::Ref* sender) {
    answerButton(this);
    if (sender == backItem) {
        leaveThrough(backItem, GamePlayScenePostComes::createScene());
    } else if (sender == nextItem) {
        leaveThrough(nextItem, GamePlaySceneSpa::createScene());
    }
}
