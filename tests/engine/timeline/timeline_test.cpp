/*
 * Checks that a JSON scene file becomes a node tree through SceneFile::createNode and a keyframe
 * timeline through SceneFile::createTimeline, and that the timeline then poses the tree. The tests
 * get files either from a temporary folder they write to or from the shipped assets, bind a
 * timeline to a root with startWithTarget or runAction, and advance it by hand with fixed time
 * steps. Expected poses are worked out from the keys in the small panel file. Engine singletons
 * and the log sink are shared by the whole process, so the fixture sets them up before each test
 * and puts them back afterwards. Log lines are collected because a bad file is reported there
 * while the calls still return usable objects.
 */
#include "engine/timeline/timeline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/action/action_manager.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/director/director.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/storage/file_utils.h"
#include "engine/timeline/scene_file.h"
#include "support/temp_dir.h"

using namespace mt;

namespace {

// One step is two frames of the panel file, which runs at 60 fps, so the 30-frame "in" animation
// takes 15 steps.
constexpr float kFrame = 1.f / 30.f;

// A small scene file: a panel with a button; animations "in" (0-30), "spin" (31-61) and "blink"
// (62-92, keys the button's visibility only).
const char* kPanelFile = R"({
  "format": "meadowtale-scene", "version": 1,
  "root": {"type": "node", "name": "root", "size": [960, 640], "children": [
    {"type": "node", "name": "panel", "position": [480, 900], "anchor": [0.5, 0.5], "size": [300, 200],
     "scale": [2, 3], "rotation": 10, "opacity": 128, "visible": false, "z": 4, "cascadeOpacity": true,
     "children": [
       {"type": "node", "name": "button", "position": [150, 40], "size": [80, 30]},
       {"type": "node", "name": "label", "z": -1}
     ]},
    {"type": "node", "name": "other"}
  ]},
  "timeline": {"fps": 60,
    "animations": [{"name": "in", "start": 0, "end": 30}, {"name": "spin", "start": 31, "end": 61},
                   {"name": "blink", "start": 62, "end": 92}],
    "tracks": [
      {"node": "panel", "position": [[0, 480, 900], [30, 480, 300]], "opacity": [[0, 0], [30, 255]],
       "visible": [[0, false], [10, true]],
       "rotation": [[31, 0], [61, 360]], "scale": [[31, 1, 1], [46, 2, 4], [61, 1, 1]]},
      {"node": "panel/button", "visible": [[62, true], [70, false], [80, true]]},
      {"node": "nowhere/else", "opacity": [[0, 0]]}
    ]}
})";

