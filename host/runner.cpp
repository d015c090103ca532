#include "host/runner.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "app/game_session.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/trace.h"
#include "engine/director/application.h"
#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/net/downloader.h"
#include "engine/net/http_client.h"
#include "engine/render/capture.h"
#include "engine/render/png_writer.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/scene.h"
#include "engine/storage/file_utils.h"
#include "engine/storage/settings.h"
#include "host/asset_check.h"
#include "host/autoplay.h"
#include "host/expectations.h"
#include "host/monkey.h"
#include "host/node_dump.h"
#include "host/screen.h"

namespace host {
namespace {

// The game clock adds up float frame intervals: compare times with some slack.
constexpr double kTimeTolerance = 1e-3;
// Headless shots kept waiting for their pictures at most (each holds its frame's pictures).
constexpr size_t kMaxKeptShots = 4;
// Picture decoders of a headless run at most.
constexpr int kMaxDecoders = 8;
// A window that fell this far behind the wall clock starts keeping time afresh.
constexpr std::chrono::milliseconds kMaxLag(250);
// How often a paced frame looks whether the answer it waits for has come.
constexpr std::chrono::microseconds kPollStep(500);

mt::Director* director() {
    return mt::Director::getInstance();
}

bool networkOutstanding() {
    return mt::HttpClient::pendingCountOfInstance() > 0 || mt::Downloader::getTotalPendingCount() > 0;
}

// A headless run's writable folder lives only as long as the run: it goes in memory where the
// machine offers a memory-backed folder, as the settings store syncs every write to disk.
std::string makeTempFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty variable is passed over, as is a parent without write and search
    // permission or one where mkdtemp fails. The caller gets an empty string only when all four
    // are of no use.
    for (const char* parent : {runtime, "/dev/shm", tmp, "/tmp"}) {
        if (!parent || !*parent || access(parent, W_OK | X_OK) != 0) continue;
        std::string pattern = std::string(parent) + "/meadowtale-XXXXXX";
        // mkdtemp writes the real name over the six X in place, so pattern is the folder's path
        // once it succeeds.
        if (mkdtemp(pattern.data())) return pattern;
    }
    return {};
}

mt::KeyCode keyCodeOf(const std::string& name) {
    if (name == "back") return mt::KeyCode::KEY_BACK;
    if (name == "backspace") return mt::KeyCode::KEY_BACKSPACE;
    return mt::KeyCode::KEY_OTHER;
}

}  // namespace

Runner::Runner(const Options& options, Screen& screen) : options_(options), screen_(screen) {}

Runner::~Runner() {
    // Nothing of the shutdown belongs in the trace.
    if (trace_) trace_->uninstall();
    keptShots_.clear();  // settleShots() has drawn them; a run cut short lets their pictures go
    if (session_) session_->shutDown();
    if (standIn_) standIn_->uninstall();
    if (mt::Platform::getHost() == this) mt::Platform::setHost(nullptr);
    if (promoServer_) promoServer_->stop();
    app_.reset();
    mt::FileUtils::destroyInstance();
    mt::setLogEcho(true);
    if (ownsWritable_) {
        std::error_code ignored;
        std::filesystem::remove_all(writable_, ignored);
    }
}

bool Runner::setUp(std::string& error) {
    // The engine's log reaches the terminal only when asked for; the trace always has it.
    mt::setLogEcho(screen_.isWindow() && options_.verbose);
    if (!openTrace(error) || !setUpFiles(error)) return false;
    // The store is read afresh from this writable folder on first use.
    mt::Settings::destroyInstance();
    mt::AudioEngine::destroyInstance();
    mt::AudioEngine::forceNullBackend(!screen_.isWindow());
    // The engine decodes on at most four threads, as fits a phone; a headless run, where every
    // shot waits for its pictures, uses the desktop's cores. A window keeps the phone's count.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    mt::TextureCache::instance().setDecoderThreads(
        screen_.isWindow() ? 0 : std::clamp(cores - 1, 2, kMaxDecoders));
    srand48(options_.seed);
    if (!startGame(error)) return false;
    setUpDirector();
    if (screen_.isWindow() || screen_.renderer().usesGpu()) {
        json_t* fields = json_object();
        json_object_set_new(fields, "name", json_string(screen_.renderer().apiName().c_str()));
        json_object_set_new(fields, "gpu", json_boolean(screen_.renderer().usesGpu()));
        mt::trace("renderer", fields);
    }
    stopAt_ = options_.seconds;
    return true;
}

