// First base of every screen: makes room for the advertising banner that the Java side shows
// along the top edge. Once the banner's height has been reported ("scaleY" true, "adData" its
// height in pixels), a scene squeezes itself vertically so that its content ends just below the
// banner; until then each scene asks for the banner again when banners are allowed. A screen
// that shows its picture over the whole screen (`showsWholeScreen`) is never squeezed, whoever
// asks (its exit dialog's set-up and close included).
//
// `bannerTarget` is a plain pointer to the layer that asked for the banner; the bridge holds the
// callback's target weakly, so nothing here outlives the scene.
#pragma once

#include "bridge/bridge_value.h"
#include "engine/scene/layer.h"

class loadBanner : public mt::Layer {
  public:
    ~loadBanner() override;

    // Asks for the banner while no height is known, otherwise squeezes `layer`.
    void loadBannerAd(mt::Node* layer);
    // Asks the Java side for the banner and registers "returnFromBanner" for `bannerTarget`.
    void setScale();
    using mt::Node::setScale;
    // Squeezes `layer` below the reported banner (bottom edge kept), or asks for the banner.
    void setSceneScale(mt::Node* layer);
    // The banner's own callback; the height itself arrives with the bridge's banner-size report.
    void returnFromBanner(mt::Node* node, const BridgeValue& data);
    // True for a screen whose picture is the whole screen (the photo, and the dress-up scene once
    // it is arranged for the camera): `setSceneScale` still shows the banner but keeps its
    // vertical scale at 1.
    virtual bool showsWholeScreen() const { return false; }

    mt::Node* bannerTarget = nullptr;
};
