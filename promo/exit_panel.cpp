/*
 * Builds the dialog's panel from a scene file, plays its open and close animations and turns taps
 * into actions. Either ready call loads a panel, clears the busy flag and starts the key listener,
 * which passes keys on to the owner layer; from then on the owner sets `dialogOpen` and asks for
 * the animations. A tap is matched against the buttons' boxes, and the closing work goes back to
 * the owner through the `Closing` callbacks. The tiles' picture cells and their app ids both
 * follow `tileRow`, so the two change together.
 */
#include "promo/exit_panel.h"

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/platform/platform.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "engine/timeline/scene_file.h"
#include "engine/timeline/timeline.h"
#include "promo/promo_lists.h"
#include "promo/promotion_state.h"

namespace {

constexpr int kKeyPriority = 3;
// Side of one square cell; the exit picture is used as two columns by two rows of them.
constexpr float kCell = 200.f;

}  // namespace

ExitPanel::ExitPanel(mt::Layer* owner) : owner_(owner) {}

// The listener is registered with a fixed priority rather than through a node, so it is taken off
// by hand.
ExitPanel::~ExitPanel() {
    if (keyListener && keyListener->isRegistered()) {
        mt::Director::getInstance()->getEventDispatcher()->removeEventListener(keyListener.get());
    }
}

bool ExitPanel::isBackKey(mt::KeyCode code) {
    return code == mt::KeyCode::KEY_BACK || code == mt::KeyCode::KEY_ESCAPE ||
           code == mt::KeyCode::KEY_BACKSPACE;
}

void ExitPanel::listenForKeys() {
    keyListener = mt::EventListenerKeyboard::create();
    // Held weakly, so a key that arrives after the layer has gone is dropped.
    mt::WeakPtr<mt::Layer> owner(owner_);
    keyListener->onKeyReleased = [owner](mt::KeyCode code, mt::Event* event) {
        if (mt::Layer* layer = owner.get()) layer->onKeyReleased(code, event);
    };
    mt::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(keyListener.get(),
                                                                                         kKeyPriority);
}

// Replaces the root, timeline and shared button pointers but leaves an earlier panel in the layer;
// the rate-us and tile pointers are up to the caller.
void ExitPanel::loadFile(const char* file) {
    dialogRoot = mt::SceneFile::createNode(file);
    dialogRoot->setPosition(480, 320);
    dialogRoot->setAnchorPoint(mt::Vec2(0.5f, 0.5f));
    dialogRoot->setGlobalZOrder(20);
    owner_->addChild(dialogRoot, 0);
    dialogTimeline = mt::SceneFile::createTimeline(file);
    dialogRoot->runAction(dialogTimeline);
    // Frame 0 is the closed pose, held until `playIn`.
    dialogTimeline->gotoFrameAndPause(0);

    exitPanel = dialogRoot->getChildByName("text");
    yesButton = dialogRoot->getChildByPath("text/yes");
    noButton = dialogRoot->getChildByPath("text/no");
}

void ExitPanel::buildPlain() {
    loadFile("exitMenu.csb");
    rateButton = nullptr;
    exitAdTile0 = exitAdTile1 = nullptr;
}

void ExitPanel::readyPlain() {
    dialogBusy = false;
    dialogOpen = false;
    listenForKeys();
    buildPlain();
}

void ExitPanel::readyPromotion() {
    // Read when the answer arrives, so the panel uses the list and picture stored by then.
    const PromotionState stored = PromotionState::read();
    buildPromotion(stored.exitList, stored.exitImagePath);
    dialogBusy = false;
    dialogOpen = false;
    listenForKeys();
}

void ExitPanel::answerTouch(mt::Vec2 glPoint, const Closing& closing) {
    if (dialogBusy) return;
    // The hits are gathered before any action runs, so `start` clearing `dialogOpen` doesn't cut
    // the loop short.
    for (Button button : buttonsAt(glPoint)) {
        switch (button) {
            case Button::No:
                closing.start();
                closing.finish({});
                break;
            case Button::Rate:
                closing.start();
                openStorePage(kOwnAppId);
                closing.finish({});
                break;
            case Button::Tile0:
            case Button::Tile1:
                closing.start();
                // The id is copied into the callback because the owner may run it after this call
                // has returned; rate-us instead opens its page at once, between the two closing
                // steps.
                closing.finish([this, appId = tileAppId(button)] {
                    dialogOpen = false;
                    openStorePage(appId);
                });
                break;
            case Button::Yes:
                quitGame();
                return;
        }
    }
}

