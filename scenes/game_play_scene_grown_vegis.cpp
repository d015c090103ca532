#include "scenes/game_play_scene_grown_vegis.h"

#include "base/screen_factory.h"
#include "scenes/game_play_scene_eating.h"
#include "scenes/game_play_scene_going_to_market.h"

mt::Scene* GamePlaySceneGrownVegis::createScene() { return createScreenScene<GamePlaySceneGrownVegis>("GamePlaySceneGrownVegis"); }

GamePlaySceneGrownVegis* GamePlaySceneGrownVegis::create() { return createScreen<GamePlaySceneGrownVegis>(); }

bool GamePlaySceneGrownVegis::init() {
    if (!loadAd::init()) return false;
    Options options;
    buildFrame(this, [this](mt::Ref* sender) { eventHandler(sender); }, options);
    return true;
}

void GamePlaySceneGrownVegis::eventHandler(mt::Ref* sender) {
    answerButton(this);
    if (sender == backItem) leaveThrough(backItem, GamePlaySceneEating::createScene());
    else if (sender == nextItem) leaveThrough(nextItem, GamePlaySceneGoingToMarket::createScene());
}
