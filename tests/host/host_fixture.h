// A headless runner around a tiny application for the host's tests: the real runner, engine,
// bridge and stand-in, a trace file and an output folder in a fresh temporary folder, and an
// application whose launch runs the scene the test builds (a layer named after the screen).
#pragma once

#include <gtest/gtest.h>
#include <jansson.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/director/application.h"
#include "host/headless_screen.h"
#include "host/options.h"
#include "host/runner.h"
#include "support/temp_dir.h"

namespace mt {
class Layer;
class Scene;
}  // namespace mt

// Counts its lifecycle hooks; launching runs `makeScene()`.
class TinyApp : public mt::Application {
  public:
    explicit TinyApp(std::function<mt::Scene*()> makeScene) : makeScene_(std::move(makeScene)) {}
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    int backgrounds = 0;
    int foregrounds = 0;

  private:
    std::function<mt::Scene*()> makeScene_;
};

// A scene holding one layer named `className`, as the game builds its screens.
mt::Scene* sceneWithLayer(const std::string& className, mt::Layer** layerOut = nullptr);

class HostTest : public ::testing::Test {
  protected:
    HostTest();
    ~HostTest() override;

    // Sets up the runner with `options` (trace, out and writable already point into the
    // temporary folder) and launches a TinyApp running `makeScene()`.
    void start(std::function<mt::Scene*()> makeScene);
    // Parses and runs script text (it must parse).
    void play(const std::string& scriptText);

    // The trace lines written so far, each parsed (owned by the fixture).
    std::vector<json_t*> trace();
    // The trace lines of one kind.
    std::vector<json_t*> trace(const std::string& ev);
    static double timeOf(json_t* line) { return json_number_value(json_object_get(line, "t")); }
    static std::string text(json_t* line, const char* key);

    mt::test::TempDir tmp_{"mt-host"};  // owns the folder
    const std::string dir_ = tmp_.str();
    host::Options options;
    std::unique_ptr<host::HeadlessScreen> screen;
    std::unique_ptr<host::Runner> runner;
    TinyApp* app = nullptr;

  private:
    std::vector<json_t*> parsed_;
};

// Runs the built `meadowtale` with `args` (a shell word list); returns the exit status and
// what it printed on both streams.
int runBinary(const std::string& args, std::string* output = nullptr);
// The same, started in the folder `cwd` (a path without quotes in it).
int runBinaryIn(const std::string& cwd, const std::string& args, std::string* output = nullptr);

// The screens a whole day enters, in order: start-up, the ten scenes to the photo, home again.
inline const std::vector<std::string> kWholeDayScreens = {"Policy",
                                                          "Splash",
                                                          "MainMenu",
                                                          "GamePlayScenePostComes",
                                                          "GamePlaySceneGrowing",
                                                          "GamePlaySceneSpa",
                                                          "GamePlaySceneCuttingCrop",
                                                          "GamePlaySceneEating",
                                                          "GamePlaySceneGrownVegis",
                                                          "GamePlaySceneGoingToMarket",
                                                          "GamePlaySceneMarketDelivery",
                                                          "GamePlaySceneDressing",
                                                          "GamePlaySceneSnapShot",
                                                          "MainMenu"};
