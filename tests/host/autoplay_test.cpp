// The autoplay: what it sees of a scene (the hands' tips, pulses, sways, and what pictures drawn
// over them, the banner strip and the interstitial hide), the gestures it makes on small made-up
// screens (a tap at the tip, a carry to where a hand shows up or to what the press showed, a rub
// there, a disabled button pressed and waited out, a hand under a dialog left alone), the stuck
// detector (life only in sight; an interstitial that stays up), the random start that never says
// "yes", the end of the day, and the whole day played by the built binary as a phone shows it.
#include "host/autoplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "bridge/ndk_helper.h"
#include "engine/action/actions.h"
#include "engine/director/director.h"
#include "engine/director/transition_fade.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "host/java_standin.h"
#include "host/node_dump.h"
#include "host_fixture.h"

namespace {

void pulse(mt::Node* node) {
    node->runAction(mt::RepeatForever::create(mt::EaseBounceInOut::create(
        mt::Sequence::create({mt::ScaleTo::create(0.5f, 1.f), mt::ScaleTo::create(0.5f, 0.8f)}))));
}

void sway(mt::Node* node) {
    node->runAction(mt::RepeatForever::create(mt::EaseExponentialInOut::create(
        mt::Sequence::create({mt::MoveBy::create(0.5f, {10, 0}), mt::MoveBy::create(0.5f, {-10, 0})}))));
}

void bob(mt::Node* node) {
    node->runAction(mt::RepeatForever::create(mt::EaseExponentialInOut::create(
        mt::Sequence::create({mt::MoveBy::create(0.5f, {0, -10}), mt::MoveBy::create(0.5f, {0, 10})}))));
}

mt::Sprite* addSprite(mt::Node* parent, const char* file, mt::Vec2 at, int z = 0) {
    mt::Sprite* s = mt::Sprite::create(file);
    s->setPosition(at);
    parent->addChild(s, z);
    return s;
}

// The touch hooks of a made-up screen, called with the point in the layer's own space.
struct Hooks {
    std::function<bool(mt::Vec2)> began = [](mt::Vec2) { return false; };
    std::function<void(mt::Vec2)> moved = [](mt::Vec2) {};
    std::function<void(mt::Vec2)> ended = [](mt::Vec2) {};
};

// A screen whose layer is squeezed as below a banner (y x 0.84): what the autoplay touches must
// be where things are drawn, not where they are laid out.
mt::Scene* squeezedScreen(const std::string& name, mt::Layer** layerOut, std::shared_ptr<Hooks> hooks) {
    mt::Layer* layer = nullptr;
    mt::Scene* scene = sceneWithLayer(name, &layer);
    layer->setScaleY(0.84f);
    auto* listener = mt::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [layer, hooks](mt::Touch* t, mt::Event*) {
        return hooks->began(layer->convertToNodeSpace(t->getLocation()));
    };
    listener->onTouchMoved = [layer, hooks](mt::Touch* t, mt::Event*) {
        hooks->moved(layer->convertToNodeSpace(t->getLocation()));
    };
    listener->onTouchEnded = [layer, hooks](mt::Touch* t, mt::Event*) {
        hooks->ended(layer->convertToNodeSpace(t->getLocation()));
    };
    mt::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                              layer);
    *layerOut = layer;
    return scene;
}

