/*
 * Resets the stored settings and then passes control on by a timed action. The writes happen in
 * init, so they are in place before the splash is built; a failed base init returns before any of
 * them. Because they overwrite unconditionally, values saved under these keys in an earlier run do
 * not survive a start.
 */
#include "scenes/policy.h"

#include <string>

#include "base/screen_factory.h"
#include "base/settings_keys.h"
#include "bridge/settings_keys.h"
#include "engine/action/actions.h"
#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/render/texture_cache.h"
#include "engine/storage/settings.h"
#include "scenes/settings_keys.h"
#include "scenes/splash.h"

mt::Scene* Policy::createScene() {
    return createScreenScene<Policy>("Policy");
}

Policy* Policy::create() {
    return createScreen<Policy>();
}

bool Policy::init() {
    if (!loadAd::init()) return false;
    mt::TextureCache::instance().removeAllTextures();
    mt::Settings* settings = mt::Settings::getInstance();
    settings->setBoolForKey(setting::kScaleY, false);
    settings->setIntegerForKey(setting::kAdData, 0);
    settings->setIntegerForKey(setting::kTotalCoins, 20);
    settings->setIntegerForKey(setting::kCurrentLevel, 0);
    settings->setBoolForKey(setting::kSoundState, true);
    settings->setBoolForKey(setting::kEffectState, true);
    settings->setBoolForKey(setting::kTouchState, true);
    settings->setBoolForKey(setting::kBannerAllowed, false);
    // Writes ten keys, the prefix followed by 0 to 9: only the one ending in 0 becomes true, the
    // other nine false.
    for (int i = 0; i <= 9; ++i) settings->setBoolForKey(setting::kScenePrefix + std::to_string(i), i == 0);
    settings->setIntegerForKey(setting::kUseCase, 2);
    settings->setIntegerForKey(setting::kLoad, 5);
    settings->setIntegerForKey(setting::kShow, 1);
    return true;
}

void Policy::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    mt::log("policy");
    runAction(mt::Sequence::create(
        {mt::DelayTime::create(0.4f), mt::CallFunc::create([this] {
             // Must precede createScene, or listeners the splash registers while being built would
             // be removed too.
             mt::Director::getInstance()->getEventDispatcher()->removeAllEventListeners();
             runScene(Splash::createScene());
         })}));
}
