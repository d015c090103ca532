/*
 * Writes start values for settings that later screens read, then hands over to Splash. The writes
 * happen in init and Splash is built only when the delayed callback runs, so Splash and the
 * screens after it find the values in place.
 */
#include "scenes/policy.h"

#include <string>

#include "base/screen_factory.h"
#include "engine/action/actions.h"
#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/render/texture_cache.h"
#include "engine/storage/settings.h"
#include "scenes/splash.h"

mt::Scene* Policy::createScene() { return createScreenScene<Policy>("Policy"); }

Policy* Policy::create() { return createScreen<Policy>(); }

bool Policy::init() {
    if (!loadAd::init()) return false;
    mt::TextureCache::instance().removeAllTextures();
    mt::Settings* settings = mt::Settings::getInstance();
    settings->setBoolForKey("scaleY", false);
    settings->setIntegerForKey("adData", 0);
    settings->setIntegerForKey("totalCoins", 20);
    settings->setIntegerForKey("currentLevel", 0);
    settings->setBoolForKey("soundState", true);
    settings->setBoolForKey("effectState", true);
    settings->setBoolForKey("touchState", true);
    settings->setBoolForKey("bannerAllowed", false);
    // Of the ten flags scene_0 to scene_9, just scene_0 becomes true.
    for (int i = 0; i <= 9; ++i) settings->setBoolForKey("scene_" + std::to_string(i), i == 0);
    settings->setIntegerForKey("useCase", 2);
    settings->setIntegerForKey("load", 5);
    settings->setIntegerForKey("show", 1);
    return true;
}

void Policy::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    mt::log("policy");
    runAction(mt::Sequence::create({mt::DelayTime::create(0.4f), mt::CallFunc::create([this] {
                                        // Comes before Splash::createScene, so that listeners
                                        // added while the splash is built are not swept away with
                                        // the old ones.
                                        mt::Director::getInstance()->getEventDispatcher()->removeAllEventListeners();
                                        runScene(Splash::createScene());
                                    })}));
}