bool Runner::openTrace(std::string& error) {
    // A trace beside the shots (out/trace.jsonl) must not need the folder made first.
    if (!options_.tracePath.empty() && options_.tracePath != "-") {
        const std::string folder = std::filesystem::path(options_.tracePath).parent_path().string();
        if (!folder.empty()) mt::FileUtils::createDirectories(folder);
    }
    trace_ = std::make_unique<TraceWriter>(options_.tracePath, [this] { return clock(); });
    if (!trace_->ok()) {
        error = "cannot write the trace file " + options_.tracePath;
        return false;
    }
    trace_->install();
    return true;
}

bool Runner::setUpFiles(std::string& error) {
    const std::string assets = options_.assetsDir.empty() ? MT_DEFAULT_ASSETS : options_.assetsDir;
    std::error_code ec;
    if (!std::filesystem::is_directory(assets, ec)) {
        error = "no asset folder " + assets;
        return false;
    }
    mt::FileUtils::destroyInstance();
    mt::FileUtils* files = mt::FileUtils::getInstance();
    files->setAssetRoot(assets);
    if (!options_.writableDir.empty()) {
        files->setWritablePath(options_.writableDir);
    } else if (!screen_.isWindow()) {
        const std::string temp = makeTempFolder();
        if (temp.empty()) {
            error = "cannot make a temporary writable folder";
            return false;
        }
        files->setWritablePath(temp);
        ownsWritable_ = true;
    }
    reportAssetProblems(assets);
    // A window without --writable keeps the per-user folder FileUtils defaults to.
    writable_ = files->getWritablePath();
    if (!mt::FileUtils::createDirectories(writable_)) {
        error = "cannot use the writable folder " + writable_;
        return false;
    }
    return true;
}

bool Runner::startGame(std::string& error) {
    if (options_.promo == "embedded") {
        promoServer_ = std::make_unique<PromoServer>();
        if (!promoServer_->start()) {
            error = "cannot start the sample promotion server on 127.0.0.1";
            return false;
        }
        promoAddress_ = promoServer_->address();
    } else if (options_.promo != "off") {
        promoAddress_ = options_.promo;
    }
    session_ = std::make_unique<GameSession>(GameSession::Config{promoAddress_});

    JavaStandIn::Config java;
    java.bannerPx = options_.bannerPx;
    java.interstitialSeconds = options_.interstitialSeconds;
    standIn_ = std::make_unique<JavaStandIn>(java, [this] { return clock(); });
    standIn_->install();
    screen_.attach(standIn_.get());
    mt::Platform::setHost(this);
    return true;
}

void Runner::setUpDirector() {
    mt::Director* d = director();
    d->reset();
    mt::GLView* view = mt::GLView::create("meadowtale");
    view->setFrameSize(static_cast<float>(options_.screenWidth), static_cast<float>(options_.screenHeight));
    view->setDesignResolutionSize(mt::kDesignSize.width, mt::kDesignSize.height,
                                  mt::ResolutionPolicy::EXACT_FIT);
    d->setOpenGLView(view);
    screen_.fitView();  // a window's view follows the window's size in pixels from now on
    d->setRenderer(&screen_.renderer());
    d->setDrawEveryFrame(screen_.isWindow() || options_.drawEveryFrame);
    d->setSceneObserver([this](mt::Scene* scene, bool entered) {
        const std::string name = screenClassName(scene);
        traceScene(entered ? "entered" : "scene", name);
        if (entered) summary_.scenesEntered.push_back(name);
    });
}