class AutoplayTest : public HostTest {
  protected:
    // Runs the autoplay on `makeScene()` as --autoplay does, for at most `seconds` of game time;
    // what it printed goes to `printed`.
    int autoplay(std::function<mt::Scene*()> makeScene, double seconds, int prefixEvents = 0,
                 std::string* printed = nullptr) {
        options.autoplay = true;
        options.prefixEvents = prefixEvents;
        options.seconds = seconds;
        start(std::move(makeScene));
        testing::internal::CaptureStdout();
        const int status = runner->run(nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        if (printed) *printed = out;
        return status;
    }
    std::vector<std::string> did() {
        std::vector<std::string> out;
        for (json_t* j : trace("autoplay")) out.push_back(text(j, "did"));
        return out;
    }
};

// --- What it sees

TEST_F(AutoplayTest, SeesTheHandsTipsWhereTheyAreDrawnAndOnlyWhatIsInSight) {
    mt::Layer* layer = nullptr;
    start([&] {
        mt::Scene* scene = sceneWithLayer("Seeing", &layer);
        layer->setScaleY(0.84f);
        addSprite(layer, "pointing-hand.png", {300, 400}, 10)->setName("down");
        addSprite(layer, "pointing-hand2.png", {600, 300}, 10)->setName("left");
        addSprite(layer, "pointing-hand.png", {1100, 1100}, 10);  // parked out of play
        pulse(addSprite(layer, "back_btn.png", {100, 100}));
        // A sprite that sways is no button; a menu item that does is one.
        sway(addSprite(layer, "back_btn.png", {200, 100}));
        mt::MenuItemImage* next = mt::MenuItemImage::create("next_btn.png", "next_btn.png", [](mt::Ref*) {});
        next->setPosition(870, 490);
        sway(next);
        layer->addChild(mt::Menu::createWithItems({next}), 5);
        // An empty bar shows nothing.
        mt::ProgressTimer* bar = mt::ProgressTimer::create(mt::Sprite::create("back_btn.png"));
        bar->setType(mt::ProgressTimer::Type::Bar);
        bar->setPercentage(0);
        bar->setPosition(500, 500);
        layer->addChild(bar);
        return scene;
    });
    play("wait 0.1");
    host::Sight sight = host::look(host::shownScene());
    ASSERT_EQ(sight.hands.size(), 2u);
    // Down: 50 below its place; left: 50 left of it; both through the squeeze.
    EXPECT_NEAR(sight.hands[0].tip.x, 300, 0.01);
    EXPECT_NEAR(sight.hands[0].tip.y, (400 - 50) * 0.84, 10 * 0.84 + 0.01);  // it bobs by 10
    EXPECT_NEAR(sight.hands[1].tip.x, 550, 0.01);
    EXPECT_NEAR(sight.hands[1].tip.y, 300 * 0.84, 0.01);
    ASSERT_EQ(sight.pulsing.size(), 1u);
    EXPECT_EQ(sight.nodes[sight.pulsing[0]].picture, "back_btn.png");
    ASSERT_EQ(sight.swaying.size(), 1u);
    EXPECT_EQ(sight.nodes[sight.swaying[0]].picture, "next_btn.png");
    for (const host::SeenNode& n : sight.nodes) EXPECT_NE(n.kind, "progress");

    // A frame over them hides only where it is opaque: its middle is see-through.
    mt::Sprite* frame = addSprite(layer, "frame.png", {480, 320 / 0.84f}, 90);
    frame->setScaleY(1.f / 0.84f);
    sight = host::look(host::shownScene());
    EXPECT_EQ(sight.hands.size(), 2u);
    EXPECT_EQ(sight.pulsing.size(), 1u);
    EXPECT_EQ(sight.swaying.size(), 1u);

    // The loading panel's full picture hides every hint below it.
    mt::Sprite* cover = addSprite(layer, "Adloading/bg.png", {480, 320 / 0.84f}, 91);
    cover->setScaleY(1.f / 0.84f);
    sight = host::look(host::shownScene());
    EXPECT_TRUE(sight.hands.empty());
    EXPECT_TRUE(sight.pulsing.empty());
    EXPECT_TRUE(sight.swaying.empty());
    EXPECT_EQ(sight.describe(), "no hand on screen, nothing pulsing or swaying, no action under way");
}

// What hides a hand or a pulsing thing: a picture drawn over it where that picture is opaque,
// the banner strip and the interstitial; not a veil, not a pointing hand, not a picture drawn
// under it.
struct CoverCase {
    const char* name;
    // Adds the cover to a layer holding a hand at (300, 400) (tip (300, 350)) and a pulsing
    // button at (700, 300).
    std::function<void(mt::Layer*)> cover;
    host::PhoneViews views;
    size_t handsSeen;
    bool pulseSeen;
};

class CoverTest : public AutoplayTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(CoverTest, WhatIsDrawnOverAHintHidesIt) {
    const CoverCase& c = GetParam();
    mt::Layer* layer = nullptr;
    start([&] {
        mt::Scene* scene = sceneWithLayer("Covered", &layer);
        addSprite(layer, "pointing-hand.png", {300, 400}, 10);
        pulse(addSprite(layer, "back_btn.png", {700, 300}, 5));
        c.cover(layer);
        return scene;
    });
    play("wait 0.1");
    const host::Sight sight = host::look(host::shownScene(), c.views);
    EXPECT_EQ(sight.hands.size(), c.handsSeen);
    EXPECT_EQ(sight.pulsing.size(), c.pulseSeen ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Covers, CoverTest,
    ::testing::Values(
        CoverCase{"nothing", [](mt::Layer*) {}, {}, 1, true},
        // The exit dialog's panel (600 x 400) over the hand: the tip is under it.
        CoverCase{"a_dialog_over_the_hand",
                  [](mt::Layer* l) {
                      addSprite(l, "exitMenu/panel.png", {320, 360}, 100);
                  },
                  {},
                  0,
                  true},
        // A panel that leaves three quarters of the button in sight leaves it seen.
        CoverCase{"a_panel_over_a_corner",
                  [](mt::Layer* l) {
                      addSprite(l, "exitMenu/panel.png", {700 + 47 + 300 - 24, 300 + 47 + 200 - 24}, 100);
                  },
                  {},
                  1,
                  true},
        CoverCase{"a_panel_over_it",
                  [](mt::Layer* l) {
                      addSprite(l, "exitMenu/panel.png", {750, 300}, 100);
                  },
                  {},
                  1,
                  false},
        CoverCase{"a_veil",
                  [](mt::Layer* l) {
                      mt::Sprite* veil = addSprite(l, "Adloading/bg.png", {480, 320}, 100);
                      veil->setOpacity(120);
                  },
                  {},
                  1,
                  true},
        CoverCase{"a_panel_drawn_under_them",
                  [](mt::Layer* l) {
                      addSprite(l, "Adloading/bg.png", {480, 320}, 1);
                  },
                  {},
                  1,
                  true},
        CoverCase{"a_panel_in_a_hidden_node",
                  [](mt::Layer* l) {
                      mt::Node* holder = mt::Node::create();
                      holder->setVisible(false);
                      l->addChild(holder, 100);
                      addSprite(holder, "Adloading/bg.png", {480, 320});
                  },
                  {},
                  1,
                  true},
        CoverCase{"a_hand_over_the_button",
                  [](mt::Layer* l) {
                      addSprite(l, "pointing-hand.png", {700, 300}, 10);
                  },
                  {},
                  2,
                  true},
        // The banner strip, 300 high here: it covers the hand's tip at y 350.
        CoverCase{"the_banner_strip", [](mt::Layer*) {}, {300.f, false}, 0, true},
        CoverCase{"the_interstitial", [](mt::Layer*) {}, {0.f, true}, 0, false}),
    [](const ::testing::TestParamInfo<CoverCase>& test) { return std::string(test.param.name); });

TEST_F(AutoplayTest, TheInterstitialShowsItsCrossAndNothingOfTheGame) {
    start([] {
        mt::Layer* layer = nullptr;
        mt::Scene* scene = sceneWithLayer("Under", &layer);
        addSprite(layer, "pointing-hand.png", {890, 650}, 10);  // its tip just where the cross is
        return scene;
    });
    const host::Sight sight = host::look(host::shownScene(), {0.f, true});
    ASSERT_EQ(sight.closers.size(), 1u);
    const host::SeenNode& cross = sight.nodes[sight.closers[0]];
    EXPECT_EQ(cross.picture, host::kInterstitialCrossPicture);
    EXPECT_TRUE(host::JavaStandIn::kInterstitialCross.contains(cross.aim.x, cross.aim.y));
    EXPECT_TRUE(sight.hands.empty());
    EXPECT_EQ(sight.topmostAt({480, 320}), -1);
}

// --- Gestures

TEST_F(AutoplayTest, TapsWhereTheTipPointsOneHintAfterTheOther) {
    auto hooks = std::make_shared<Hooks>();
    std::vector<mt::Vec2> hits;
    mt::Sprite *hand = nullptr, *first = nullptr, *second = nullptr;
    hooks->began = [&](mt::Vec2 p) {
        if (first->getBoundingBox().containsPoint(p)) {
            hits.push_back(p);
            hand->setPosition(1100, 1100);
            // The next hint comes after a short sequence, as in the scenes.
            hand->runAction(
                mt::Sequence::create({mt::DelayTime::create(1.f), mt::Place::create({700, 350})}));
            first->setPosition(-500, 0);
        } else if (second->getBoundingBox().containsPoint(p)) {
            hits.push_back(p);
            hand->setPosition(1100, 1100);
        }
        return false;
    };
    const int status = autoplay(
        [&] {
            mt::Layer* layer = nullptr;
            mt::Scene* scene = squeezedScreen("Tapping", &layer, hooks);
            first = addSprite(layer, "back_btn.png", {300, 300});
            second = addSprite(layer, "back_btn.png", {700, 300});
            hand = addSprite(layer, "pointing-hand.png", {300, 350}, 10);
            bob(hand);
            return scene;
        },
        20);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[0].x, 300, 2);
    EXPECT_NEAR(hits[1].x, 700, 2);
    // Then nothing hints any more.
    EXPECT_EQ(status, host::Autoplay::kStuckStatus);
    // The first touch went down at the tip (a tap, or the press of a carry from there).
    const std::vector<std::string> actions = did();
    ASSERT_FALSE(actions.empty());
    EXPECT_TRUE(actions[0].rfind("tap 300 ", 0) == 0 || actions[0].rfind("down 300 ", 0) == 0) << actions[0];
}

TEST_F(AutoplayTest, CarriesThePulsingThingToTheHandThatShowsUpAndRubsItThere) {
    // Press the pulsing soap: it follows the finger and a hand shows the tub; over the tub it
    // must be rubbed to and fro (40 moves over it) before the screen takes it.
    auto hooks = std::make_shared<Hooks>();
    mt::Sprite *hand = nullptr, *soap = nullptr, *tub = nullptr;
    bool held = false, done = false;
    int rubs = 0;
    mt::Vec2 lastRub;
    hooks->began = [&](mt::Vec2 p) {
        if (done || !soap->getBoundingBox().containsPoint(p)) return false;
        soap->stopAllActions();
        soap->setScale(1.f);
        held = true;
        return true;
    };
    hooks->moved = [&](mt::Vec2 p) {
        if (!held) return;
        soap->setPosition(p);
        if (!soap->getBoundingBox().intersectsRect(tub->getBoundingBox())) {
            hand->setPosition(800, 250);  // pointing at the tub
            return;
        }
        hand->setPosition(1100, 1100);
        if (p.x != lastRub.x && ++rubs >= 40) {
            done = true;
            held = false;
            soap->setPosition(1100, 1100);
        }
        lastRub = p;
    };
    hooks->ended = [&](mt::Vec2) {
        if (!held) return;
        held = false;
        soap->setPosition(150, 300);
        hand->setPosition(1100, 1100);
        pulse(soap);
    };
    autoplay(
        [&] {
            mt::Layer* layer = nullptr;
            mt::Scene* scene = squeezedScreen("Carrying", &layer, hooks);
            tub = addSprite(layer, "back_btn.png", {800, 200});
            soap = addSprite(layer, "next_btn.png", {150, 300});
            pulse(soap);
            hand = addSprite(layer, "pointing-hand.png", {1100, 1100}, 10);
            return scene;
        },
        60);
    EXPECT_TRUE(done) << "rubbed " << rubs << " times";
    bool carried = false;
    for (const std::string& d : did()) carried = carried || d.rfind("down 150 ", 0) == 0;
    EXPECT_TRUE(carried);
}

TEST_F(AutoplayTest, CarriesAThingToWhatThePressBroughtIntoSight) {
    // As in the eating scene: the hand points at the glass; pressed, the hand goes and her lips
    // show, and the glass must be carried to them.
    auto hooks = std::make_shared<Hooks>();
    mt::Sprite *hand = nullptr, *glass = nullptr, *lips = nullptr;
    bool held = false, drunk = false;
    const mt::Vec2 home(250, 200);
    hooks->began = [&](mt::Vec2 p) {
        if (drunk || !glass->getBoundingBox().containsPoint(p)) return false;
        held = true;
        hand->setPosition(1100, 1100);
        lips->setVisible(true);
        return true;
    };
    hooks->moved = [&](mt::Vec2 p) {
        if (!held) return;
        glass->setPosition(p);
        if (!glass->getBoundingBox().intersectsRect(lips->getBoundingBox())) return;
        held = false;
        drunk = true;
        glass->setPosition(home);
    };
    hooks->ended = [&](mt::Vec2) {
        if (!held) return;
        held = false;
        lips->setVisible(false);
        glass->setPosition(home);
        hand->setPosition(home.x, home.y + 90);
    };
    autoplay(
        [&] {
            mt::Layer* layer = nullptr;
            mt::Scene* scene = squeezedScreen("Feeding", &layer, hooks);
            glass = addSprite(layer, "back_btn.png", home);
            lips = addSprite(layer, "star.png", {700, 450});
            lips->setVisible(false);
            hand = addSprite(layer, "pointing-hand.png", {home.x, home.y + 90}, 10);
            bob(hand);
            return scene;
        },
        30);
    EXPECT_TRUE(drunk);
}

TEST_F(AutoplayTest, ADisabledButtonIsPressedAsAChildWouldAndItsSilenceIsWaitedOut) {
    // Whether a button is enabled is not on the screen: it is pressed, and as nothing answers,
    // pressed again only after a wait.
    int pressed = 0;
    autoplay(
        [&] {
            mt::Layer* layer = nullptr;
            mt::Scene* scene = sceneWithLayer("Disabled", &layer);
            mt::MenuItemImage* next =
                mt::MenuItemImage::create("next_btn.png", "next_btn.png", [&](mt::Ref*) { ++pressed; });
            next->setPosition(870, 490);
            sway(next);
            mt::Menu* menu = mt::Menu::createWithItems({next});
            menu->setEnabled(false);
            layer->addChild(menu, 5);
            return scene;
        },
        15);
    EXPECT_EQ(pressed, 0);
    const std::vector<json_t*> actions = trace("autoplay");
    ASSERT_GE(actions.size(), 4u);
    for (size_t i = 0; i + 1 < actions.size(); i += 2) {
        EXPECT_EQ(text(actions[i], "saw"), "swaying next_btn.png");
        EXPECT_EQ(text(actions[i + 1], "did"), "wait 3");
    }
}

TEST_F(AutoplayTest, AHandUnderADialogIsNotFollowedUntilTheDialogGoes) {
    // The exit dialog is over the hand and what it points at, "yes" right beside its tip; its
    // "no" answers only the second tap. Nothing but "no" may be touched while it is up.
    auto hooks = std::make_shared<Hooks>();
    mt::Sprite *dialog = nullptr, *no = nullptr, *target = nullptr;
    int noTaps = 0, strayTouches = 0, hits = 0;
    hooks->began = [&](mt::Vec2 p) {
        if (dialog->isVisible()) {
            if (no->getBoundingBox().containsPoint(
                    dialog->convertToNodeSpace(dialog->getParent()->convertToWorldSpace(p)))) {
                if (++noTaps == 2) dialog->setVisible(false);
            } else {
                ++strayTouches;
            }
        } else if (target->getBoundingBox().containsPoint(p)) {
            ++hits;
        }
        return false;
    };
    autoplay(
        [&] {
            mt::Layer* layer = nullptr;
            mt::Scene* scene = squeezedScreen("Asking", &layer, hooks);
            target = addSprite(layer, "back_btn.png", {400, 300});
            bob(addSprite(layer, "pointing-hand.png", {400, 390}, 10));
            dialog = addSprite(layer, "exitMenu/panel.png", {480, 320}, 100);
            addSprite(dialog, "exitMenu/yes.png", {380, 160});  // beside the tip, in the panel's space
            no = addSprite(dialog, "exitMenu/no.png", {500, 60});
            return scene;
        },
        20);
    EXPECT_EQ(noTaps, 2);
    EXPECT_EQ(strayTouches, 0);
    EXPECT_GE(hits, 1) << "once the dialog is gone the hand is followed";
}

// --- Stuck

struct StuckCase {
    const char* name;
    // What the screen holds besides a still picture.
    std::function<void(mt::Layer*)> build;
    double seconds;  // of the run
    int status;
    double stuckAt;  // when the report says it got stuck (0: it does not)
};

class StuckTest : public AutoplayTest, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(StuckTest, ReportsTenQuietSecondsWithAShotAndADump) {
    const StuckCase& c = GetParam();
    std::string printed;
    const int status = autoplay(
        [&] {
            mt::Layer* layer = nullptr;
            mt::Scene* scene = sceneWithLayer("Quiet", &layer);
            addSprite(layer, "back_btn.png", {300, 300});
            c.build(layer);
            return scene;
        },
        c.seconds, 0, &printed);
    EXPECT_EQ(status, c.status);
    const bool stuck = c.stuckAt > 0;
    EXPECT_EQ(std::filesystem::exists(options.outDir + "/stuck.png"), stuck);
    EXPECT_EQ(std::filesystem::exists(options.outDir + "/stuck.json"), stuck);
    if (!stuck) {
        EXPECT_EQ(printed.find("stuck in"), std::string::npos) << printed;
        return;
    }
    const std::string head = "stuck in Quiet at ";
    ASSERT_EQ(printed.rfind(head, 0), 0u) << printed;
    EXPECT_NEAR(std::stod(printed.substr(head.size())), c.stuckAt, 0.05) << printed;
    EXPECT_NE(printed.find(": no hand on screen, nothing pulsing or swaying, no action under way"),
              std::string::npos);
    std::vector<std::string> actions = did();
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions.back(), "stuck");
}

