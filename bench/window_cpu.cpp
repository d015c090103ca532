// What the window costs the phone's main thread and the whole process, through each backend:
//
//   per frame: the heaviest frame of the whole-day script (the shot with the most quads), drawn
//   at 1920 x 1080 and 2400 x 1080 by
//     software   the software renderer into memory (the headless renderer; its band workers'
//                time is not the main thread's and is shown apart as wall time)
//     gpu        the window backend on SDL's accelerated renderer, drawn and presented in a window
//     fallback   the window backend on SDL's own software renderer: the software renderer's
//                frame shown through one streaming texture
//   main-thread CPU (CLOCK_THREAD_CPUTIME_ID), the process's CPU (every thread: the software
//   renderer's band workers, Mesa's) and wall time per frame, medians of rounds.
//
//   per minute of play: the game itself (GameApp) in a 960 x 640 window run by the library's
//   front end at 30 frames a second: the process's CPU (every thread) over 20 s on the main
//   menu in the foreground, then over 20 s in the background (the front end waits in
//   SDL_WaitEvent), each scaled to a minute.
//
// Needs a display with GL (tools/bench.sh starts Xvfb when there is none); on Xvfb the GPU is
// Mesa's llvmpipe, which draws on threads of its own, so the gpu row's main-thread figure is
// what the phone's main thread would spend handing the frame to the driver.
//   build-release/bench/bench_window_cpu [rounds]
// Output: a readable table, then one "figure<TAB>value" line per figure after "--".
#include <SDL.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/game_app.h"
#include "app/game_session.h"
#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/platform/sdl/front_end.h"
#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/storage/file_utils.h"
#include "host/headless_screen.h"
#include "host/runner.h"
#include "host/script.h"

namespace {

using namespace mt;
using Clock = std::chrono::steady_clock;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The frames behind the day's shots, their pictures kept alive.
std::vector<RefPtr<Texture2D>> g_pictures;

struct ShotFrames : host::HeadlessScreen {
    std::vector<std::pair<std::string, DrawList>> frames;
    ShotFrames() : HeadlessScreen(960, 640) {}
    bool grab(const DrawList& frame, PixelBuffer& out) override {
        for (const DrawQuad& q : frame.quads())
            if (q.texture) g_pictures.emplace_back(const_cast<Texture2D*>(q.texture));
        frames.emplace_back("", frame);
        return HeadlessScreen::grab(frame, out);
    }
};

std::pair<std::string, DrawList> heaviestDayFrame() {
    std::string text, error;
    if (std::FILE* f = std::fopen(MT_DAY_SCRIPT, "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    std::vector<std::string> names;
    for (size_t at = text.find("\nshot "); at != std::string::npos; at = text.find("\nshot ", at + 1))
        names.push_back(text.substr(at + 6, text.find('\n', at + 6) - at - 6));
    const std::optional<host::Script> script = host::parseScript(text, error);
    ShotFrames screen;
    if (script) {
        host::Options options;
        options.headless = true;
        options.assetsDir = MT_TEST_ASSETS;
        options.promo = "off";
        char out[] = "/tmp/mt-bench-window-XXXXXX";
        options.outDir = mkdtemp(out);
        host::Runner runner(options, screen);
        if (runner.setUp(error)) {
            runner.launch(std::make_unique<GameApp>());
            runner.run(&*script);
        }
        std::system(("rm -rf " + options.outDir).c_str());
    }
    size_t best = 0;
    for (size_t i = 0; i < screen.frames.size(); ++i) {
        if (i < names.size()) screen.frames[i].first = names[i];
        if (screen.frames[i].second.quads().size() > screen.frames[best].second.quads().size()) best = i;
    }
    if (screen.frames.empty()) return {};
    return std::move(screen.frames[best]);
}

struct FrameCost {
    double cpuMs = 0, wallMs = 0, processCpuMs = 0;
    std::string api;
    int drawCalls = 0;
};

FrameCost measure(Renderer& r, const DrawList& frame, int rounds) {
    constexpr int kFrames = 16;                   // a round: enough frames for the process's coarse CPU clock
    for (int i = 0; i < 3; ++i) r.render(frame);  // uploads and warm caches
    std::vector<double> cpu, wall, all;
    for (int i = 0; i < rounds; ++i) {
        const double c0 = threadCpuMs(), p0 = processCpuSeconds();
        const auto w0 = Clock::now();
        for (int k = 0; k < kFrames; ++k) r.render(frame);
        cpu.push_back((threadCpuMs() - c0) / kFrames);
        all.push_back((processCpuSeconds() - p0) * 1e3 / kFrames);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - w0).count() / kFrames);
    }
    return {median(cpu), median(wall), median(all), r.apiName(), r.stats().drawCalls};
}

// The window backend in a window of w x h on SDL's render driver `driver` ("" = the best one).
FrameCost measureWindow(const char* driver, int w, int h, const DrawList& frame, int rounds) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    WindowConfig config;
    config.width = w;
    config.height = h;
    config.resizable = false;
    std::string error;
    std::unique_ptr<SdlFrontEnd> fe = SdlFrontEnd::open(config, error);
    if (!fe) {
        std::fprintf(stderr, "no window: %s\n", error.c_str());
        return {};
    }
    FrameCost c = measure(fe->renderer(), frame, rounds);
    return c;
}

