// The hen spa scene, third mini-game of the day. A dirty cock and hen stand in the yard: the
// child takes the brush from its button and rubs them until the dirt has turned into soap
// bubbles, cranks the well and taps the raised bucket, which pours water over them, then takes
// the towel and rubs them dry. The birds leave and the child builds their hut: five pieces
// dragged onto the hut base, two nails, two hammer strokes, and two passes of the paint brush
// (each a tap to dip it and a tap to let it paint). Stars and the completion sound close it.
//
// Each step is armed by the timed sequence of the one before (flags and `toolState`); the touch
// handlers test them in a fixed order. Next leads to the grass cutting scene at any moment, back
// to the planting scene.
//
// Ownership: every pointer member points into the layer's node tree.
#pragma once

#include <array>

#include "base/load_ad.h"
#include "scenes/scene_frame.h"

namespace mt {
class Event;
class FiniteTimeAction;
class MenuItemImage;
class ParticleSystemQuad;
class ProgressTimer;
class Ref;
class Scene;
class Sprite;
class Touch;
}  // namespace mt

class GamePlaySceneSpa : public loadAd, public SceneFrame {
  public:
    static mt::Scene* createScene();
    static GamePlaySceneSpa* create();

    GamePlaySceneSpa() = default;
    bool init() override;
    // The spoken start and the chickens' clucking every 0.5 s until a button is pressed.
    void onEnterTransitionDidFinish() override;
    // Moves the sparkle; claims the touch only when it picks up a tool, a hut piece or a nail.
    bool onTouchBegan(mt::Touch* touch, mt::Event* event) override;
    void onTouchMoved(mt::Touch* touch, mt::Event* event) override;
    void onTouchEnded(mt::Touch* touch, mt::Event* event) override;
    void onTouchCancelled(mt::Touch* touch, mt::Event* event) override { onTouchEnded(touch, event); }
    void eventHandler(mt::Ref* sender);

    mt::MenuItemImage* brushButton = nullptr;
    mt::MenuItemImage* towelButton = nullptr;

    mt::Sprite* sky = nullptr;
    mt::Sprite* cloudA = nullptr;
    mt::Sprite* cloudB = nullptr;
    mt::Sprite* background = nullptr;
    mt::Sprite* cock = nullptr;
    mt::Sprite* hen = nullptr;
    mt::Sprite* cockBubbles = nullptr;
    mt::Sprite* henBubbles = nullptr;
    mt::Sprite* cockDirt = nullptr;
    mt::Sprite* henDirt = nullptr;
    mt::Sprite* wellRope = nullptr;
    mt::Sprite* wellBucket = nullptr;
    mt::Sprite* wellWall = nullptr;
    mt::Sprite* wellCrank = nullptr;
    mt::Sprite* pourBucket = nullptr;
    mt::ProgressTimer* waterStream = nullptr;
    mt::Sprite* brush = nullptr;
    // Child of the brush, behind its picture: the bubbles follow the brush.
    mt::ParticleSystemQuad* bubbleEmitter = nullptr;
    mt::Sprite* towel = nullptr;
    mt::Sprite* pointingHand = nullptr;

    // Hut making. Pieces and nails are numbered as their pictures and steps are: entries 1..5
    // and 1..2; entry 0 is not used.
    mt::Sprite* hutBase = nullptr;
    mt::Sprite* hutLayer8 = nullptr;
    mt::Sprite* hutLayer9 = nullptr;
    std::array<mt::Sprite*, 6> hutPieces{};
    mt::Sprite* hutLayer7 = nullptr;
    std::array<mt::ProgressTimer*, 3> nailMarks{};
    mt::Sprite* tray = nullptr;
    std::array<mt::Sprite*, 3> nails{};
    mt::Sprite* hammer = nullptr;
    mt::Sprite* paintBucket = nullptr;
    mt::Sprite* paintBrush = nullptr;
    mt::Sprite* brushPaint = nullptr;

    // The tool named by `toolState` may be picked up and dragged.
    bool toolActive = false;
    // 1 brush, 2 towel, 10 first hammer stroke, 11 second hammer stroke, -1 none.
    int toolState = 0;
    // Opacity of both dirt patches; the washing ends below 100.
    int dirtLevel = 255;
    // Opacity of both bubble overlays while brushing.
    int bubbleLevel = 0;
    // Opacity of both bubble overlays while drying; the drying ends below 100.
    int towelLevel = 255;
    // The looped rubbing sound has been started.
    bool rubSoundOn = false;
    bool crankArmed = false;
    bool bucketArmed = false;

    // The piece waits at (534, 310), pulsing / is picked up by the current touch.
    std::array<bool, 6> pieceAvailable{};
    std::array<bool, 6> pieceHeld{};
    // The nail waits on the tray, pulsing / is picked up by the current touch.
    std::array<bool, 3> nailAvailable{};
    std::array<bool, 3> nailHeld{};
    // The next tap on the paint brush starts this dip or stroke.
    bool dip1Armed = false;
    bool stroke1Armed = false;
    bool dip2Armed = false;
    bool stroke2Armed = false;

  private:
    void buildPictures();
    void buildHut();
    void takeTool(mt::MenuItemImage* button, mt::Sprite* tool, int state);
    void tapCrank();
    void tapBucket();
    // Drags the brush or the towel; true when it rubs a bird in this move.
    bool rubWith(mt::Sprite* tool, mt::Vec2 point);
    void brushMove(mt::Vec2 point);
    void towelMove(mt::Vec2 point);
    void washingDone();
    void dryingDone();
    void returnTool(mt::Sprite* tool);

    bool hutTouchBegan(mt::Vec2 point);
    void hutTouchMoved(mt::Vec2 point);
    void hutTouchEnded();
    // Moves a dragged hut object to the finger; true when it has reached the hut base.
    bool dragOntoHut(mt::Sprite* object, mt::Vec2 point);
    void dropPiece(int n);
    void dropNail(int k);
    // Hammer stroke 1 or 2: the hammer strikes that nail, which sinks into the wall.
    void strike(int stroke);
    // The tap on the paint brush that `armed` awaited: the brush runs `sequence`.
    void startPainting(bool& armed, mt::FiniteTimeAction* sequence);
    // Down into the paint bucket and dabbing; at its end the brush waits for `armsNext`.
    mt::FiniteTimeAction* dip(bool& armsNext);
    mt::FiniteTimeAction* firstStroke();
    mt::FiniteTimeAction* secondStroke();
    void completion();

    void handTo(float x, float y);
    void handAway();
};