void ExitPanel::buildPromotion(const promo::ExitList& exitList, const std::string& exitImagePath) {
    loadFile("exitMenuLand.csb");
    rateButton = dialogRoot->getChildByPath("text/rateus");
    // The cast gives null when the node is absent or not a sprite, and the later uses of the tiles
    // check for that.
    exitAdTile0 = dynamic_cast<mt::Sprite*>(dialogRoot->getChildByPath("text/exitAd_0"));
    exitAdTile1 = dynamic_cast<mt::Sprite*>(dialogRoot->getChildByPath("text/exitAd_1"));
    exitAppIds = exitList.appIds;

    if (exitImagePath == "NULL") {
        // The landscape panel stays in the layer at its closed pose; the plain one is used. Its
        // rate-us and tiles are let go as well: their boxes, tested in the plain panel's space,
        // would turn taps on the plain panel into store pages of apps nobody sees.
        buildPlain();
        return;
    }
    if (exitAdTile0) exitAdTile0->setTexture(exitImagePath);
    if (exitAdTile1) exitAdTile1->setTexture(exitImagePath);
    showRow(0);
}

void ExitPanel::showRow(int row) {
    // Row 1 takes the left tile's cell from (0, 200) and the right one's from (200, 200); row 0
    // uses the same columns at y 0.
    tileRow = row;
    const float y = row == 0 ? 0.f : kCell;
    if (exitAdTile0) exitAdTile0->setTextureRect(mt::Rect(0, y, kCell, kCell));
    if (exitAdTile1) exitAdTile1->setTextureRect(mt::Rect(kCell, y, kCell, kCell));
}

void ExitPanel::chooseRow() {
    // Without tiles, as on the plain panel, the row stays as it is; otherwise the remainder is 0
    // or 1.
    if (exitAdTile0) showRow(static_cast<int>(lrand48() % 2));
}

void ExitPanel::playIn() {
    dialogTimeline->play("exitIn", false);
}
void ExitPanel::playOut() {
    dialogTimeline->play("exitOut", false);
}

std::vector<ExitPanel::Button> ExitPanel::buttonsAt(mt::Vec2 glPoint) const {
    std::vector<Button> hits;
    // A closed panel has no buttons, also where a tall banner's squeeze brings it into view.
    if (!exitPanel || !dialogOpen) return hits;
    // The buttons are children of this node and their boxes are in its coordinates, so the point
    // is brought there too, whatever the panel's position or scale.
    const mt::Vec2 p = exitPanel->convertToNodeSpace(glPoint);
    const std::pair<mt::Node*, Button> order[] = {
        {noButton, Button::No},       {rateButton, Button::Rate}, {exitAdTile0, Button::Tile0},
        {exitAdTile1, Button::Tile1}, {yesButton, Button::Yes},
    };
    for (const auto& [node, button] : order) {
        if (node && node->getBoundingBox().containsPoint(p)) hits.push_back(button);
    }
    return hits;
}

const std::string& ExitPanel::tileAppId(Button tile) const {
    const size_t column = tile == Button::Tile0 ? 0 : 1;
    // Ids run row by row: row 1 with `Tile1` gives 1 * 2 + 1 = 3, so the list must hold four
    // entries.
    return exitAppIds[static_cast<size_t>(tileRow) * 2 + column];
}

void ExitPanel::openStorePage(const std::string& appId) {
    const std::string link = promo::storeLinkFor(appId);
    if (link.empty()) {
        mt::log("not a store id, nothing opened: \"%s\"", appId.c_str());
        return;
    }
    mt::Platform::openURL(link);
}

void ExitPanel::quitGame() {
    mt::Director::getInstance()->end();
    mt::Platform::exitProcess(0);
}
