#include "app/game_session.h"

#include "bridge/ndk_helper.h"
#include "engine/audio/audio_engine.h"
#include "engine/director/director.h"
#include "engine/net/http_client.h"
#include "engine/render/texture_cache.h"
#include "engine/storage/settings.h"
#include "promo/promotion.h"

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

void GameSession::shutDown() {
    if (down_) return;
    down_ = true;
    mt::Director::getInstance()->reset();
    NDKHelper::RemoveAllSelectors();
    Promotion::destroyInstance();
    mt::HttpClient::destroyInstance();
    mt::Settings::destroyInstance();
    mt::AudioEngine::destroyInstance();
    mt::TextureCache::instance().removeAllTextures();
}
