#include "base/load_ad.h"

#include <algorithm>

#include "base/settings_keys.h"
#include "bridge/ndk_helper.h"
#include "engine/action/actions.h"
#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"

namespace {

// Built on first use and then shared by the request and the later load message.
const BridgeValue& admobParams() {
    static const BridgeValue params = BridgeValue::dictionary({{"bundleid", "loadADMob"}});
    return params;
}

// "load" and "show" come from the promotion server: negative counts as 0, and the sum is
// taken in floating point so that no value can overflow.
float secondsSetting(const char* key, int def) {
    return static_cast<float>(std::max(mt::Settings::getInstance()->getIntegerForKey(key, def), 0));
}

// The panel's layout. It covers the whole screen above the scene (z 91); its pieces sit in the
// middle of their parent's area, moved up by a share of its height in percent (negative: down):
// the text panel and the strip by shares of the screen, the logo and the title by shares of the
// text panel.
constexpr const char* kPanelBackground = "Adloading/bg.png";
constexpr int kPanelZ = 91;
constexpr float kTextPanelUp = 13.f;
constexpr float kStripUp = -34.f;
constexpr double kLogoUp = 25.7;
constexpr double kTitleUp = -3.7;

mt::Vec2 middleUp(mt::Size area, float percent) {
    return mt::Vec2(area.width * 0.5f, area.height * 0.5f + area.height * percent / 100);
}

// The text panel's shares are taken in double precision.
mt::Vec2 middleUp(mt::Size area, double percent) {
    const double w = area.width, h = area.height;
    return mt::Vec2(static_cast<float>(w * 0.5), static_cast<float>(h * 0.5 + h * percent / 100));
}

mt::Sprite* addPicture(mt::Node* parent, const char* file, mt::Vec2 at, int z) {
    mt::Sprite* sprite = mt::Sprite::create(file);
    sprite->setPosition(at);
    parent->addChild(sprite, z);
    return sprite;
}

}  // namespace

loadAd::~loadAd() = default;

// The menu may be null, as each use tests it; the layer is used untested and must be given.
void loadAd::loadInterAd(mt::Layer* layer, mt::Menu* menu) {
    adLayer = layer;
    adMenu = menu;
    showImage();
}

void loadAd::showImage() {
    coverScene();
    buildPanel();
    startPanel();
}

void loadAd::coverScene() {
    loadingBackground = mt::Sprite::create(kPanelBackground);
    loadingBackground->setPosition(0.f, 0.f);
    loadingBackground->setAnchorPoint(mt::Vec2(0.f, 0.f));
    adLayer->addChild(loadingBackground, kPanelZ);
    if (adMenu) adMenu->setEnabled(false);
    mt::Settings::getInstance()->setBoolForKey(setting::kIsOnLoading, true);
    SendMessageWithParams("hideAd");
    adLayer->setScaleY(1.f);
}

void loadAd::buildPanel() {
    const mt::Size v = mt::Director::getInstance()->getVisibleSize();
    stripPosition = middleUp(v, kStripUp);
    textPanelPosition = middleUp(v, kTextPanelUp);

    mt::Sprite* cover = mt::Sprite::create(kPanelBackground);
    cover->setPosition(v.width * 0.5f, v.height * 0.5f);
    loadingBackground->addChild(cover, 1);
    if (v.width < v.height) cover->setRotation(90.f);

    loadingTextPanel = addPicture(loadingBackground, "Adloading/textBg.png", textPanelPosition, 2);
    const mt::Size panel = loadingTextPanel->getContentSize();
    logoPosition = middleUp(panel, kLogoUp);
    titlePosition = middleUp(panel, kTitleUp);
    loadingLogo = addPicture(loadingTextPanel, "Adloading/pub.png", logoPosition, 2);
    loadingTitle = addPicture(loadingTextPanel, "Adloading/title.png", titlePosition, 2);
    loadingStrip = addPicture(loadingBackground, "Adloading/strip.png", stripPosition, 3);

    loadingBar = mt::ProgressTimer::create(mt::Sprite::create("Adloading/bar.png"));
    loadingBar->setType(mt::ProgressTimer::Type::Bar);
    loadingBar->setBarChangeRate(mt::Vec2(1.f, 0.f));
    loadingBar->setMidpoint(mt::Vec2(0.f, 0.5f));
    loadingBar->setPercentage(0.f);
    loadingBar->setPosition(stripPosition);
    loadingBackground->addChild(loadingBar, 2);

    loadingSparkles = mt::ParticleSystemQuad::create("Adloading/title.plist");
    loadingSparkles->setPosition(loadingTextPanel->getPosition());
    loadingBackground->addChild(loadingSparkles, 2);
    loadingSparkles->resetSystem();

    loadingTitle->runAction(mt::RepeatForever::create(mt::Sequence::create(
        {mt::MoveBy::create(1.f, mt::Vec2(0.f, 10.f)), mt::MoveBy::create(1.f, mt::Vec2(0.f, -10.f))})));
    loadingTitle->runAction(mt::RepeatForever::create(mt::Sequence::create(
        {mt::MoveBy::create(2.1f, mt::Vec2(5.f, 0.f)), mt::MoveBy::create(2.1f, mt::Vec2(-5.f, 0.f))})));
}

