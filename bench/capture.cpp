// A screen capture's cost to the main thread: asking for it, drawing the frame it needs (a
// headless run draws no frame otherwise: a backdrop, a few turned sprites and soft dots) and
// handing that frame over (reading the pixels back and queueing the encoder). Aim: under 2 ms
// beyond the frame's own drawing, which is also given alone. The
// second figure is the worker's share (PNG at the fastest level, written and renamed), which
// the game only sees as the delay before its completion runs.
#include "engine/render/capture.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/main_thread.h"
#include "engine/core/ref.h"
#include "engine/render/draw_list.h"
#include "engine/render/png_writer.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace {

using namespace mt;

struct Frame {
    std::string dir;
    std::unique_ptr<Renderer> renderer = createSoftwareRenderer(960, 640);
    RefPtr<Texture2D> picture, sprite;
    DrawList list;
    Frame() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mt-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        PixelBuffer p{960, 640, {}};
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 960; ++x)
                p.rgba.push_back(static_cast<uint32_t>(x / 4) | static_cast<uint32_t>(y * 255 / 640) << 8 |
                                 static_cast<uint32_t>((x ^ y) & 63) << 16 | 0xffu << 24);
        picture = Texture2D::createFromPixels("backdrop", std::move(p));
        PixelBuffer s{64, 64, {}};
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                uint32_t a = static_cast<uint32_t>(
                    std::max(0, 255 - 8 * std::max(std::abs(x - 32), std::abs(y - 32))));
                s.rgba.push_back(a * 3 / 4 | (a / 2) << 8 | (a / 4) << 16 | a << 24);
            }
        sprite = Texture2D::createFromPixels("sprite", std::move(s));
        list.addPicture(picture.get(), Rect(0, 0, 960, 640), {960, 640}, Affine::identity(), {},
                        BlendFunc::alphaPremultiplied());
        for (int i = 0; i < 12; ++i) {
            float r = 0.4f * static_cast<float>(i);
            list.addPicture(sprite.get(), Rect(0, 0, 64, 64), {64, 64},
                            Affine::translation(80.f * static_cast<float>(i), 300) *
                                Affine{std::cos(r), -std::sin(r), std::sin(r), std::cos(r), 0, 0} *
                                Affine::scaling(1.5f, 1.5f),
                            {}, BlendFunc::alphaPremultiplied());
        }
        for (int i = 0; i < 60; ++i)
            list.addPicture(
                sprite.get(), Rect(0, 0, 64, 64), {64, 64},
                Affine::translation(16.f * static_cast<float>(i), 100.f + 5.f * static_cast<float>(i % 7)) *
                    Affine::scaling(0.4f, 0.4f),
                {200, 220, 255, 160}, BlendFunc::additive());
        renderer->render(list);
        AutoreleasePool::current().clear();
    }
    ~Frame() { std::filesystem::remove_all(dir); }
};

Frame& frame() {
    static Frame f;
    return f;
}

void BM_CaptureFrameDrawing(benchmark::State& state) {
    Renderer& renderer = *frame().renderer;
    for (auto _ : state) renderer.render(frame().list);
}

void BM_CaptureMainThread(benchmark::State& state) {
    Renderer& renderer = *frame().renderer;
    const std::string path = frame().dir + "/GalleryImageName.png";
    for (auto _ : state) {
        capture::captureScreen(
            nullptr, [](bool, const std::string&) {}, path);
        renderer.render(frame().list);
        capture::frameDrawn(renderer);
        state.PauseTiming();
        while (capture::pendingCount() > 0) main_thread::runPending();
        state.ResumeTiming();
    }
}

void BM_CaptureEncodeOnWorker(benchmark::State& state) {
    PixelBuffer pixels;
    frame().renderer->readPixels(pixels);
    const std::string path = frame().dir + "/encoded.png";
    for (auto _ : state) benchmark::DoNotOptimize(writePng(path, pixels, true));
}

BENCHMARK(BM_CaptureFrameDrawing)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CaptureMainThread)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CaptureEncodeOnWorker)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
