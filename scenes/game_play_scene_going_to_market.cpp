#include "scenes/game_play_scene_going_to_market.h"

#include "base/screen_factory.h"
#include "scenes/game_play_scene_grown_vegis.h"
#include "scenes/game_play_scene_market_delivery.h"

mt::Scene* GamePlaySceneGoingToMarket::createScene() { return createScreenScene<GamePlaySceneGoingToMarket>("GamePlaySceneGoingToMarket"); }

GamePlaySceneGoingToMarket* GamePlaySceneGoingToMarket::create() { return createScreen<GamePlaySceneGoingToMarket>(); }

bool GamePlaySceneGoingToMarket::init() {
    if (!loadAd::init()) return false;
    Options options;
    buildFrame(this, [this](mt::Ref* sender) { eventHandler(sender); }, options);
    return true;
}

void GamePlaySceneGoingToMarket::eventHandler(mt::Ref* sender) {
    answerButton(this);
    if (sender == backItem) leaveThrough(backItem, GamePlaySceneGrownVegis::createScene());
    else if (sender == nextItem) leaveThrough(nextItem, GamePlaySceneMarketDelivery::createScene());
}
