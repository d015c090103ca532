/*
 * Lets the player clear a field of crops group by group while a trolley fills up. init copies the
 * positions, builds the frame and pictures, and then makes one tap step per row of kGroups, since
 * the steps hold pointers to the crop sprites. The introduction fades the same groups in and
 * brings the trolley, and collectGroup later swaps a group's crops for one load. kGroups thus
 * drives the appearance, the tap targets and the collecting alike.
 */
#include "scenes/game_play_scene_grown_vegis.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/scene_pictures.h"
#include "base/screen_factory.h"
#include "engine/action/actions.h"
#include "engine/input/touch.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/sprite.h"
#include "scenes/game_play_scene_eating.h"
#include "scenes/game_play_scene_going_to_market.h"

using pictures::addSky;
using pictures::addSprite;

namespace {

const mt::Vec2 kFieldCropPositions[GamePlaySceneGrownVegis::kCropCount] = {
    {33.f, 315.f},   {85.f, 199.f},  {114.f, 133.f},   {180.f, 344.5f}, {255.f, 245.5f},
    {297.f, 188.5f}, {343.f, 333.f}, {417.f, 249.f},   {471.f, 199.f},  {481.f, 373.f},
    {568.f, 289.f},  {631.f, 387.f}, {727.5f, 317.5f}, {795.f, 426.f},  {861.f, 368.5f}};

const mt::Vec2 kTrolleyLoadPositions[GamePlaySceneGrownVegis::kGroupCount] = {
    {64.f, 231.f},  {100.f, 245.f}, {124.f, 225.f}, {196.f, 221.f},
    {217.f, 231.f}, {252.f, 237.f}, {302.f, 221.f}};

// Group g (from 0): its heaps (numbered from 1) and where the hand shows the group after it.
struct Group {
    // Must not be empty, as stepTable takes the first entry as the step's main target. Each number
    // n means `fieldCrops[n - 1]`, so group 1's 4, 5 and 6 are entries 3, 4 and 5.
    std::vector<int> crops;
    mt::Vec2 handNext;
};
const Group kGroups[GamePlaySceneGrownVegis::kGroupCount] = {
    {{1, 2, 3}, {192.f, 391.f}}, {{4, 5, 6}, {349.f, 399.f}}, {{7, 8, 9}, {481.f, 418.f}},
    {{10, 11}, {639.f, 439.f}},  {{12, 13}, {747.f, 458.5f}}, {{14}, {870.f, 438.f}},
    {{15}, SceneFrame::kAway}};

}  // namespace

mt::Scene* GamePlaySceneGrownVegis::createScene() {
    return createScreenScene<GamePlaySceneGrownVegis>("GamePlaySceneGrownVegis");
}

GamePlaySceneGrownVegis* GamePlaySceneGrownVegis::create() {
    return createScreen<GamePlaySceneGrownVegis>();
}

bool GamePlaySceneGrownVegis::init() {
    if (!loadAd::init()) return false;
    // The positions have to be in the members before buildPictures runs, since it reads them from
    // there.
    std::copy(std::begin(kFieldCropPositions), std::end(kFieldCropPositions), fieldCropPositions.begin());
    std::copy(std::begin(kTrolleyLoadPositions), std::end(kTrolleyLoadPositions),
              trolleyLoadPositions.begin());

    buildFrame(this, [this](mt::Ref* sender) { eventHandler(sender); });
    // This scene keeps its buttons low on the left, clear of the field.
    backItem->setPosition(80.f, 60.f);
    nextItem->setPosition(250.f, 60.f);

    buildPictures();
    steps.setUp(this, pointingHand, stepTable());
    steps.start(introduction());
    return true;
}