// A refusal also sets stopped_, so a run called after it steps no frame.
bool Runner::launch(std::unique_ptr<mt::Application> app) {
    app_ = std::move(app);
    app_->initGLContextAttrs();
    if (app_->applicationDidFinishLaunching()) return true;
    stopped_ = true;
    return false;
}

int Runner::run(const Script* script) {
    if (!options_.scene.empty()) startAtScene();
    if (options_.autoplay) {
        Autoplay::Config config;
        config.seed = options_.autoplaySeed;
        config.prefixEvents = options_.prefixEvents;
        config.report = options_.tracePath == "-" ? stderr : stdout;
        const int status = Autoplay(*this, config).run();
        finish();
        return status != 0 ? status : exitStatus();
    }
    // (From the scene --scene started at, if any.)
    if (!stopAt_ && !script && !options_.monkey && !screen_.isWindow()) stopAt_ = clock() + kDefaultSeconds;
    if (script) {
        for (const ScriptCommand& c : script->commands) {
            if (stopped_) break;
            execute(c);
        }
    }
    // The monkey plays after the script and ends the run when its events are done.
    if (options_.monkey) {
        const int monkeyStatus = stopped_ ? 0 : Monkey(*this, *options_.monkey).run();
        finish();
        return monkeyStatus != 0 ? monkeyStatus : exitStatus();
    }
    // Past the script: a headless run goes on only to --seconds; a window until it is closed.
    if (stopAt_ || screen_.isWindow()) frames(LONG_MAX);
    finish();
    return exitStatus();
}

void Runner::finish() {
    writeShots();
    settleShots();
    trace_->flush();
}

void Runner::settleShots() {
    drawKeptShots(0);
    const ShotWriter::Outcome shots = shotWriter_.finish();
    summary_.shotsWritten += shots.written;
    for (const std::string& path : shots.failed) {
        std::fprintf(stderr, "meadowtale: cannot write the shot %s\n", path.c_str());
        ++summary_.filesFailed;
    }
}

void Runner::execute(const ScriptCommand& c) {
    using K = ScriptCommand::Kind;
    switch (c.kind) {
        case K::Wait:
            frames(std::lround(c.seconds / director()->getAnimationInterval()));
            break;
        case K::Tap:
            scriptTouch(TouchPhase::Began, {c.x1, c.y1});
            frames(1);
            if (!stopped_) scriptTouch(TouchPhase::Ended, {c.x1, c.y1});
            break;
        case K::Down:
            scriptTouch(TouchPhase::Began, {c.x1, c.y1});
            break;
        case K::Move:
            scriptTouch(TouchPhase::Moved, {c.x1, c.y1});
            break;
        case K::Up:
            scriptTouch(TouchPhase::Ended, {c.x1, c.y1});
            break;
        case K::Space:
            layerSpace_ = c.text == "layer";
            break;
        case K::Drag:
            drag(c);
            break;
        case K::Key:
            key(keyCodeOf(c.text), true);
            key(keyCodeOf(c.text), false);
            break;
        case K::Background:
            enterBackground();
            break;
        case K::Foreground:
            enterForeground();
            break;
        case K::Shot:
            pendingShots_.push_back(c.text);
            break;
        case K::Dump:
            writeDump(c.text);
            break;
        case K::Java:
            GameSession::deliverJavaMessage(c.text);
            break;
        case K::Quit:
            stop();
            break;
        case K::Expect:
            expect(c);
            break;
    }
    inputBlocked();
}

void Runner::drag(const ScriptCommand& c) {
    const mt::Vec2 from(c.x1, c.y1), to(c.x2, c.y2);
    scriptTouch(TouchPhase::Began, from);
    for (int i = 1; i <= c.steps && !stopped_; ++i) {
        frames(1);
        const float f = static_cast<float>(i) / static_cast<float>(c.steps);
        if (!stopped_) scriptTouch(TouchPhase::Moved, from + (to - from) * f);
    }
    frames(1);
    if (!stopped_) scriptTouch(TouchPhase::Ended, to);
}

