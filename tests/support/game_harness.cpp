/*
 * Runs the game without a window or Java and records what it does. The constructor replaces shared
 * engine objects and routes traces, log lines, stderr lines and scene changes into one event list,
 * each stamped with the director's clock. That clock moves only as advance() runs frames, so
 * timings do not depend on the machine's speed. The queries then read the list or walk the current
 * scene.
 */
#include "support/game_harness.h"

#include <cmath>
#include <cstdlib>

#include "app/game_app.h"
#include "app/game_session.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/director/transition_fade.h"
#include "engine/net/http_client.h"
#include "engine/platform/java_bridge.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/storage/file_utils.h"
#include "engine/storage/settings.h"

namespace {

// No fields give "{}". JSON_ENCODE_ANY is needed because field() also passes bare values such as
// true or 20. The text from json_dumps belongs to the caller, hence the free.
std::string compact(json_t* fields) {
    char* text = fields ? json_dumps(fields, JSON_COMPACT | JSON_ENCODE_ANY) : nullptr;
    std::string out = text ? text : "{}";
    free(text);
    return out;
}

// A node is added before its children, so findByPicture returns the first match in tree order.
void collect(mt::Node* node, const std::string& picture, std::vector<mt::Node*>& out) {
    if (node->getPictureName() == picture) out.push_back(node);
    for (mt::Node* child : node->getChildren()) collect(child, picture, out);
}

}  // namespace

GameHarness::GameHarness(const Options& options) {
    // Instances left by an earlier harness are dropped first, so this one starts with its own
    // asset root and writable path.
    mt::FileUtils::destroyInstance();
    mt::FileUtils* files = mt::FileUtils::getInstance();
    files->setAssetRoot(MT_TEST_ASSETS);
    files->setWritablePath(writable_);
    mt::Settings::destroyInstance();
    mt::AudioEngine::destroyInstance();
    mt::AudioEngine::forceNullBackend(true);
    session_ = std::make_unique<GameSession>(GameSession::Config{});

    mt::setLogEcho(false);
    // This sink and the two below capture this harness, so the destructor must clear them before
    // the event list is gone.
    mt::setTraceSink([this](const char* ev, json_t* fields) {
        events_.push_back({now(), ev, compact(fields)});
    });
    mt::setLogSink([this](const std::string& line) {
        json_t* f = json_pack("{s:s}", "text", line.c_str());
        events_.push_back({now(), "log", compact(f)});
        json_decref(f);
    });
    mt::setStderrSink([this](const std::string& line) {
        json_t* f = json_pack("{s:s}", "text", line.c_str());
        events_.push_back({now(), "stderr", compact(f)});
        json_decref(f);
    });
    auto javaSide = options.javaSide;
    mt::JavaBridge::setStandIn([javaSide](const std::string&, const std::string&, const std::string& arg) {
        return javaSide ? javaSide(arg) : true;
    });

    mt::Director* director = mt::Director::getInstance();
    director->reset();
    mt::GLView* view = mt::GLView::create("test");
    view->setFrameSize(options.windowWidth, options.windowHeight);
    view->setDesignResolutionSize(960, 640, mt::ResolutionPolicy::EXACT_FIT);
    director->setOpenGLView(view);
    // As the runner does: a screen is known by its layer's name.
    director->setSceneObserver([this](mt::Scene* scene, bool entered) {
        std::string name;
        if (scene && !scene->getChildren().empty()) name = scene->getChildren().front()->getName();
        json_t* f = json_pack("{s:s}", "class", name.c_str());
        events_.push_back({now(), entered ? "entered" : "scene", compact(f)});
        json_decref(f);
    });
}

GameHarness::~GameHarness() {
    session_->shutDown();
    mt::FileUtils::destroyInstance();
    mt::JavaBridge::setStandIn(nullptr);
    mt::setTraceSink(nullptr);
    mt::setLogSink(nullptr);
    mt::setStderrSink(nullptr);
}

void GameHarness::launch() {
    // Static, so later harnesses in the same process launch the same app object.
    static GameApp app;
    app.initGLContextAttrs();
    app.applicationDidFinishLaunching();
}

void GameHarness::runScene(mt::Scene* scene) {
    mt::Director::getInstance()->runWithScene(scene);
}

