#include "scenes/game_play_scene_market_delivery.h"

#include "base/screen_factory.h"
#include "scenes/game_play_scene_going_to_market.h"
#include "scenes/game_play_scene_dressing.h"

mt::Scene* GamePlaySceneMarketDelivery::createScene() { return createScreenScene<GamePlaySceneMarketDelivery>("GamePlaySceneMarketDelivery"); }

GamePlaySceneMarketDelivery* GamePlaySceneMarketDelivery::create() { return createScreen<GamePlaySceneMarketDelivery>(); }

bool GamePlaySceneMarketDelivery::init() {
    if (!loadAd::init()) return false;
    Options options;
    buildFrame(this, [this](mt::Ref* sender) { eventHandler(sender); }, options);
    return true;
}

void GamePlaySceneMarketDelivery::eventHandler(mt::Ref* sender) {
    answerButton(this);
    if (sender == backItem) leaveThrough(backItem, GamePlaySceneGoingToMarket::createScene());
    else if (sender == nextItem) leaveThrough(nextItem, GamePlaySceneDressing::createScene());
}
