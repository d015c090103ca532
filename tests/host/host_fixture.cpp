/*
 * Gives the host tests two ways to run the program: in this process through HostTest, or as the
 * built binary through a shell command. In process, a test adjusts `options` after construction,
 * calls start(), which builds the screen and then the runner and launches a TinyApp, and only then
 * play(), which needs the runner. What happened is read back from the trace file that `options`
 * names, parsed afresh on each call to trace().
 */
#include "host_fixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/director/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "host/script.h"

bool TinyApp::applicationDidFinishLaunching() {
    // `makeScene_` runs here, during the launch, so a scene is built after the runner's setUp()
    // and not when the test passes the function in.
    mt::Director::getInstance()->runWithScene(makeScene_());
    return true;
}

void TinyApp::applicationDidEnterBackground() {
    ++backgrounds;
    mt::Director::getInstance()->stopAnimation();
}

void TinyApp::applicationWillEnterForeground() {
    ++foregrounds;
    mt::Director::getInstance()->startAnimation();
}

mt::Scene* sceneWithLayer(const std::string& className, mt::Layer** layerOut) {
    mt::Scene* scene = mt::Scene::create();
    mt::Layer* layer = mt::Layer::create();
    layer->setName(className);
    scene->addChild(layer);
    if (layerOut) *layerOut = layer;
    return scene;
}

HostTest::HostTest() {
    options.headless = true;
    options.promo = "off";
    options.tracePath = dir_ + "/trace.jsonl";
    options.outDir = dir_ + "/out";
    options.writableDir = dir_ + "/writable";
}

HostTest::~HostTest() {
    // The runner was built on a reference to the screen, so it goes first.
    runner.reset();
    screen.reset();
    for (json_t* j : parsed_) json_decref(j);
}

void HostTest::start(std::function<mt::Scene*()> makeScene) {
    // A second start() in one test replaces the screen below, so the runner still referring to the
    // old one has to end before that.
    runner.reset();
    screen = std::make_unique<host::HeadlessScreen>(options.screenWidth, options.screenHeight);
    runner = std::make_unique<host::Runner>(options, *screen);
    std::string error;
    ASSERT_TRUE(runner->setUp(error)) << error;
    auto tiny = std::make_unique<TinyApp>(std::move(makeScene));
    // Ownership moves into launch() on the next line; this plain pointer stays behind so tests can
    // read the counters.
    app = tiny.get();
    ASSERT_TRUE(runner->launch(std::move(tiny)));
}

void HostTest::play(const std::string& scriptText) {
    std::string error;
    std::optional<host::Script> script = host::parseScript(scriptText, error);
    ASSERT_TRUE(script) << error;
    for (const host::ScriptCommand& c : script->commands) runner->execute(c);
    runner->settleShots();
}

std::vector<json_t*> HostTest::trace() {
    std::ifstream in(options.tracePath);
    std::vector<json_t*> lines;
    std::string line;
    while (std::getline(in, line)) {
        json_error_t error;
        json_t* j = json_loads(line.c_str(), 0, &error);
        EXPECT_TRUE(j) << "not JSON: " << line;
        if (!j) continue;
        // Each call rereads the whole file and adds new objects here, so pointers from earlier
        // calls stay valid until the fixture is destroyed.
        parsed_.push_back(j);
        lines.push_back(j);
    }
    return lines;
}

std::vector<json_t*> HostTest::trace(const std::string& ev) {
    std::vector<json_t*> out;
    for (json_t* j : trace())
        if (text(j, "ev") == ev) out.push_back(j);
    return out;
}

std::string HostTest::text(json_t* line, const char* key) {
    json_t* v = json_object_get(line, key);
    // A missing key gives a null value, which is not a string either, so both cases return "".
    return json_is_string(v) ? json_string_value(v) : "";
}

int runBinary(const std::string& args, std::string* output) {
    return runBinaryIn("", args, output);
}

int runBinaryIn(const std::string& cwd, const std::string& args, std::string* output) {
    // A cross build's meadowtale runs through the emulator its tests run under.
    const std::string emulator = MT_TEST_EMULATOR;
    // With `cwd` "/tmp/a", no emulator and `args` "--headless", the shell gets: cd '/tmp/a' &&
    // .../meadowtale --headless 2>&1. A failed cd therefore keeps the program from starting.
    const std::string command = (cwd.empty() ? "" : "cd '" + cwd + "' && ") +
                                (emulator.empty() ? "" : emulator + " ") + MT_BINARY_DIR "/meadowtale " +
                                args + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::string all;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) all.append(buf, n);
    // Reading to the end of the output comes first, since a child blocked on a full pipe would
    // never let pclose() return.
    const int status = pclose(pipe);
    if (output) *output = all;
    // The status is that of the shell popen() started; -1 stands for a shell that did not exit
    // normally as well as for a failed popen().
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
