/*
 * Keeps one table of screens, used both to list them by name and to switch to one, and ties the
 * start and end of a run to the game's process-wide objects. Switching scenes and delivering
 * messages are static: they act on those shared objects and touch no member of the session. The
 * session's one field records that the shutdown has run.
 */
#include "app/game_session.h"

#include <iterator>

#include "bridge/ndk_helper.h"
#include "engine/audio/audio_engine.h"
#include "engine/director/director.h"
#include "engine/director/transition_fade.h"
#include "engine/input/event_dispatcher.h"
#include "engine/net/http_client.h"
#include "engine/render/texture_cache.h"
#include "engine/storage/settings.h"
#include "promo/promotion.h"
#include "promo/settings_keys.h"
#include "scenes/game_play_scene_cutting_crop.h"
#include "scenes/game_play_scene_dressing.h"
#include "scenes/game_play_scene_eating.h"
#include "scenes/game_play_scene_going_to_market.h"
#include "scenes/game_play_scene_growing.h"
#include "scenes/game_play_scene_grown_vegis.h"
#include "scenes/game_play_scene_market_delivery.h"
#include "scenes/game_play_scene_post_comes.h"
#include "scenes/game_play_scene_snap_shot.h"
#include "scenes/game_play_scene_spa.h"
#include "scenes/main_menu.h"
#include "scenes/policy.h"
#include "scenes/splash.h"

namespace {

// Pairs a name with the function that builds its scene, so the table holds no scene and a screen
// is created only when asked for.
struct Screen {
    const char* className;
    mt::Scene* (*create)();
};

// The day's order; the first three are the start-up.
constexpr Screen kScreens[] = {
    {"Policy", &Policy::createScene},
    {"Splash", &Splash::createScene},
    {"MainMenu", &MainMenu::createScene},
    {"GamePlayScenePostComes", &GamePlayScenePostComes::createScene},
    {"GamePlaySceneGrowing", &GamePlaySceneGrowing::createScene},
    {"GamePlaySceneSpa", &GamePlaySceneSpa::createScene},
    {"GamePlaySceneCuttingCrop", &GamePlaySceneCuttingCrop::createScene},
    {"GamePlaySceneEating", &GamePlaySceneEating::createScene},
    {"GamePlaySceneGrownVegis", &GamePlaySceneGrownVegis::createScene},
    {"GamePlaySceneGoingToMarket", &GamePlaySceneGoingToMarket::createScene},
    {"GamePlaySceneMarketDelivery", &GamePlaySceneMarketDelivery::createScene},
    {"GamePlaySceneDressing", &GamePlaySceneDressing::createScene},
    {"GamePlaySceneSnapShot", &GamePlaySceneSnapShot::createScene},
};
// Index of GamePlayScenePostComes in kScreens, after Policy at 0, Splash at 1 and MainMenu at 2.
// It must change with the table if a start-up row is added or removed.
constexpr size_t kFirstMiniGame = 3;

}  // namespace

GameSession::GameSession(const Config& config) {
    Promotion::destroyInstance();
    Promotion::setServerAddress(config.promotionServer);
    NDKHelper::RemoveAllSelectors();
}

GameSession::~GameSession() {
    shutDown();
}

void GameSession::deliverJavaMessage(const std::string& json) {
    NDKHelper::handleIncoming(json);
}

const std::vector<std::string>& GameSession::sceneClasses() {
    // Filled from kScreens on the first call and kept until the process ends, so the returned
    // reference stays valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const Screen& s : kScreens) all.emplace_back(s.className);
        return all;
    }();
    return names;
}

bool GameSession::changeScene(const std::string& className) {
    // A name that matches no row reaches the final return before any setting, listener or scene is
    // touched.
    for (size_t i = 0; i < std::size(kScreens); ++i) {
        if (className != kScreens[i].className) continue;
        // The play button leaves the main menu so; every later screen finds it so.
        if (i >= kFirstMiniGame) mt::Settings::getInstance()->setBoolForKey(setting::kIsOnMain, false);
        mt::Director* director = mt::Director::getInstance();
        director->getEventDispatcher()->removeAllEventListeners();
        // Built only now: its build step registers the new scene's own listeners.
        director->replaceScene(mt::TransitionFade::create(0.5f, kScreens[i].create()));
        return true;
    }
    return false;
}

void GameSession::shutDown() {
    // Makes a second call do nothing, such as the destructor's after an explicit shutDown.
    if (down_) return;
    down_ = true;
    // Scenes end first, while the services released below still exist for them to use.
    mt::Director::getInstance()->reset();
    NDKHelper::RemoveAllSelectors();
    Promotion::destroyInstance();
    mt::HttpClient::destroyInstance();
    mt::Settings::destroyInstance();
    mt::AudioEngine::destroyInstance();
    mt::TextureCache::instance().removeAllTextures();
}