void Runner::expect(const ScriptCommand& c) {
    using E = ScriptCommand::Expectation;
    std::string wanted, found;
    switch (c.expectation) {
        case E::Scene: {
            wanted =
                "scene " + c.text + " within " + std::to_string(static_cast<int>(kSceneChangeSeconds)) + " s";
            const long limit = std::lround(kSceneChangeSeconds / director()->getAnimationInterval());
            found = sceneMismatch(shownScene(), c.text);
            for (long i = 0; i < limit && !found.empty() && !stopped_; ++i) {
                frames(1);
                found = sceneMismatch(shownScene(), c.text);
            }
            if (!found.empty()) found = "the scene is " + found;
            break;
        }
        case E::Visible:
            wanted = c.text + " shown";
            found = notShown(shownScene(), c.text);
            break;
        case E::Enabled:
            wanted = c.text + " enabled";
            found = notEnabled(shownScene(), c.text);
            break;
    }
    if (found.empty()) return;
    expectFailed_ = true;
    std::fprintf(stderr, "meadowtale: %s: line %d: expected %s, but %s (at %.3f s)\n",
                 options_.scriptPath.empty() ? "script" : options_.scriptPath.c_str(), c.line, wanted.c_str(),
                 found.c_str(), clock());
    stopped_ = true;
}

void Runner::startAtScene() {
    const std::vector<std::string>& classes = GameSession::sceneClasses();
    const auto menu = std::find(classes.begin(), classes.end(), "MainMenu");
    const bool inStartUp = std::find(classes.begin(), menu + 1, options_.scene) != menu + 1;
    const long limit = std::lround(kStartUpSeconds / director()->getAnimationInterval());
    long n = 0;
    auto step = [&] {
        frames(1);
        ++n;
    };
    if (!inStartUp) {
        const std::vector<std::string>& entered = summary_.scenesEntered;
        auto menuEntered = [&] {
            return std::find(entered.begin(), entered.end(), "MainMenu") != entered.end();
        };
        while (n < limit && !stopped_ && !menuEntered()) step();
        if (stopped_) return;
        if (!menuEntered())
            std::fprintf(stderr,
                         "meadowtale: the start-up did not reach the main menu in %g s; %s follows now\n",
                         kStartUpSeconds, options_.scene.c_str());
        GameSession::changeScene(options_.scene);
    }
    while (n < limit && !stopped_ && screenClassName(shownScene()) != options_.scene) step();
}

void Runner::scriptTouch(TouchPhase phase, mt::Vec2 point) {
    if (layerSpace_) {
        // Where the point is drawn now: through the layer's transform of this moment (squeezed
        // below the banner or not). A scene without a layer leaves the point as it is.
        mt::Scene* scene = shownScene();
        if (scene && !scene->getChildren().empty())
            point = scene->getChildren().front()->convertToWorldSpace(point);
    }
    touchAt(phase, point);
}

void Runner::frames(long count) {
    for (long i = 0; i < count && !stopped_; ++i) frame();
}

void Runner::frame() {
    if (stopAt_ && clock() >= *stopAt_ - kTimeTolerance) {
        stopped_ = true;
        return;
    }
    if (screen_.isWindow()) {
        // The front end paces the frame, hands over the input and steps the director between
        // the two hooks.
        screen_.step(*this);
        return;
    }
    pace();
    if (!beforeFrame()) return;
    director()->mainLoop(static_cast<float>(director()->getAnimationInterval()));
    afterFrame();
}

bool Runner::beforeFrame() {
    if (stopped_) return false;
    gameTimeBefore_ = director()->getTotalTime();
    return true;
}

void Runner::afterFrame() {
    mt::Director* d = director();
    if (d->getTotalTime() == gameTimeBefore_) standstill_ += d->getAnimationInterval();
    ++summary_.frames;
    if (stopped_) return;  // the game ended the process during the frame
    writeShots();
    drawKeptShots(kMaxKeptShots);
    standIn_->deliverDue();
    inputBlocked();
    if (d->isEnded()) stopped_ = true;
}