// Pushes the lifecycle event after `seconds` (another thread: the main thread waits in SDL).
void pushLater(Uint32 type, double seconds) {
    std::thread([type, seconds] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }).detach();
}

struct PlayCost {
    double foreground = 0, background = 0;  // CPU seconds per minute
    unsigned framesForeground = 0, framesBackground = 0;
};

PlayCost measurePlay(double seconds) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
    setLogEcho(false);
    char writable[] = "/tmp/mt-bench-play-XXXXXX";
    FileUtils::getInstance()->setAssetRoot(MT_TEST_ASSETS);
    FileUtils::getInstance()->setWritablePath(mkdtemp(writable));
    PlayCost cost;
    {
        GameSession session(GameSession::Config{""});
        GameApp app;
        app.initGLContextAttrs();
        WindowConfig config;
        std::string error;
        std::unique_ptr<SdlFrontEnd> fe = SdlFrontEnd::open(config, error);
        if (!fe) {
            std::fprintf(stderr, "no window: %s\n", error.c_str());
            return cost;
        }
        Director* d = Director::getInstance();
        d->reset();
        d->setOpenGLView(GLView::create("thisGame"));
        fe->fitViewToWindow();
        d->setRenderer(&fe->renderer());
        d->setDrawEveryFrame(true);
        app.applicationDidFinishLaunching();
        struct Sink : InputSink {
            void background() override {
                InputSink::background();
                away = true;
            }
            void foreground() override {
                InputSink::foreground();
                back = true;
            }
            bool away = false, back = false;
        } engine;
        auto playFor = [&](double s) {
            const auto end = Clock::now() + std::chrono::duration<double>(s);
            while (Clock::now() < end && fe->step(engine)) {
            }
        };
        playFor(10);  // start-up to the main menu
        double cpu0 = processCpuSeconds();
        unsigned f0 = d->getFrameCount();
        playFor(seconds);
        cost.foreground = (processCpuSeconds() - cpu0) * 60 / seconds;
        cost.framesForeground = d->getFrameCount() - f0;
        // The system sends the app away and brings it back `seconds` later; the front end waits
        // inside its steps meanwhile.
        cpu0 = processCpuSeconds();
        f0 = d->getFrameCount();
        const auto away = Clock::now();
        pushLater(SDL_APP_WILLENTERBACKGROUND, 0);
        pushLater(SDL_APP_DIDENTERFOREGROUND, seconds);
        while (fe->step(engine) && !engine.back) {
        }
        const double awaySeconds = std::chrono::duration<double>(Clock::now() - away).count();
        cost.background = (processCpuSeconds() - cpu0) * 60 / awaySeconds;
        cost.framesBackground = d->getFrameCount() - f0;
        session.shutDown();
        d->setRenderer(nullptr);
    }
    std::system((std::string("rm -rf ") + writable).c_str());
    FileUtils::destroyInstance();
    return cost;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::vector<std::pair<std::string, double>> figures;
    setLogEcho(false);
    auto [name, frame] = heaviestDayFrame();
    if (frame.quads().empty()) {
        std::fprintf(stderr, "the day script made no frames\n");
        return 1;
    }
    std::printf(
        "the heaviest frame of the day: %s (%zu quads), main-thread CPU and wall ms a frame, medians of %d\n",
        name.c_str(), frame.quads().size(), rounds);
    std::printf("%-10s %-10s %-12s %12s %14s %10s %10s\n", "size", "backend", "api", "main cpu ms",
                "process cpu ms", "wall ms", "draw calls");
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{2400, 1080}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        FrameCost sw;
        {
            auto software = createSoftwareRenderer(w, h);
            sw = measure(*software, frame, rounds);
        }
        const FrameCost gpu = measureWindow("", w, h, frame, rounds);
        const FrameCost fallback = measureWindow("software", w, h, frame, rounds);
        for (auto [backend, c] :
             {std::pair{"software", sw}, std::pair{"gpu", gpu}, std::pair{"fallback", fallback}}) {
            std::printf("%-10s %-10s %-12s %12.2f %14.2f %10.2f %10d\n", size.c_str(), backend,
                        c.api.empty() ? "-" : c.api.c_str(), c.cpuMs, c.processCpuMs, c.wallMs, c.drawCalls);
            figures.emplace_back(std::string("heaviest_") + size + "_" + backend + "_main_cpu_ms", c.cpuMs);
            figures.emplace_back(std::string("heaviest_") + size + "_" + backend + "_process_cpu_ms",
                                 c.processCpuMs);
            figures.emplace_back(std::string("heaviest_") + size + "_" + backend + "_wall_ms", c.wallMs);
        }
    }
    const double seconds = 20;
    const PlayCost play = measurePlay(seconds);
    std::printf(
        "\nplay in a 960 x 640 window (main menu), process CPU seconds a minute: foreground %.2f (%u frames "
        "in %.0f s), background %.3f (%u frames in %.0f s)\n",
        play.foreground, play.framesForeground, seconds, play.background, play.framesBackground, seconds);
    figures.emplace_back("play_foreground_cpu_s_per_min", play.foreground);
    figures.emplace_back("play_background_cpu_s_per_min", play.background);
    std::printf("--\n");
    for (const auto& [figure, value] : figures) std::printf("%s\t%.3f\n", figure.c_str(), value);
    return 0;
}
