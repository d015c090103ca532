/*
 * Either requests the banner or squeezes a node to leave room for it, depending on the stored
 * kScaleY flag. While the flag is false, loadBannerAd and setSceneScale record the node in
 * bannerTarget before calling setScale, which reads it, so that order matters; only setSceneScale
 * also requires kBannerAllowed. Once the flag is true, both end in setSceneScale, which derives
 * the vertical scale from the stored banner height.
 */
#include "base/load_banner.h"

#include "base/settings_keys.h"
#include "bridge/ndk_helper.h"
#include "bridge/settings_keys.h"
#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/storage/settings.h"

loadBanner::~loadBanner() = default;

void loadBanner::loadBannerAd(mt::Node* layer) {
    if (!mt::Settings::getInstance()->getBoolForKey(setting::kScaleY, false)) {
        bannerTarget = layer;
        setScale();
    } else {
        setSceneScale(layer);
    }
}

void loadBanner::setScale() {
    SendMessageWithParams("loadAdMobBanner", BridgeValue::dictionary({{"bundleid", "loadADMob"}}));
    // Dropping the group first keeps repeated requests from piling up callbacks, so only the
    // latest bannerTarget stays registered.
    NDKHelper::RemoveSelectorsInGroup("bannerSel");
    NDKHelper::AddSelector(
        "bannerSel", "returnFromBanner",
        [this](mt::Node* node, const BridgeValue& data) { returnFromBanner(node, data); }, bannerTarget);
}

void loadBanner::setSceneScale(mt::Node* layer) {
    mt::Settings* settings = mt::Settings::getInstance();
    bool scaleY = settings->getBoolForKey(setting::kScaleY, false);
    bool bannerAllowed = settings->getBoolForKey(setting::kBannerAllowed, false);
    if (scaleY) {
        SendMessageWithParams("showAd");
        // The cast gives null for a node that is not a loadBanner, and such a node goes on to the
        // squeeze below.
        if (auto* screen = dynamic_cast<const loadBanner*>(layer); screen && screen->showsWholeScreen()) {
            layer->setScaleY(1.f);
            return;
        }
        mt::Director* director = mt::Director::getInstance();
        float viewScale = director->getOpenGLView() ? director->getOpenGLView()->getScaleY() : 1.f;
        int sceneHeight = static_cast<int>(viewScale * director->getWinSizeInPixels().height);
        int bannerHeight = settings->getIntegerForKey(setting::kAdData, 0);
        // A 640-pixel scene with a 64-pixel banner gives 1 - 64 / 640 = 0.9; without the cast,
        // integer division would make the quotient 0.
        double scale = 1.0 - static_cast<double>(bannerHeight) / sceneHeight;
        mt::log("ad size form java %f", static_cast<double>(bannerHeight));
        mt::log("device scene height %d", sceneHeight);
        mt::log("scale of scene %f", scale);
        // A height the report would not have let through (one kept from elsewhere) would
        // flatten the scene or turn it upside down: such a scene is left unsqueezed.
        if (!bannerHeightFits(bannerHeight, sceneHeight)) {
            mt::log("banner height %d does not fit a scene of %d, scene not squeezed", bannerHeight,
                    sceneHeight);
            return;
        }
        layer->setAnchorPoint(mt::Vec2(0.f, 0.f));
        layer->setScaleY(static_cast<float>(scale));
    } else if (bannerAllowed) {
        bannerTarget = layer;
        setScale();
    }
}

void loadBanner::returnFromBanner(mt::Node*, const BridgeValue&) {}