void GameHarness::advance(double seconds) {
    mt::Director* director = mt::Director::getInstance();
    const double interval = director->getAnimationInterval();
    // Rounds to the nearest frame, as the division may come out just under a whole number: 0.5 s
    // at 1/30 is 15 frames. Less than half a frame runs none.
    const long frames = std::lround(seconds / interval);
    for (long i = 0; i < frames; ++i) director->mainLoop(static_cast<float>(interval));
}

void GameHarness::tap(float x, float y) {
    mt::Director* director = mt::Director::getInstance();
    // Callers give design coordinates (960 by 640), while the dispatcher takes window pixels.
    const mt::Vec2 pixels = director->getOpenGLView()->convertToView(mt::Vec2(x, y));
    director->getEventDispatcher()->dispatchTouchBegan(1, pixels);
    // One frame passes between press and release, so every tap moves the clock.
    advance(director->getAnimationInterval());
    director->getEventDispatcher()->dispatchTouchEnded(1, pixels);
}

void GameHarness::key(mt::KeyCode code) {
    mt::EventDispatcher* dispatcher = mt::Director::getInstance()->getEventDispatcher();
    dispatcher->dispatchKey(code, true);
    dispatcher->dispatchKey(code, false);
}

void GameHarness::sendJava(const std::string& json) {
    GameSession::deliverJavaMessage(json);
}

double GameHarness::now() const {
    return mt::Director::getInstance()->getTotalTime();
}

mt::Scene* GameHarness::scene() const {
    mt::Scene* running = mt::Director::getInstance()->getRunningScene();
    // During a fade the running scene is the transition itself; the incoming scene is the one
    // tests ask about.
    if (auto* fade = dynamic_cast<mt::TransitionFade*>(running)) return fade->getInScene();
    return running;
}

mt::Layer* GameHarness::layer() const {
    mt::Scene* s = scene();
    if (!s || s->getChildren().empty()) return nullptr;
    return dynamic_cast<mt::Layer*>(s->getChildren().front());
}

std::string GameHarness::screen() const {
    mt::Layer* l = layer();
    return l ? l->getName() : std::string();
}

mt::Node* GameHarness::findByPicture(const std::string& picture) const {
    std::vector<mt::Node*> all = findAllByPicture(picture);
    return all.empty() ? nullptr : all.front();
}

std::vector<mt::Node*> GameHarness::findAllByPicture(const std::string& picture) const {
    std::vector<mt::Node*> out;
    if (mt::Scene* s = scene()) collect(s, picture, out);
    return out;
}

std::vector<GameHarness::Event> GameHarness::events(const std::string& ev) const {
    std::vector<Event> out;
    for (const Event& e : events_)
        if (ev.empty() || e.ev == ev) out.push_back(e);
    return out;
}

// Strings come back without quotes and other values as JSON text, so a true flag reads "true". A
// missing key gives an empty string. The value is borrowed from fields and must be copied before
// the decref.
std::string GameHarness::field(const Event& event, const char* key) {
    json_t* fields = json_loads(event.fields.c_str(), 0, nullptr);
    json_t* value = json_object_get(fields, key);
    std::string out;
    if (json_is_string(value))
        out = json_string_value(value);
    else if (value)
        out = compact(value);
    json_decref(fields);
    return out;
}

std::vector<std::string> GameHarness::effectsSince(double from) const {
    std::vector<std::string> files;
    // The slack keeps an event stamped a rounding error before from.
    for (const Event& e : events("effect"))
        if (e.t + 1e-9 >= from) files.push_back(field(e, "file"));
    return files;
}

std::vector<std::string> GameHarness::sentNames(double from) const {
    std::vector<std::string> names;
    for (const Event& e : events("bridge_out")) {
        if (e.t + 1e-9 < from) continue;
        json_t* fields = json_loads(e.fields.c_str(), 0, nullptr);
        // The message is JSON held as a string inside the event's JSON, so it takes a second parse
        // to reach a name such as "hideAd".
        json_t* message = json_loads(json_string_value(json_object_get(fields, "json")), 0, nullptr);
        names.push_back(json_string_value(json_object_get(message, "calling_method_name")));
        json_decref(message);
        json_decref(fields);
    }
    return names;
}

bool GameHarness::logged(const std::string& text) const {
    // Packed the same way as recorded log lines, so quotes and escapes match. The whole line must
    // be equal; a part of it does not count.
    json_t* f = json_pack("{s:s}", "text", text.c_str());
    std::string wanted = compact(f);
    json_decref(f);
    for (const Event& e : events_)
        if (e.ev == "log" && e.fields == wanted) return true;
    return false;
}
