// A screen capture's cost to the main thread: asking for it and handing over the next drawn
// 960 x 640 frame (reading the pixels back and queueing the encoder). Aim: under 2 ms. The
// second figure is the worker's share (PNG at the fastest level, written and renamed), which
// the game only sees as the delay before its completion runs.
#include "engine/render/capture.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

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
    RefPtr<Texture2D> picture;
    Frame() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mt-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        PixelBuffer p{960, 640, {}};
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 960; ++x)
                p.rgba.push_back(static_cast<uint32_t>(x / 4) | static_cast<uint32_t>(y * 255 / 640) << 8 |
                                 static_cast<uint32_t>((x ^ y) & 63) << 16 | 0xffu << 24);
        picture = Texture2D::createFromPixels("backdrop", std::move(p));
        DrawList list;
        list.addPicture(picture.get(), Rect(0, 0, 960, 640), {960, 640}, Affine::identity(), {},
                        BlendFunc::alphaPremultiplied());
        renderer->render(list);
        AutoreleasePool::current().clear();
    }
    ~Frame() { std::filesystem::remove_all(dir); }
};

Frame& frame() {
    static Frame f;
    return f;
}

void BM_CaptureMainThread(benchmark::State& state) {
    Renderer& renderer = *frame().renderer;
    const std::string path = frame().dir + "/GalleryImageName.png";
    for (auto _ : state) {
        capture::captureScreen(
            nullptr, [](bool, const std::string&) {}, path);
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
