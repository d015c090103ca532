/*
 * Shows the logo screen and leads on to the main menu. `init` clears cached textures and promotion
 * settings, builds the nodes with their particles stopped, and puts a 5 s timer on the logo node.
 * `onEnterTransitionDidFinish` starts the logo's timeline and, a second later, the particles and
 * the jingle. The timer ends in `loadNextScene`, where `leaving` blocks a second change of scene.
 */
#include "scenes/splash.h"

#include "base/screen_factory.h"
#include "engine/action/actions.h"
#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/net/http_client.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/render/texture_cache.h"
#include "engine/storage/settings.h"
#include "engine/timeline/scene_file.h"
#include "engine/timeline/timeline.h"
#include "promo/promotion.h"
#include "promo/settings_keys.h"
#include "scenes/main_menu.h"

mt::Scene* Splash::createScene() {
    return createScreenScene<Splash>("Splash");
}

Splash* Splash::create() {
    return createScreen<Splash>();
}

bool Splash::init() {
    if (!loadAd::init()) return false;
    // Comes before this screen creates any picture of its own, so its own textures are not thrown
    // out.
    mt::TextureCache::instance().removeAllTextures();
    mt::Settings* settings = mt::Settings::getInstance();
    // The reset has to precede `callForLinks` below, or it would wipe what that call stores. The
    // value is the text "NULL", not an empty string.
    for (const char* key : {setting::kRulesMetaResponce, setting::kRulesExitMetaResponce,
                            setting::kExitImagePath, setting::kAdImagePath, setting::kNewImagePath})
        settings->setStringForKey(key, "NULL");
    settings->setBoolForKey(setting::kLaodingImages, true);
    settings->setBoolForKey(setting::kDownloadAdImageComplete, false);
    settings->setBoolForKey(setting::kDownloadExitImageComplete, false);
    settings->setBoolForKey(setting::kDownloadThumbImageComplete, false);

    podiumParticles = mt::ParticleSystemQuad::create("particles/onPodium.plist");
    podiumParticles->setPosition(480.f, 270.f);
    addChild(podiumParticles, 6);
    // Stopped as soon as it is added, so nothing is emitted until `resetSystem` restarts it in
    // `onEnterTransitionDidFinish`.
    podiumParticles->stopSystem();
    candyParticles = mt::ParticleSystemQuad::create("particles/candy_0.plist");
    candyParticles->setPosition(480.f, 260.f);
    addChild(candyParticles, 6);
    candyParticles->stopSystem();

    logoNode = mt::SceneFile::createNode("splashLandOrw.csb");
    logoTimeline = mt::SceneFile::createTimeline("splashLandOrw.csb");
    logoNode->setPosition(480.f, 320.f);
    logoNode->setAnchorPoint(mt::Vec2(0.5f, 0.5f));
    addChild(logoNode, 0);
    // Attached here, but its named animation is played only once the entering transition is over.
    logoNode->runAction(logoTimeline);

    Promotion::instance()->callForLinks();

    logoNode->runAction(mt::Sequence::create({mt::DelayTime::create(5.0f), mt::CallFunc::create([this] {
                                                  // True when `loadNextScene` was already called by
                                                  // another route; the pending requests are then left
                                                  // alone.
                                                  if (leaving) return;
                                                  // Promotion answers still missing now are given up.
                                                  mt::HttpClient::destroyInstance();
                                                  loadNextScene();
                                              })}));
    return true;
}

void Splash::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    runAction(mt::Sequence::create({mt::CallFunc::create([this] { logoTimeline->play("timeLineSN", false); }),
                                    mt::DelayTime::create(1.0f), mt::CallFunc::create([this] {
                                        podiumParticles->resetSystem();
                                        candyParticles->resetSystem();
                                        playEffect("allPubSounds/orchard-wix.mp3", false);
                                    }),
                                    mt::DelayTime::create(1.66f)}));
}

void Splash::loadNextScene() {
    if (leaving) return;
    mt::log("load next scene crash");
    // Set before the 1 s delay, so calls that arrive during the wait are dropped as well.
    leaving = true;
    runAction(mt::Sequence::create(
        {mt::DelayTime::create(1.0f), mt::CallFunc::create([this] {
             // Removes the listeners of the whole dispatcher, not just this screen's. It must stay
             // ahead of `createScene`, or listeners the menu registers while being built would go
             // too.
             mt::Director::getInstance()->getEventDispatcher()->removeAllEventListeners();
             runScene(MainMenu::createScene());
         })}));
}
