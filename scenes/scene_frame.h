// The frame every mini-game scene builds around its own pictures, and the steps by which a
// scene is left. A scene class derives from `loadAd` (its layer) and from `SceneFrame` (these
// shared members), calls the base layer's init, then `buildFrame`, then adds its own content.
//
// `buildFrame` does, in this order: clear the texture cache and squeeze the scene below the
// banner; a swallowing one-by-one touch listener bound to the layer's touch hooks, which get
// every touch that begins while the loading panel is not up, in the layer's own space (the space
// its nodes are laid out in, where they are drawn also while the layer is squeezed), so hit
// tests, drag placements and the sparkle need no conversion of their own; `backItem` at
// (80, 490) and `nextItem` at (870, 490) in `buttonMenu`, z 5; the loading panel; `bannerCover`
// at z 20; the exit dialog at z 100 (it owns the back key); `celebrationBurst` and
// `touchSparkle` at z 10, stopped.
//
// Ownership: every member is a plain pointer into the layer's node tree.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/menu_item_image.h"

class loadAd;

namespace mt {
class Menu;
class Node;
class ParticleSystemQuad;
class Scene;
class Sprite;
class Touch;
}  // namespace mt

class SceneFrame {
  public:
    // Where whatever is out of play waits, the pointing hand included: beyond every screen.
    static constexpr mt::Vec2 kAway{1100.f, 1100.f};

    // A scene's own buttons are made after `buildFrame` (which empties the texture cache) and
    // added to `buttonMenu` after back and next.
    struct Options {
        bool nextButton = true;
        bool touchSparkle = true;
    };

    // `handler` is the scene's `eventHandler`, the callback of every button.
    void buildFrame(loadAd* layer, const mt::MenuItemImage::Callback& handler, const Options& options);
    void buildFrame(loadAd* layer, const mt::MenuItemImage::Callback& handler) {
        buildFrame(layer, handler, Options());
    }

    // The first steps of every touch hook: the touch's point in the layer's own space (the
    // frame converts every touch), where the boxes are laid out, and the sparkle shown there
    // (when the scene has one).
    mt::Vec2 sparkleAt(const mt::Touch* touch);
    // A thing the child moves stays inside the part of the scene that is drawn: on a phone the
    // strip above a squeezed layer is the banner's, and a thing left there could not be touched
    // again. Moves `thing` (a node of `layer`'s tree) down as far as its box reaches above the
    // layer's top edge.
    static void keepInScene(const mt::Node* layer, mt::Node* thing);
    // The end of a scene: the celebration burst, the next button sways, and (with `sound`)
    // "sounds/completion.mp3".
    void celebrate(loadAd* layer, bool sound = true);

    // First steps of every button: stop the layer's own actions, stop every effect, play
    // "sounds/selection.mp3".
    static void answerButton(loadAd* layer);
    // A screen's `createScene`.
    using SceneMaker = mt::Scene* (*)();
    // For a button that leaves: disable it, remove every listener (no touch or key reaches the
    // old scene during the fade), then build the target scene (whose build step registers its
    // own listeners) and fade to it. The director freezes the old scene for the fade: none of
    // its sequences or scheduled calls run on.
    static void leaveThrough(mt::MenuItemImage* pressed, SceneMaker makeTarget, float fade = 0.5f);

    mt::MenuItemImage* backItem = nullptr;
    mt::MenuItemImage* nextItem = nullptr;
    mt::Menu* buttonMenu = nullptr;
    mt::Sprite* bannerCover = nullptr;
    mt::ParticleSystemQuad* celebrationBurst = nullptr;
    mt::ParticleSystemQuad* touchSparkle = nullptr;
};