INSTANTIATE_TEST_SUITE_P(
    Screens, StuckTest,
    ::testing::Values(
        StuckCase{"nothing_hints", [](mt::Layer*) {}, 60, 3, 10.0},
        // Something moving in sight is life: the ten seconds begin when it stops.
        StuckCase{
            "a_move_in_sight_first",
            [](mt::Layer* layer) {
                addSprite(layer, "star.png", {100, 500})->runAction(mt::MoveTo::create(15.f, {800, 500}));
            },
            60, 3, 15.0 + 10.0},
        StuckCase{"a_fade_in_sight_first",
                  [](mt::Layer* layer) {
                      addSprite(layer, "star.png", {100, 500})->runAction(mt::FadeTo::create(6.f, 128));
                  },
                  60, 3, 6.0 + 10.0},
        // A timer, or a move nobody sees, is no sign of life.
        StuckCase{"a_timer",
                  [](mt::Layer* layer) {
                      layer->runAction(
                          mt::Sequence::create({mt::DelayTime::create(15.f), mt::CallFunc::create([] {})}));
                  },
                  60, 3, 10.0},
        StuckCase{"a_move_of_a_hidden_node",
                  [](mt::Layer* layer) {
                      mt::Sprite* s = addSprite(layer, "star.png", {100, 500});
                      s->setVisible(false);
                      s->runAction(mt::MoveTo::create(15.f, {800, 500}));
                  },
                  60, 3, 10.0},
        StuckCase{
            "a_move_under_a_panel",
            [](mt::Layer* layer) {
                addSprite(layer, "star.png", {300, 300})->runAction(mt::MoveTo::create(15.f, {400, 300}));
                addSprite(layer, "exitMenu/panel.png", {350, 300}, 50);
            },
            60, 3, 10.0},
        // Something that pulses and never answers keeps it trying, not stuck.
        StuckCase{"a_pulse_that_never_answers",
                  [](mt::Layer* layer) {
                      pulse(addSprite(layer, "next_btn.png", {600, 300}));
                  },
                  40, 1, 0}),
    [](const ::testing::TestParamInfo<StuckCase>& test) { return std::string(test.param.name); });

