// A headless screen for the exit dialog and the more-games panel: a plain layer with a button
// menu, a loopback promotion server, the settings the promotion service would have left, and a
// platform that records links and the exit status instead of ending the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/platform/platform.h"
#include "support/game_harness.h"
#include "support/http_server.h"

namespace mt {
class Layer;
class Menu;
class Node;
}  // namespace mt

class RecordingPlatform : public mt::PlatformHost {
  public:
    void openURL(const std::string& url) override { urls.push_back(url); }
    void exitProcess(int status) override { exitStatus = status; }
    std::vector<std::string> urls;
    std::optional<int> exitStatus;
};

class PanelTest : public ::testing::Test {
  protected:
    static constexpr const char* kExitList =
        "<ids>com.tile.one,com.tile.two,com.tile.three,com.tile.four</ids><img>http://x/e.png</img>";

    PanelTest();
    ~PanelTest() override;

    // The exit picture (2 x 2 cells of 200) downloaded, with its list stored, and the exit-list
    // route that proves the server reachable.
    void exitPictureArrived(const std::string& list = kExitList);
    // A picture of w x h written into the writable folder; returns its path.
    std::string writePicture(const std::string& name, int w, int h);

    // Runs (or changes to) a scene whose layer holds a menu of one button; `attach` adds the
    // dialog or panel.
    void runScreen(const std::function<mt::Node*(mt::Menu*, mt::Layer*)>& attach, int z);
    // Hands over every outstanding HTTP answer (game time does not move).
    void settleHttp();

    // Centre of a node in design coordinates.
    static mt::Vec2 centreOf(const mt::Node* node);
    void tapOn(const mt::Node* node);
    void pressBack() { game.key(mt::KeyCode::KEY_BACK); }
    std::vector<std::string> sentSince(double t) const { return game.sentNames(t); }

    GameHarness game;
    mt::test::HttpServer server;
    RecordingPlatform platform;
    mt::Layer* sceneLayer = nullptr;
    mt::Menu* sceneMenu = nullptr;
};