// Gives each test its own asset folder holding panel.csb, and a log that starts empty. Tests use
// the nodes and timelines they create without releasing them; the autorelease pool is emptied in
// TearDown.
class TimelineTest : public ::testing::Test {
  protected:
    // The sink captures this fixture, so TearDown has to replace it before log_ is destroyed.
    void SetUp() override {
        FileUtils::getInstance()->setAssetRoot(dir_);
        setLogEcho(false);
        setLogSink([this](const std::string& line) { log_.push_back(line); });
        write("panel.csb", kPanelFile);
    }
    // Order matters: the scene and the actions go before the textures and the pool, so nothing is
    // still running when the objects are let go. The sink stays until that is over, so lines
    // logged during cleanup still land in log_. The asset root goes with the FileUtils instance,
    // and the next SetUp sets it again.
    void TearDown() override {
        Director::getInstance()->reset();
        ActionManager::instance().removeAllActions();
        TextureCache::instance().waitForPending();
        TextureCache::instance().removeAllTextures();
        AutoreleasePool::current().clear();
        setLogSink({});
        setLogEcho(true);
        FileUtils::destroyInstance();
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be loaded straight away. Binary mode keeps bytes such as the zeros in "binary.csb"
    // unchanged.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(std::filesystem::path(dir_) / name, std::ios::binary) << text;
    }
    // Matches part of a line, and looks at everything logged since log_ was last cleared; clear it
    // first when the check is about one particular call.
    bool logged(const std::string& text) const {
        for (const auto& l : log_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // The panel file's root with its timeline started on it (stepped by hand).
    Timeline* load(Node*& root) {
        // Both calls read the same file: the first builds the nodes, the second the keys, and
        // startWithTarget joins them.
        root = SceneFile::createNode("panel.csb");
        Timeline* t = SceneFile::createTimeline("panel.csb");
        t->startWithTarget(root);
        return t;
    }

    test::TempDir tmp_{"mt-timeline"};  // owns the folder
    // Initialised from tmp_, so it has to stay declared after it.
    const std::string dir_ = tmp_.str();
    std::vector<std::string> log_;
};

// Each field in the file differs from its neighbours, such as scale 2 and 3, so swapped or dropped
// values show up.
TEST_F(TimelineTest, NodeTreeCarriesEveryFieldAndPathsFindNodes) {
    Node* root = SceneFile::createNode("panel.csb");
    EXPECT_EQ(root->getContentSize(), Size(960, 640));
    Node* panel = root->getChildByName("panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->getPosition(), Vec2(480, 900));
    EXPECT_EQ(panel->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(panel->getContentSize(), Size(300, 200));
    EXPECT_EQ(panel->getScaleX(), 2.f);
    EXPECT_EQ(panel->getScaleY(), 3.f);
    EXPECT_EQ(panel->getRotation(), 10.f);
    EXPECT_EQ(panel->getOpacity(), 128);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->getLocalZOrder(), 4);
    EXPECT_TRUE(panel->isCascadeOpacityEnabled());
    // Paths start below the node they are asked of: the root's own name is not part of them.
    EXPECT_EQ(root->getChildByPath("panel/button"), panel->getChildByName("button"));
    EXPECT_EQ(root->getChildByPath("panel/button")->getPosition(), Vec2(150, 40));
    EXPECT_EQ(root->getChildByPath("panel/label")->getLocalZOrder(), -1);
    EXPECT_EQ(root->getChildByPath("panel/nothing"), nullptr);
    // Direct children only: the button and the label inside the panel are not counted.
    EXPECT_EQ(root->getChildrenCount(), 2u);
    // Building the nodes alone does not report the track for "nowhere/else"; that line appears
    // once the timeline is loaded and started.
    EXPECT_TRUE(log_.empty());
}

TEST_F(TimelineTest, KeyframesInterpolateLinearlyAndVisibilitySteps) {
    Node* root;
    Timeline* t = load(root);
    // A track whose node is not in the tree is logged and skipped, and the remaining tracks still
    // play, as the cases below show.
    EXPECT_TRUE(logged("no node \"nowhere/else\""));
    Node* panel = root->getChildByName("panel");
    // Expected pose of the panel at one frame. The y key moves 600 down in 30 frames, 20 a frame,
    // so frame 9 gives 900 - 180 = 720. Opacity gains 8.5 a frame, so frame 9 gives 76.5, rounded
    // to 77. Frame 40 is 9 frames into "spin": rotation 9 x 12 = 108, and 9/15 of the way to the
    // middle scale key gives 1.6 and 2.8.
    struct Case {
        int frame;
        float y, rotation, scaleX, scaleY;
        int opacity;
        bool visible;
    } cases[] = {
        {0, 900, 0, 1, 1, 0, false},   // rotation and scale hold their first keys
        {9, 720, 0, 1, 1, 77, false},  // visible steps: still the frame-0 key
        {10, 700, 0, 1, 1, 85, true},    {15, 600, 0, 1, 1, 128, true},
        {30, 300, 0, 1, 1, 255, true},   {40, 300, 108, 1.6f, 2.8f, 255, true},
        {46, 300, 180, 2, 4, 255, true}, {75, 300, 360, 1, 1, 255, true},  // after the last keys: held
    };
    for (const Case& c : cases) {
        // Jumping poses the node at once, without a step, and uses the keys of the whole timeline
        // rather than those of one animation.
        t->gotoFrameAndPause(c.frame);
        EXPECT_EQ(t->getCurrentFrame(), c.frame);
        EXPECT_FALSE(t->isPlaying());
        EXPECT_FLOAT_EQ(panel->getPositionY(), c.y) << c.frame;
        EXPECT_FLOAT_EQ(panel->getPositionX(), 480) << c.frame;
        EXPECT_NEAR(panel->getRotation(), c.rotation, 1e-3) << c.frame;
        EXPECT_NEAR(panel->getScaleX(), c.scaleX, 1e-5) << c.frame;
        EXPECT_FLOAT_EQ(panel->getScaleY(), c.scaleY) << c.frame;
        EXPECT_EQ(panel->getOpacity(), c.opacity) << c.frame;
        EXPECT_EQ(panel->isVisible(), c.visible) << c.frame;
    }
    // The button's visibility keys step too.
    Node* button = root->getChildByPath("panel/button");
    // Pairs on both sides of each key, 69 and 70, 79 and 80, show that the value changes exactly
    // on the key's frame. Frame 200 lies past the last key and holds its value.
    for (auto [frame, visible] :
         {std::pair{62, true}, {69, true}, {70, false}, {79, false}, {80, true}, {200, true}}) {
        t->gotoFrameAndPause(frame);
        EXPECT_EQ(button->isVisible(), visible) << frame;
    }
}

// Follows one timeline through a single play, a loop and a jump, in that order; each part starts
// from the state the one before left.
TEST_F(TimelineTest, PlayOnceEndsPausedOnTheLastFrameAndLoopWraps) {
    Node* root;
    Timeline* t = load(root);
    Node* panel = root->getChildByName("panel");
    EXPECT_EQ(panel->getPositionY(), 900);  // nothing asked for yet: the file's pose stays
    EXPECT_EQ(panel->getOpacity(), 128);

    t->play("in", false);
    EXPECT_TRUE(t->isPlaying());
    EXPECT_EQ(t->getCurrentFrame(), 0);
    EXPECT_EQ(panel->getOpacity(), 0);  // the first frame shows at once
    for (int i = 0; i < 7; ++i) t->step(kFrame);
    EXPECT_EQ(t->getCurrentFrame(), 14);
    // Frame 14 is 14 x 20 below the start: 900 - 280 = 620.
    EXPECT_NEAR(panel->getPositionY(), 620, 1e-3);
    // The last of these steps lands exactly on frame 30 and ends the play; step returns 0 there
    // too.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(t->step(kFrame), 0.f);  // 0.5 s in all
    EXPECT_FALSE(t->isPlaying());
    // Ending a play is not the same as finishing the action: a timeline that reported itself done
    // could be dropped by the action manager and could not be played again.
    EXPECT_FALSE(t->isDone());
    EXPECT_EQ(t->getCurrentFrame(), 30);
    EXPECT_EQ(panel->getPositionY(), 300);
    // Time passing after the end does not move the frame.
    t->step(1.f);
    EXPECT_EQ(t->getCurrentFrame(), 30);

    t->play("spin", true);
    for (int i = 0; i < 20; ++i) t->step(kFrame);  // 40 frames: one round and 10 frames
    EXPECT_TRUE(t->isPlaying());
    EXPECT_EQ(t->getCurrentFrame(), 41);
    // Ten frames into "spin" at 12 degrees a frame.
    EXPECT_NEAR(panel->getRotation(), 120, 1e-3);
    // A single long step has to wrap many times, not just once, and keep the remainder.
    t->step(10.f);  // 600 frames = 20 whole rounds
    EXPECT_EQ(t->getCurrentFrame(), 41);

    // The jump also ends the loop, so the step after it changes nothing.
    t->gotoFrameAndPause(5);
    t->step(1.f);
    EXPECT_EQ(t->getCurrentFrame(), 5);
}

TEST_F(TimelineTest, AnAnimationMovesOnlyWhatItKeys) {
    Node* root;
    Timeline* t = load(root);
    Node* panel = root->getChildByName("panel");
    t->play("in", false);
    for (int i = 0; i < 15; ++i) t->step(kFrame);
    // Set by hand as a marker: "blink" has no rotation key, so the value must survive it.
    panel->setRotation(33);
    t->play("blink", false);  // keys only the button: the panel stays where "in" left it
    for (int i = 0; i < 6; ++i) t->step(kFrame);
    EXPECT_EQ(panel->getPositionY(), 300);
    // The telling check. Posing from the whole timeline would turn the panel to 360 here, whereas
    // its position would be 300 either way.
    EXPECT_EQ(panel->getRotation(), 33);
    // Six steps are 12 frames, so "blink" stands at 62 + 12 = 74, between the hiding key at 70 and
    // the showing key at 80.
    EXPECT_FALSE(root->getChildByPath("panel/button")->isVisible());

    log_.clear();
    // An unknown name is logged and leaves the current animation and frame as they were.
    t->play("nope", true);
    EXPECT_TRUE(logged("no animation \"nope\""));
    EXPECT_EQ(t->getCurrentFrame(), 74);  // still on "blink"
    EXPECT_TRUE(t->hasAnimation("spin"));
    EXPECT_FALSE(t->hasAnimation("nope"));
}

TEST_F(TimelineTest, RunsAsAnActionOnARunningRootAndClonesShareTheKeys) {
    Scene* scene = Scene::create();
    // The scene runs before the root is added, so the action starts on a running node.
    Director::getInstance()->runWithScene(scene);
    Node* root = SceneFile::createNode("panel.csb");
    Timeline* t = SceneFile::createTimeline("panel.csb");
    t->gotoFrameAndPause(0);  // asked before it runs: posed when it starts
    scene->addChild(root);
    root->runAction(t);
    Node* panel = root->getChildByName("panel");
    EXPECT_EQ(panel->getPositionY(), 900);
    // The file gives opacity 128, so 0 proves that the frame asked for earlier was applied; the y
    // of 900 is the same in both.
    EXPECT_EQ(panel->getOpacity(), 0);
    t->play("in", false);
    // Twenty steps are 40 frames, ten more than "in" needs, so the play has ended while the action
    // is still registered.
    for (int i = 0; i < 20; ++i) ActionManager::instance().update(kFrame);
    EXPECT_EQ(panel->getPositionY(), 300);
    EXPECT_EQ(root->getNumberOfRunningActions(), 1u);  // stays until stopped

    // The RefPtr keeps the clone alive until the test ends.
    RefPtr<Action> copy(t->clone());
    auto* clone = static_cast<Timeline*>(copy.get());
    EXPECT_TRUE(clone->hasAnimation("blink"));
    EXPECT_FALSE(clone->isPlaying());

    root->stopAllActions();
    EXPECT_EQ(root->getNumberOfRunningActions(), 0u);
}

// Loading is all or nothing for each half of a file: an error in the root empties the tree, one in
// the timeline empties the timeline, and the other half still loads. Errors in the text as a
// whole, such as a cut end, a wrong format or version, or a field given twice, break both.
TEST_F(TimelineTest, BrokenFilesGiveAnEmptyNodeAndTimelineWithALogLine) {
    // A valid beginning, so that each file built on it fails for the one reason its case is about.
    const std::string head = R"({"format": "meadowtale-scene", "version": 1, )";
    struct Case {
        const char* name;
        std::string text;  // empty: no such file
        // Which half must fail. "noroot.csb" has no tree but a valid empty timeline; "order.csb"
        // has two keys on frame 5, which breaks the timeline alone.
        bool treeBroken, timelineBroken;
    } cases[] = {
        {"missing.csb", "", true, true},
        {"binary.csb", std::string("\x00\x01\x02", 3), true, true},
        {"cut.csb", head + R"("root": {"type": "node")", true, true},
        {"other.csb", R"({"format": "something", "version": 1, "root": {"type": "node"}})", true, true},
        {"v2.csb", R"({"format": "meadowtale-scene", "version": 2, "root": {"type": "node"}})", true, true},
        {"noroot.csb", head + R"("timeline": {}})", true, false},
        {"twicefield.csb", head + R"("root": {"type": "node", "z": 1, "z": 2}})", true, true},
        {"type.csb", head + R"("root": {"type": "button"}})", true, false},
        {"spritefile.csb", head + R"("root": {"type": "node", "children": [{"type": "sprite"}]}})", true,
         false},
        {"field.csb", head + R"("root": {"type": "node", "positon": [1, 2]}})", true, false},
        {"point.csb", head + R"("root": {"type": "node", "position": [1]}})", true, false},
        {"opacity.csb", head + R"("root": {"type": "node", "opacity": 300}})", true, false},
        {"order.csb",
         head +
             R"("root": {"type": "node"}, "timeline": {"tracks": [{"node": "", "opacity": [[5, 1], [5, 2]]}]}})",
         false, true},
        {"range.csb",
         head +
             R"("root": {"type": "node"}, "timeline": {"animations": [{"name": "a", "start": 9, "end": 3}]}})",
         false, true},
        {"twice.csb",
         head + R"("root": {"type": "node"}, "timeline": {"animations": [{"name": "a", "start": 0, "end": 3},
         {"name": "a", "start": 3, "end": 6}]}})",
         false, true},
        {"prop.csb",
         head + R"("root": {"type": "node"}, "timeline": {"tracks": [{"node": "", "colour": []}]}})", false,
         true},
        {"key.csb",
         head + R"("root": {"type": "node"}, "timeline": {"tracks": [{"node": "", "position": [[0, 1]]}]}})",
         false, true},
    };
    for (const Case& c : cases) {
        // An empty text writes nothing, which makes the missing-file case.
        if (!c.text.empty()) write(c.name, c.text);
        log_.clear();
        Node* node = SceneFile::createNode(c.name);
        ASSERT_TRUE(node) << c.name;
        // Compared with the flag, so a good half must also stay silent.
        EXPECT_EQ(logged(std::string("scene file ") + c.name), c.treeBroken) << c.name;
        if (c.treeBroken) {
            // "spritefile.csb" has a child in its text, yet nothing of the tree may be kept.
            EXPECT_EQ(node->getChildrenCount(), 0u) << c.name;
        }
        // The node half may just have logged this file name; without clearing, its line would
        // count for the timeline.
        log_.clear();
        Timeline* t = SceneFile::createTimeline(c.name);
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(logged(std::string("scene file ") + c.name), c.timelineBroken) << c.name;
        // Usable all the same.
        t->startWithTarget(node);
        t->play("a", false);
        t->gotoFrameAndPause(3);
        t->step(1.f);
        if (c.timelineBroken) {
            // "range.csb" and "twice.csb" do name an animation "a", so this shows that a rejected
            // timeline keeps none of its parts.
            EXPECT_FALSE(t->hasAnimation("a")) << c.name;
        }
    }
}