void Runner::pace() {
    if (!screen_.isWindow() && !networkOutstanding()) {
        pacing_ = false;
        // A capture being encoded is waited for with the clock standing still, so that it is
        // handed over at the next frame however fast the machine encodes: the game time of
        // everything after it is the same on every machine.
        while (mt::capture::pendingCount() > 0 && !mt::capture::wantsFrame() &&
               mt::main_thread::pendingCount() == 0)
            std::this_thread::sleep_for(kPollStep);
        return;
    }
    using namespace std::chrono;
    const auto now = steady_clock::now();
    const double interval = director()->getAnimationInterval();
    auto dueAfter = [&](unsigned long framesSinceStart) {
        return paceStart_ +
               duration_cast<steady_clock::duration>(duration<double>(interval * framesSinceStart));
    };
    if (!pacing_ || now > dueAfter(summary_.frames - paceStartFrame_) + kMaxLag) {
        pacing_ = true;
        paceStart_ = now;
        paceStartFrame_ = summary_.frames;
    }
    // An answer that has arrived is handed over at the start of the next frame, before its time
    // step: there is nothing left to wait for.
    const auto due = dueAfter(summary_.frames + 1 - paceStartFrame_);
    while (steady_clock::now() < due && mt::main_thread::pendingCount() == 0)
        std::this_thread::sleep_for(std::min<steady_clock::duration>(due - steady_clock::now(), kPollStep));
}

// More than a query: the first call that finds the interstitial over a touch of the game takes
// that touch away. Hence frame() and execute() call it and ignore the result.
bool Runner::inputBlocked() {
    if (!standIn_->interstitialUp()) return false;
    // The interstitial covers the game in the middle of a touch: the game loses that finger.
    if (touchDown_ && !touchOnAd_) {
        // Set before the dispatch, so that a listener that leads back here does not cause a second
        // cancel.
        touchOnAd_ = true;
        director()->getEventDispatcher()->dispatchTouchCancelled(kTouchId, lastTouchPixels_);
    }
    return true;
}

void Runner::touchAt(TouchPhase phase, mt::Vec2 designPoint) {
    touch(phase, director()->getOpenGLView()->convertToView(designPoint));
}

void Runner::touch(TouchPhase phase, mt::Vec2 pixels, int source) {
    mt::EventDispatcher* dispatcher = director()->getEventDispatcher();
    const bool blocked = inputBlocked();
    if (touchDown_ && source != touchSource_) {
        // A further finger while the first is down: the game's multi-touch, under ids of its own.
        if (blocked) return;
        const int id = kTouchId + 1 + source;
        if (phase == TouchPhase::Began) dispatcher->dispatchTouchBegan(id, pixels);
        if (phase == TouchPhase::Moved) dispatcher->dispatchTouchMoved(id, pixels);
        if (phase == TouchPhase::Ended) dispatcher->dispatchTouchEnded(id, pixels);
        return;
    }
    switch (phase) {
        case TouchPhase::Began:
            // One finger: a new touch first ends the one still down.
            if (touchDown_) touch(TouchPhase::Ended, lastTouchPixels_, touchSource_);
            touchDown_ = true;
            touchSource_ = source;
            touchOnAd_ = blocked || standIn_->bannerTakes(pixels.y);
            lastTouchPixels_ = pixels;
            adTouchBegan_ = pixels;
            if (!touchOnAd_) dispatcher->dispatchTouchBegan(kTouchId, pixels);
            break;
        case TouchPhase::Moved:
            if (!touchDown_) return;
            lastTouchPixels_ = pixels;
            if (!touchOnAd_) dispatcher->dispatchTouchMoved(kTouchId, pixels);
            break;
        case TouchPhase::Ended:
            if (!touchDown_) return;
            touchDown_ = false;
            lastTouchPixels_ = pixels;
            if (!touchOnAd_) {
                dispatcher->dispatchTouchEnded(kTouchId, pixels);
            } else if (onInterstitialCross(adTouchBegan_) && onInterstitialCross(pixels)) {
                // Pressed and let go on its cross, as a button is: the interstitial closes.
                standIn_->closeInterstitial();
            }
            break;
    }
}

