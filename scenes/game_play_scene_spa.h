// The hen spa scene, third mini-game of the day. A dirty cock and hen stand in the yard: the
// child takes the brush from its button and rubs them until the dirt has turned into soap
// bubbles, cranks the well and taps the raised bucket, which pours water over them, then takes
// the towel and rubs them dry. The birds leave and the child builds their hut: five pieces
// dragged onto the hut base, two nails, two hammer strokes, and two passes of the paint brush
// (each a tap to dip it and a tap to let it paint). Stars and the completion sound close it.
//
// The scene is its step table (`Step`, in play order): each step's answer plays, then the next
// row waits, and `steps` says which one waits. Next leads to the grass cutting scene at
// any moment, back to the planting scene.
//
// Ownership: every pointer member points into the layer's node tree.
#pragma once

#include <array>
#include <vector>

#include "base/load_ad.h"
#include "scenes/scene_frame.h"
#include "scenes/scene_steps.h"

namespace mt {
class Event;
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
    // The steps in play order.
    enum Step {
        kBrushButton,
        kBrushing,
        kCrank,
        kBucket,
        kTowelButton,
        kDrying,
        kPiece1,
        kPiece5 = kPiece1 + 4,
        kNail1,
        kNail2,
        kFirstHammer,
        kSecondHammer,
        kFirstDip,
        kFirstPaint,
        kSecondDip,
        kSecondPaint,
        kStepCount
    };
    static constexpr int kPieceCount = 5;
    static constexpr int kNailCount = 2;
    // Moves with contact that wash the birds and that dry them.
    static constexpr int kRubs = 156;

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

    // Hut making: the pieces and the nails in the order they are placed.
    mt::Sprite* hutBase = nullptr;
    mt::Sprite* hutLayer8 = nullptr;
    mt::Sprite* hutLayer9 = nullptr;
    std::array<mt::Sprite*, kPieceCount> hutPieces{};
    mt::Sprite* hutLayer7 = nullptr;
    std::array<mt::ProgressTimer*, kNailCount> nailMarks{};
    mt::Sprite* tray = nullptr;
    std::array<mt::Sprite*, kNailCount> nails{};
    mt::Sprite* hammer = nullptr;
    mt::Sprite* paintBucket = nullptr;
    mt::Sprite* paintBrush = nullptr;
    mt::Sprite* brushPaint = nullptr;

    SceneSteps steps;

  private:
    void buildPictures();
    void buildHut();
    std::vector<SceneStep> stepTable();
    // The steps' answers; when one has played, the next row of the table waits.
    // The tool's button goes and the tool comes in.
    SceneAnswer takeTool(mt::MenuItemImage* button, mt::Sprite* tool);
    SceneAnswer tapCrank();
    SceneAnswer tapBucket();
    void brushRubbed(int count);
    void towelRubbed(int count);
    SceneAnswer washingDone();
    SceneAnswer dryingDone();
    // Stops every sound: the rubbing loop with the rest.
    void silence();

    SceneAnswer dropPiece(int n);
    SceneAnswer dropNail(int k);
    // Hammer stroke 0 or 1: the hammer strikes that nail, which sinks into the wall.
    SceneAnswer strike(int stroke);
    // The paint brush, tapped: down into the paint bucket and dabbing, or a stroke on the hut.
    SceneAnswer dip();
    SceneAnswer firstStroke();
    SceneAnswer secondStroke();
    void completion();

    // The looped rubbing sound has been started.
    bool rubSoundOn = false;
};