// The placeholder files of the pack: the names the game looks up, frame 0 closed and each
// animation within 0.5 s.
TEST_F(TimelineTest, ShippedSceneFilesHaveTheNodesAndAnimationsTheGameUses) {
    // Replaces the temporary folder for this test; the files are read from the shipped assets
    // instead.
    FileUtils::getInstance()->setAssetRoot(MT_TEST_ASSETS);
    const Rect screen(0, 0, 960, 640);
    struct File {
        // What one shipped file must offer. When opening is set, closedOffScreen needs at least
        // one entry, because its first path is the one checked after the opening.
        const char* name;
        std::vector<const char*> paths;
        std::vector<const char*> animations;
        std::vector<const char*> closedOffScreen;  // outside the screen at frame 0
        const char* opening;                       // brings the first of those fully on screen
    } files[] = {
        {"splashLandOrw.csb", {}, {"timeLineSN"}, {}, nullptr},
        {"mainAd.csb",
         {"ad", "ad/cross", "newImg", "newImg/newAppImages", "privacyBtn", "modal", "modal/cross",
          "modal/link", "modal/btnOk"},
         {"adIncoming", "adOutGoing", "policyInComing", "policyOutGoing"},
         {"ad", "modal/btnOk"},
         "adIncoming"},
        {"exitMenu.csb", {"text", "text/yes", "text/no"}, {"exitIn", "exitOut"}, {"text"}, "exitIn"},
        {"exitMenuLand.csb",
         {"text", "text/rateus", "text/yes", "text/no", "text/exitAd_0", "text/exitAd_1"},
         {"exitIn", "exitOut"},
         {"text"},
         "exitIn"},
    };
    for (const File& f : files) {
        Node* root = SceneFile::createNode(f.name);
        root->setAnchorPoint({0.5f, 0.5f});
        // With the anchor in the middle, a 960 x 640 root placed at 480, 320 covers the screen
        // rectangle exactly, so world boxes can be compared with it directly.
        root->setPosition(480, 320);
        EXPECT_EQ(root->getContentSize(), Size(960, 640)) << f.name;
        for (const char* p : f.paths) EXPECT_TRUE(root->getChildByPath(p)) << f.name << " " << p;
        Timeline* t = SceneFile::createTimeline(f.name);
        t->startWithTarget(root);
        for (const char* a : f.animations) {
            ASSERT_TRUE(t->hasAnimation(a)) << f.name << " " << a;
            t->play(a, false);
            // Counted and capped at 1000, so an animation that never ends fails the check below
            // instead of hanging the test.
            int steps = 0;
            while (t->isPlaying() && steps < 1000) t->step(kFrame), ++steps;
            // 15 steps of 1/30 s are the 0.5 s limit; the splash file may take 90 steps, which is
            // 3 s.
            EXPECT_LE(steps, std::string(f.name) == "splashLandOrw.csb" ? 90 : 15) << f.name << " " << a;
        }
        // The animations above left the nodes in their last pose, so the closed state has to be
        // set again before it is measured.
        t->gotoFrameAndPause(0);
        // A bounding box is in the parent's space, so the parent's world transform, not the node's
        // own, takes it to the screen.
        auto worldBox = [&](const char* path) {
            Node* n = root->getChildByPath(path);
            return n->getParent()->getNodeToWorldTransform().applyToRect(n->getBoundingBox());
        };
        for (const char* p : f.closedOffScreen)
            EXPECT_FALSE(worldBox(p).intersectsRect(screen)) << f.name << " " << p;
        if (f.opening) {
            t->play(f.opening, false);
            // One second is longer than the 0.5 s allowed, so a single step reaches the last
            // frame.
            t->step(1.f);
            Rect box = worldBox(f.closedOffScreen[0]);
            // Two opposite corners are enough, since both boxes have sides along the axes.
            EXPECT_TRUE(screen.containsPoint(box.origin) &&
                        screen.containsPoint({box.getMaxX(), box.getMaxY()}))
                << f.name << " " << f.opening;
        }
    }
    // The advertisement is up (opacity above 250) exactly after it came in.
    Node* root = SceneFile::createNode("mainAd.csb");
    Timeline* t = SceneFile::createTimeline("mainAd.csb");
    t->startWithTarget(root);
    t->gotoFrameAndPause(0);
    EXPECT_EQ(root->getChildByName("ad")->getOpacity(), 0);
    EXPECT_EQ(root->getChildByName("modal")->getScaleX(), 1.f);
    t->play("adIncoming", false);
    t->step(1.f);
    EXPECT_EQ(root->getChildByName("ad")->getOpacity(), 255);
    t->play("policyInComing", false);
    t->step(1.f);
    EXPECT_EQ(root->getChildByName("modal")->getPosition(), Vec2(0, 0));  // at the root's origin
    EXPECT_EQ(root->getChildByName("ad")->getOpacity(), 255);             // untouched by the policy panel
    // Closing the advertisement after the policy panel opened shows that the two are independent.
    t->play("adOutGoing", false);
    t->step(1.f);
    EXPECT_EQ(root->getChildByName("ad")->getOpacity(), 0);
    // The nodes the game changes pictures of are sprites; the tiles show 200 x 200 cells.
    EXPECT_TRUE(dynamic_cast<Sprite*>(root->getChildByName("ad")));
    EXPECT_TRUE(dynamic_cast<Sprite*>(root->getChildByName("newImg")));
    Node* land = SceneFile::createNode("exitMenuLand.csb");
    for (const char* tile : {"text/exitAd_0", "text/exitAd_1"}) {
        // The cast gives null for a plain node, so a tile of the wrong type fails here before its
        // texture is read.
        auto* sprite = dynamic_cast<Sprite*>(land->getChildByPath(tile));
        ASSERT_TRUE(sprite) << tile;
        EXPECT_EQ(sprite->getTextureRect().size, Size(200, 200));
    }
}

}  // namespace