std::vector<SceneStep> GamePlaySceneGrownVegis::stepTable() {
    std::vector<SceneStep> table;
    // The hand shows the first group, and each collected group shows the next.
    mt::Vec2 hand(33.f, 391.f);
    for (int g = 0; g < kGroupCount; ++g) {
        const std::vector<int>& crops = kGroups[g].crops;
        SceneStep s = SceneStep::tap("group", fieldCrops[crops[0] - 1], hand,
                                     "sounds/6th-scene-packing-all-items/baskets-in-truck.mp3")
                          .answers([this, g] { return collectGroup(g); });
        for (size_t i = 1; i < crops.size(); ++i) s.alsoOn.push_back(fieldCrops[crops[i] - 1]);
        // One touch may clear several groups: the next group is tried at the same point.
        s.touchGoesOn = true;
        table.push_back(std::move(s));
        // Carries this row's point over to the next step: group 0 uses the start value (33, 391),
        // group 1 gets (192, 391) from row 0. The last row's value is stored but no step takes it.
        hand = kGroups[g].handNext;
    }
    return table;
}

void GamePlaySceneGrownVegis::buildPictures() {
    std::tie(sky, cloudA, cloudB) = addSky(this, 0.f);
    background = addSprite(this, "6th/bg.png", {0.f, 0.f});
    background->setAnchorPoint(mt::Vec2(0.f, 0.f));

    for (int n = 1; n <= kCropCount; ++n) {
        mt::Sprite* crop =
            addSprite(this, "6th/field/" + std::to_string(n) + ".png", fieldCropPositions[n - 1]);
        // Transparent rather than hidden, because the introduction brings the crops in with
        // FadeIn, which changes opacity and would not show a node set invisible.
        crop->setOpacity(0);
        fieldCrops[n - 1] = crop;
    }

    trolley = addSprite(this, "6th/trily/trolly.png", {1500.f, 127.f});
    trolleyBack = addSprite(trolley, "6th/trily/trollyBack.png", {192.f, 205.f}, -2);
    // At z -1 the baskets draw between the trolley's back panel and its front picture.
    for (int n = 1; n <= kGroupCount; ++n) {
        // Placed in the trolley's coordinates and attached to it, so a load needs no move of its
        // own when the trolley rolls in.
        mt::Sprite* load =
            addSprite(trolley, "6th/trily/" + std::to_string(n) + ".png", trolleyLoadPositions[n - 1], -1);
        load->setVisible(false);
        trolleyLoads[n - 1] = load;
    }

    pointingHand = addSprite(this, "pointing-hand.png", kAway, 10);
    verticalExponentialMovementDown(pointingHand);
}

SceneAnswer GamePlaySceneGrownVegis::introduction() {
    // The heaps appear in the groups they are collected in, one group a second.
    SceneAnswer answer;
    // Group g starts its fade at g + 1 seconds, so the seventh starts at 7. The trolley sets off
    // at that same moment and arrives at 7.5, while the last crop is still fading in; the sound
    // follows its arrival.
    for (int g = 0; g < kGroupCount; ++g) {
        answer.wait(1.f).call([this, g] {
            for (int n : kGroups[g].crops) fieldCrops[n - 1]->runAction(mt::FadeIn::create(1.f));
        });
    }
    return answer.during(0.5f, [this](float t) { MoveInWithElasticity(trolley, 778.f, 127.f, t); })
        .call([this] { playEffect("sounds/crops-ready-sound.mp3", false); });
}

void GamePlaySceneGrownVegis::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    playEffect("sounds/6th-scene-packing-all-items/speaking/start.mp3", false);
}

bool GamePlaySceneGrownVegis::onTouchBegan(mt::Touch* touch, mt::Event*) {
    return steps.touchBegan(sparkleAt(touch));
}

// Finishes at once, with no animation, so that the next group's step can be tried with the same
// touch. For group 6 the test 6 + 1 == 7 holds and the celebration starts.
SceneAnswer GamePlaySceneGrownVegis::collectGroup(int group) {
    for (int n : kGroups[group].crops) fieldCrops[n - 1]->setVisible(false);
    trolleyLoads[group]->setVisible(true);
    if (group + 1 == kGroupCount) celebrate(this, false);
    return SceneAnswer::atOnce();
}

// The leaving is the same whichever step is waiting, since `steps` is not consulted.
void GamePlaySceneGrownVegis::eventHandler(mt::Ref* sender) {
    answerButton(this);
    if (sender == backItem)
        leaveThrough(backItem, &GamePlaySceneEating::createScene);
    else if (sender == nextItem)
        leaveThrough(nextItem, &GamePlaySceneGoingToMarket::createScene);
}