// An interstitial that stays up is stuck, whatever is tapped on it: here the screen asks for the
// next one as soon as one closes, so that the child never gets back to the game. One that its
// cross closes is not.
TEST_F(AutoplayTest, AnInterstitialThatStaysUpIsStuckAndOneItsCrossClosesIsNot) {
    for (const bool asksAgain : {true, false}) {
        SCOPED_TRACE(asksAgain ? "asks again at once" : "closed by its cross");
        runner.reset();
        std::filesystem::remove(options.outDir + "/stuck.png");
        std::filesystem::remove(options.outDir + "/stuck.json");
        options.interstitialSeconds = 100000.0;
        std::string printed;
        const int status = autoplay(
            [asksAgain] {
                mt::Layer* layer = nullptr;
                mt::Scene* scene = sceneWithLayer("Interrupted", &layer);
                addSprite(layer, "back_btn.png", {300, 300});
                // Still a hint under it: the interstitial hides it.
                pulse(addSprite(layer, "next_btn.png", {600, 300}));
                SendMessageWithParams("loadAdMobInterstitial");
                if (asksAgain)
                    layer->runAction(mt::RepeatForever::create(mt::Sequence::create(
                        {mt::DelayTime::create(0.2f),
                         mt::CallFunc::create([] { SendMessageWithParams("loadAdMobInterstitial"); })})));
                return scene;
            },
            40, 0, &printed);
        std::vector<std::string> actions = did();
        ASSERT_FALSE(actions.empty());
        EXPECT_EQ(actions.front(), "tap 890 590") << "its cross first";
        EXPECT_FALSE(trace("bridge_in").empty());
        if (!asksAgain) {
            // Closed, the game's pulse is tried again and again: not stuck.
            EXPECT_EQ(status, 1);
            EXPECT_EQ(printed.find("stuck in"), std::string::npos) << printed;
            EXPECT_FALSE(std::filesystem::exists(options.outDir + "/stuck.png"));
            continue;
        }
        EXPECT_EQ(status, host::Autoplay::kStuckStatus);
        const std::string head = "stuck in Interrupted at ";
        ASSERT_EQ(printed.rfind(head, 0), 0u) << printed;
        // Ten seconds after it came up, at the first look after a try on its cross.
        const double at = std::stod(printed.substr(head.size()));
        EXPECT_GE(at, 10.0) << printed;
        EXPECT_LT(at, 10.0 + 3.5) << printed;
        EXPECT_NE(printed.find(": the interstitial covers the screen (under it: pulsing next_btn.png)"),
                  std::string::npos)
            << printed;
        EXPECT_TRUE(std::filesystem::exists(options.outDir + "/stuck.png"));
        EXPECT_TRUE(std::filesystem::exists(options.outDir + "/stuck.json"));
    }
}