bool Runner::onInterstitialCross(mt::Vec2 pixels) const {
    if (!standIn_->interstitialUp()) return false;
    const mt::Vec2 p = director()->getOpenGLView()->convertToDesign(pixels);
    return JavaStandIn::kInterstitialCross.contains(p.x, p.y);
}

void Runner::key(mt::KeyCode code, bool pressed) {
    if (inputBlocked()) {
        // The phone's back key closes an interstitial, as its cross does.
        if (code == mt::KeyCode::KEY_BACK && !pressed) standIn_->closeInterstitial();
        return;
    }
    director()->getEventDispatcher()->dispatchKey(code, pressed);
}

void Runner::enterBackground() {
    // Repeats do nothing, so the application's background and foreground hooks take turns.
    if (inBackground_) return;
    inBackground_ = true;
    if (app_) app_->applicationDidEnterBackground();
    mt::Platform::enterBackground();
    mt::trace("background");
}

void Runner::enterForeground() {
    if (!inBackground_) return;
    inBackground_ = false;
    if (app_) app_->applicationWillEnterForeground();
    mt::trace("foreground");
}

void Runner::reportAssetProblems(const std::string& assets) {
    const AssetReport report = checkAssets(assets, AssetCheckDepth::Headers);
    if (!report.needsAttention()) return;
    const std::string line = "the asset pack " + assets + " has " + problemList(report) +
                             " (meadowtale --check-assets " + assets + " lists them); the game runs on";
    // One line on the terminal (the log reaches it only with --verbose) and one in the log.
    if (!(screen_.isWindow() && options_.verbose)) std::fprintf(stderr, "meadowtale: %s\n", line.c_str());
    mt::log("%s", line.c_str());
}

void Runner::traceScene(const char* ev, const std::string& className) {
    json_t* fields = json_object();
    // json_object_set_new takes over the string's reference, so the string needs no json_decref
    // here.
    json_object_set_new(fields, "class", json_string(className.c_str()));
    mt::trace(ev, fields);
}

std::string Runner::outPath(const std::string& name, const char* extension) {
    // Made on first use, so a run without shots or dumps leaves no folder. A failure is tried
    // again for the next file, and the path is returned all the same: the write then fails and is
    // counted.
    if (!outReady_) outReady_ = mt::FileUtils::createDirectories(options_.outDir);
    return options_.outDir + "/" + name + extension;
}

void Runner::writeShots() {
    if (pendingShots_.empty()) return;
    KeptShot shot;
    director()->buildDrawList(shot.frame);
    for (const std::string& name : pendingShots_) shot.paths.push_back(outPath(name, ".png"));
    pendingShots_.clear();
    for (const mt::DrawQuad& q : shot.frame.quads())
        if (q.texture) shot.pictures.emplace_back(const_cast<mt::Texture2D*>(q.texture));
    keptShots_.push_back(std::move(shot));
    // A window's frame is drawn at once.
    drawKeptShots(screen_.isWindow() ? 0 : kMaxKeptShots);
}

