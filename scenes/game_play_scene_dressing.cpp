#include "scenes/game_play_scene_dressing.h"

#include "base/screen_factory.h"
#include "scenes/game_play_scene_market_delivery.h"

mt::Scene* GamePlaySceneDressing::createScene() { return createScreenScene<GamePlaySceneDressing>("GamePlaySceneDressing"); }

GamePlaySceneDressing* GamePlaySceneDressing::create() { return createScreen<GamePlaySceneDressing>(); }

bool GamePlaySceneDressing::init() {
    if (!loadAd::init()) return false;
    Options options;
    options.nextButton = false;
    buildFrame(this, [this](mt::Ref* sender) { eventHandler(sender); }, options);
    return true;
}

void GamePlaySceneDressing::eventHandler(mt::Ref* sender) {
    answerButton(this);
    if (sender == backItem) leaveThrough(backItem, GamePlaySceneMarketDelivery::createScene());
}