// --- The random start

TEST_F(AutoplayTest, TheRandomStartNeverTouchesYesButDoesTouchAndPressKeys) {
    auto hooks = std::make_shared<Hooks>();
    std::vector<mt::Vec2> began;
    mt::Sprite* yes = nullptr;
    hooks->began = [&](mt::Vec2 p) {
        began.push_back(p);
        return true;
    };
    autoplay(
        [&] {
            mt::Layer* layer = nullptr;
            mt::Scene* scene = squeezedScreen("Asking", &layer, hooks);
            yes = addSprite(layer, "exitMenu/yes.png", {480, 320});
            yes->setScale(4.f);  // 560 x 280 of the screen
            return scene;
        },
        300, 200);
    const mt::Rect box = yes->getBoundingBox();
    int keys = 0, touches = 0;
    for (const std::string& d : did()) {
        keys += d.rfind("key ", 0) == 0;
        touches += d.rfind("tap ", 0) == 0 || d.rfind("drag ", 0) == 0;
    }
    EXPECT_GT(keys, 10);
    EXPECT_GT(touches, 100);
    ASSERT_GT(began.size(), 100u);
    for (mt::Vec2 p : began) EXPECT_FALSE(box.containsPoint(p)) << p.x << " " << p.y;
}

// --- The end of the day