void Runner::drawKeptShots(size_t keep) {
    while (!keptShots_.empty()) {
        KeptShot& shot = keptShots_.front();
        // Past `keep` frames, the oldest is drawn even if it has to wait for its pictures.
        if (keptShots_.size() <= keep)
            for (const mt::RefPtr<mt::Texture2D>& t : shot.pictures)
                if (!t->isDecoded()) return;
        mt::PixelBuffer pixels;
        const bool grabbed = screen_.grab(shot.frame, pixels);
        if (screen_.renderer().usesGpu() && !shot.paths.empty()) {
            const int calls = screen_.renderer().stats().drawCalls;
            if (calls > summary_.heaviestDrawCalls) {
                summary_.heaviestDrawCalls = calls;
                summary_.heaviestShot = std::filesystem::path(shot.paths.front()).stem().string();
            }
        }
        for (size_t i = 0; i < shot.paths.size(); ++i) {
            const std::string& path = shot.paths[i];
            if (grabbed) {
                // The last of the frame's files takes the pixels; the others a copy.
                shotWriter_.write(path, i + 1 == shot.paths.size() ? std::move(pixels) : pixels);
            } else {
                std::remove(path.c_str());
                std::fprintf(stderr, "meadowtale: cannot write the shot %s\n", path.c_str());
                ++summary_.filesFailed;
            }
        }
        keptShots_.pop_front();
    }
}

void Runner::writeDump(const std::string& name) {
    const std::string path = outPath(name, ".json");
    json_t* dump = dumpScene(shownScene(), clock());
    if (json_dump_file(dump, path.c_str(), JSON_INDENT(1) | JSON_PRESERVE_ORDER | JSON_REAL_PRECISION(10)) ==
        0) {
        ++summary_.dumpsWritten;
    } else {
        std::fprintf(stderr, "meadowtale: cannot write the dump %s\n", path.c_str());
        ++summary_.filesFailed;
    }
    json_decref(dump);
}

void Runner::openURL(const std::string& url) {
    // The trace has it already (the engine records every link); a window also shows it, out of
    // the way of a trace written to standard output.
    if (screen_.isWindow()) {
        std::FILE* out = options_.tracePath == "-" ? stderr : stdout;
        std::fprintf(out, "open_url %s\n", url.c_str());
        std::fflush(out);
    }
}

// Returns to the game, which runs on until control is back in frame(); stopped_ then ends the run.
void Runner::exitProcess(int status) {
    // The first status stands: a second exit from code still running changes nothing.
    if (gameStatus_) return;
    gameStatus_ = status;
    json_t* fields = json_object();
    json_object_set_new(fields, "status", json_integer(status));
    mt::trace("exit", fields);
    trace_->flush();
    // The process has ended: the rest of the call that ended it leaves no trace.
    trace_->uninstall();
    stopped_ = true;
}

double Runner::clock() const {
    return director()->getTotalTime() + standstill_;
}

int Runner::exitStatus() const {
    if (expectFailed_) return kExpectFailedStatus;
    if (gameStatus_) return *gameStatus_;
    return summary_.filesFailed > 0 ? 1 : 0;
}

std::string Runner::summaryText() const {
    std::string scenes;
    for (const std::string& s : summary_.scenesEntered) scenes += (scenes.empty() ? "" : ", ") + s;
    char text[256];
    std::snprintf(text, sizeof text, "meadowtale: %lu frames, %.3f s of game time, %zu scenes entered",
                  summary_.frames, clock(), summary_.scenesEntered.size());
    std::string out = text;
    if (!scenes.empty()) out += " (" + scenes + ")";
    out += ", " + std::to_string(summary_.shotsWritten) + " shots and " +
           std::to_string(summary_.dumpsWritten) + " dumps written";
    if (summary_.filesFailed) out += ", " + std::to_string(summary_.filesFailed) + " not written";
    if (gameStatus_) out += ", the game exited with status " + std::to_string(*gameStatus_);
    if (!screen_.isWindow() && screen_.renderer().usesGpu()) {
        // What the GPU did for the shots: each picture is uploaded once, however often drawn.
        const mt::RenderStats gpu = screen_.renderer().stats();
        out += "; drawn on the GPU (" + screen_.renderer().apiName() +
               "): " + std::to_string(gpu.pictureUploads) + " picture uploads for " +
               std::to_string(gpu.picturesKept) + " pictures, at most " +
               std::to_string(summary_.heaviestDrawCalls) + " draw calls a frame (" + summary_.heaviestShot +
               ")";
    }
    return out;
}

}  // namespace host