void loadAd::startPanel() {
    mt::Settings* settings = mt::Settings::getInstance();
    NDKHelper::RemoveSelectorsInGroup("AdSelectors");
    NDKHelper::AddSelector(
        "AdSelectors", "returnFromAD",
        [this](mt::Node* node, const BridgeValue& data) { returnFromAD(node, data); }, adLayer);
    SendMessageWithParams("requestAdMobInterstitial", admobParams());

    const int useCase = settings->getIntegerForKey(setting::kUseCase, 2);
    const float load = secondsSetting(setting::kLoad, 5);
    const float show = secondsSetting(setting::kShow, 1) + 1.f;

    if (useCase == 3) {
        adLayer->runAction(mt::Sequence::create({mt::DelayTime::create(0.2f),
                                                 mt::CallFunc::create([this] { interstitialStep(); }),
                                                 mt::DelayTime::create(0.2f), mt::CallFunc::create([this] {
                                                     endLoading();
                                                     squeezeAgain("i am back form another hell");
                                                     removePanel();
                                                 })}));
        return;
    }
    // 1 and 2 fill the bar; any other value from the promotion list is paced the same way, or
    // the panel would stay up, and the buttons disabled, for the whole scene.
    loadingBar->runAction(mt::Sequence::create(
        {mt::DelayTime::create(1.f), mt::ProgressTo::create(load, 100.f), mt::CallFunc::create([this] {
             endLoading();
             squeezeAgain("i am back form hell");
         }),
         mt::DelayTime::create(0.2f), mt::CallFunc::create([this] { removePanel(); })}));
    adLayer->runAction(mt::Sequence::create(
        {mt::DelayTime::create(show), mt::CallFunc::create([this] { interstitialStep(); })}));
}

void loadAd::interstitialStep() {
    // From here on the group answers "onCloseReturn" instead of "returnFromAD"; the swap comes
    // before the message so that the reply finds its handler.
    NDKHelper::RemoveSelectorsInGroup("AdSelectors");
    NDKHelper::AddSelector(
        "AdSelectors", "onCloseReturn",
        [this](mt::Node* node, const BridgeValue& data) { onCloseReturn(node, data); }, adLayer);
    SendMessageWithParams("loadAdMobInterstitial", admobParams());
}

bool loadAd::exitDialogOpen() const {
    if (!adLayer) return false;
    for (mt::Node* child : adLayer->getChildren())
        if (auto* dialog = dynamic_cast<const loadAd*>(child); dialog && dialog->isDialogOpen()) return true;
    return false;
}

void loadAd::endLoading() {
    mt::Settings::getInstance()->setBoolForKey(setting::kIsOnLoading, false);
    if (!exitDialogOpen()) SendMessageWithParams("showAd");
}

void loadAd::squeezeAgain(const char* line) {
    if (!exitDialogOpen()) setSceneScale(adLayer);
    mt::log("%s", line);
}

void loadAd::removePanel() {
    if (loadingBackground) {
        // The bar that may be running this very step is on the panel: keep it alive until the
        // frame ends, then let it go with the rest of the panel.
        loadingBackground->retain();
        loadingBackground->autorelease();
        loadingBackground->removeFromParent();
    }
    loadingBackground = nullptr;
    loadingTextPanel = nullptr;
    loadingLogo = nullptr;
    loadingTitle = nullptr;
    loadingStrip = nullptr;
    loadingBar = nullptr;
    loadingSparkles = nullptr;
    if (adMenu && !exitDialogOpen()) adMenu->setEnabled(true);
}

void loadAd::returnFromAD(mt::Node*, const BridgeValue&) {
    mt::log("i am called returnFromAD");
}

void loadAd::onCloseReturn(mt::Node*, const BridgeValue&) {
    mt::log("i am called onCloseReturn");
    if (loadingBar) loadingBar->stopAllActions();
    if (!exitDialogOpen()) setSceneScale(adLayer);
    mt::Settings::getInstance()->setBoolForKey(setting::kIsOnLoading, false);
    removePanel();
}