TEST_F(AutoplayTest, TheDayEndsAtHomeAfterThePhotoAndAWayBackIsTriedLast) {
    // A screen with two pulsing buttons: one goes back to the start, the other on to the photo,
    // whose swaying button leads home.
    std::function<mt::Scene*()> choice, photo, home;
    int backTaken = 0;
    auto screenWith = [](const std::string& name,
                         std::vector<std::pair<const char*, std::function<void()>>> buttons, bool swaying) {
        mt::Layer* layer = nullptr;
        mt::Scene* scene = sceneWithLayer(name, &layer);
        mt::Menu* menu = mt::Menu::create();
        float x = 300;
        for (auto& button : buttons) {
            const char* picture = button.first;
            std::function<void()> go = button.second;
            mt::MenuItemImage* item = mt::MenuItemImage::create(picture, picture, [go](mt::Ref*) { go(); });
            item->setPosition(x, 300);
            x += 300;
            swaying ? sway(item) : pulse(item);
            menu->addChild(item);
        }
        layer->addChild(menu);
        return scene;
    };
    auto fadeTo = [](std::function<mt::Scene*()>& make) {
        mt::Director::getInstance()->replaceScene(mt::TransitionFade::create(0.5f, make()));
    };
    home = [&] { return screenWith("MainMenu", {{"Main/play-btn.png", [&] { fadeTo(choice); }}}, true); };
    choice = [&] {
        return screenWith("Choosing",
                          {{"8th/home-btn.png",
                            [&] {
                                ++backTaken;
                                fadeTo(home);
                            }},
                           {"8th/camra-btn.png", [&] { fadeTo(photo); }}},
                          false);
    };
    photo = [&] {
        return screenWith("GamePlaySceneSnapShot", {{"8th/home-btn.png", [&] { fadeTo(home); }}}, true);
    };
    // Whatever the seed, the way back is taken at most once.
    for (long seed : {1, 2, 3, 4}) {
        backTaken = 0;
        options.autoplaySeed = seed;
        EXPECT_EQ(autoplay(home, 120), 0) << "seed " << seed;
        EXPECT_LE(backTaken, 1) << "seed " << seed;
        const std::vector<json_t*> entered = trace("entered");
        ASSERT_FALSE(entered.empty());
        EXPECT_EQ(text(entered.back(), "class"), "MainMenu");
    }
}

// --- The whole day, as the binary plays it

struct DayCase {
    const char* name;
    const char* flags;
};

class AutoplayDay : public ::testing::TestWithParam<DayCase> {};

TEST_P(AutoplayDay, EndsAtHomeAfterThePhotoHavingEnteredEveryScene) {
    const mt::test::TempDir tmp("mt-autoplay");
    const std::string& dir = tmp.str();
    std::string output;
    const int status = runBinary(
        std::string("--headless --trace ") + dir + "/trace.jsonl --out " + dir + " " + GetParam().flags,
        &output);
    EXPECT_EQ(status, 0) << output;
    std::ifstream in(dir + "/trace.jsonl");
    std::vector<std::string> entered;
    int actions = 0;
    std::string line;
    while (std::getline(in, line)) {
        json_t* j = json_loads(line.c_str(), 0, nullptr);
        ASSERT_TRUE(j) << line;
        const std::string ev = json_string_value(json_object_get(j, "ev"));
        if (ev == "entered") entered.push_back(json_string_value(json_object_get(j, "class")));
        if (ev == "autoplay") ++actions;
        json_decref(j);
    }
    ASSERT_GE(entered.size(), 2u);
    EXPECT_EQ(entered.back(), "MainMenu");
    EXPECT_EQ(entered[entered.size() - 2], "GamePlaySceneSnapShot");
    for (const char* scene :
         {"GamePlayScenePostComes", "GamePlaySceneGrowing", "GamePlaySceneSpa", "GamePlaySceneCuttingCrop",
          "GamePlaySceneEating", "GamePlaySceneGrownVegis", "GamePlaySceneGoingToMarket",
          "GamePlaySceneMarketDelivery", "GamePlaySceneDressing"})
        EXPECT_NE(std::find(entered.begin(), entered.end(), scene), entered.end()) << scene;
    EXPECT_GT(actions, 50);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, AutoplayDay,
    ::testing::Values(DayCase{"as_a_phone_shows_it", "--autoplay"},
                      DayCase{"no_banner", "--autoplay 2 --banner 0"},
                      DayCase{"screen_1280x720", "--autoplay 3 --screen 1280x720"},
                      DayCase{"screen_2560x1600", "--autoplay 4 --screen 2560x1600"},
                      DayCase{"after_a_random_start", "--autoplay 5 --prefix-events 40"},
                      // Each interstitial stays until its cross is tapped.
                      DayCase{"interstitials_closed_by_their_cross", "--autoplay 6 --interstitial never"}),
    [](const ::testing::TestParamInfo<DayCase>& test) { return std::string(test.param.name); });

// --- The command line

TEST(AutoplayOptions, SeedIsOptionalAndTheRandomStartGoesWithIt) {
    struct Case {
        std::vector<const char*> args;
        bool ok, autoplay;
        long seed;
        int prefix;
    };
    const Case cases[] = {
        {{"--autoplay"}, true, true, 1, 0},
        {{"--autoplay", "7"}, true, true, 7, 0},
        {{"--autoplay", "--headless"}, true, true, 1, 0},
        {{"--autoplay", "9", "--prefix-events", "20"}, true, true, 9, 20},
        {{"--prefix-events", "20"}, false, false, 1, 0},
        {{"--autoplay", "--prefix-events", "many"}, false, false, 1, 0},
        {{"--autoplay", "--script", "day.txt"}, false, false, 1, 0},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv{const_cast<char*>("meadowtale")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        std::string error;
        const std::optional<host::Options> o =
            host::parseOptions(static_cast<int>(argv.size()), argv.data(), error);
        ASSERT_EQ(o.has_value(), c.ok) << c.args[0] << " " << error;
        if (!o) continue;
        EXPECT_EQ(o->autoplay, c.autoplay);
        EXPECT_EQ(o->autoplaySeed, c.seed);
        EXPECT_EQ(o->prefixEvents, c.prefix);
    }
}

}  // namespace
