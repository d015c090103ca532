// What a software-drawn frame costs, against anchors drawn by this same program in the same run:
//
//   heavy frame (960 x 640): 6 full-screen pictures with alpha, 24 rotated and scaled sprites and
//   N upright, scaled, tinted additive particles (N = 0, 500, 1500), drawn by
//     ours    the software renderer (threads from the machine; also on 1 and on 2 threads)
//     cairo   cairo with our filters (bilinear sprites, nearest particles)
//     sdl     SDL's software renderer (rotated sprites smooth, particles nearest)
//     floor   pixman's unscaled composite of the same pixels (each picture at its place, OVER;
//             particles ADD): no renderer can draw these pictures for less
//   real scenes: the frame of each shot of the whole-day script, drawn by ours at 960 x 640,
//   1920 x 1080 and 2560 x 1600; "ratio" is the big frame's time over the 960 x 640 time times
//   the pixel ratio (1 = the cost grows with the pixel count and no more).
//
// The engines take turns frame batch by frame batch, for several rounds, and the figures are the
// medians of the rounds. The anchors' pictures are compared with ours (mean channel difference,
// printed) so that the comparison is between like pictures. The machine's processors and its
// load average (at the start and the end) are printed with the figures: on a busy machine every
// method is slowed, and threads the most.
//   build-release/bench/bench_render_frame [rounds] [--cores K | --profile | --only P,W,F]
//   --cores K: the process pinned to K processors (ours on K threads), the heavy frame only;
//   --profile: one processor, the heavy frame's parts (backgrounds, turned sprites, particles)
//   drawn by each path of ours (pixman alone, our loops with the best and the baseline vector
//   arithmetic and in plain C); --only: one of those, F frames, for a profiler.
// Output: a readable table, then one "figure<TAB>value<TAB>unit" line per figure after "--".
#include <SDL.h>
#include <cairo.h>
#include <pixman.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/game_app.h"
#include "engine/core/ref.h"
#include "engine/director/director.h"
#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "host/headless_screen.h"
#include "host/runner.h"
#include "host/script.h"

namespace {

using namespace mt;
using Clock = std::chrono::steady_clock;

constexpr int kW = 960, kH = 640;

// Packs red into the lowest byte and alpha into the highest, with each colour already multiplied
// by alpha. Adding 127 before dividing rounds to nearest: c = 200 and a = 128 give 25727 / 255 =
// 100. Arguments must lie in 0..255, or a channel would spill into its neighbour.
uint32_t premultiplied(int r, int g, int b, int a) {
    auto pm = [a](int c) { return static_cast<uint32_t>((c * a + 127) / 255); };
    return pm(r) | pm(g) << 8 | pm(b) << 16 | static_cast<uint32_t>(a) << 24;
}

// A picture with an opaque body and soft transparent borders, coloured by `seed`.
PixelBuffer picture(int w, int h, int seed) {
    PixelBuffer p{w, h, {}};
    p.rgba.reserve(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Adding 0.5 samples at the pixel's centre, which keeps the picture symmetric. Both
            // distances run from near 0 in the middle to just under 1 at the border.
            double dx = std::fabs(x + 0.5 - w / 2.0) / (w / 2.0),
                   dy = std::fabs(y + 0.5 - h / 2.0) / (h / 2.0);
            double edge = std::max(dx, dy);
            // Alpha is full up to 0.7 of the way out, then falls linearly: at edge 0.85 half of
            // the ramp is left, about 127.
            int a = edge < 0.7 ? 255 : static_cast<int>(std::max(0.0, 1.0 - (edge - 0.7) / 0.3) * 255);
            p.rgba.push_back(
                premultiplied((x + seed * 40) & 255, (y + seed * 70) & 255, (seed * 50) & 255, a));
        }
    return p;
}

// A white spot whose alpha falls linearly from the centre to the rim. In the corners d exceeds 1
// and the clamp gives alpha 0; for size 32 the outermost corner has d of about 1.37.
PixelBuffer disc(int size) {
    PixelBuffer p{size, size, {}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double d = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0) / (size / 2.0);
            p.rgba.push_back(premultiplied(255, 255, 255, static_cast<int>(std::max(0.0, 1.0 - d) * 255)));
        }
    return p;
}

// One quad of the heavy frame as every engine needs it.
struct Item {
    const Texture2D* picture;
    double cx, cy;  // centre, window pixels (y down)
    double degrees, scale;
    Color4B tint;
    bool additive;
};

struct HeavyScene {
    std::vector<RefPtr<Texture2D>> pictures;
    std::vector<Item> items;

    explicit HeavyScene(int particles) {
        std::mt19937 rng(7);
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        for (int i = 0; i < 6; ++i) {
            pictures.emplace_back(Texture2D::createFromPixels("bg", picture(kW, kH, i)));
            items.push_back({pictures.back().get(), kW / 2.0, kH / 2.0, 0, 1, {}, false});
        }
        for (int i = 0; i < 24; ++i) {
            int w = 96 + 8 * i, h = 80 + 5 * i;
            pictures.emplace_back(Texture2D::createFromPixels("sprite", picture(w, h, i + 10)));
            items.push_back({pictures.back().get(),
                             uniform(0, kW),
                             uniform(0, kH),
                             uniform(-180, 180),
                             uniform(0.6f, 1.4f),
                             {},
                             false});
        }
        pictures.emplace_back(Texture2D::createFromPixels("particle", disc(32)));
        for (int i = 0; i < particles; ++i) {
            float size = uniform(10, 50);
            Item it{pictures.back().get(), uniform(0, kW), uniform(0, kH), 0, size / 32, {}, true};
            it.tint = {static_cast<uint8_t>(uniform(100, 255)), static_cast<uint8_t>(uniform(50, 255)),
                       static_cast<uint8_t>(uniform(0, 255)), static_cast<uint8_t>(uniform(60, 255))};
            items.push_back(it);
        }
        AutoreleasePool::current().clear();
    }

    // The quads of items [first, last) (all by default).
    DrawList drawList(size_t first = 0, size_t last = SIZE_MAX) const {
        DrawList list;
        for (size_t i = first; i < std::min(last, items.size()); ++i) {
            const Item& it = items[i];
            float w = static_cast<float>(it.picture->getPixelsWide()),
                  h = static_cast<float>(it.picture->getPixelsHigh());
            float r = degToRad(static_cast<float>(it.degrees)), s = static_cast<float>(it.scale);
            Affine world = Affine::translation(static_cast<float>(it.cx), static_cast<float>(kH - it.cy)) *
                           Affine{std::cos(r), -std::sin(r), std::sin(r), std::cos(r), 0, 0} *
                           Affine::scaling(s, s) * Affine::translation(-w / 2.f, -h / 2.f);
            list.addPicture(it.picture, Rect(0, 0, w, h), {w, h}, world, it.tint,
                            it.additive ? BlendFunc::additive() : BlendFunc::alphaPremultiplied());
        }
        return list;
    }
};

// An engine drawing one scene again and again into its own 960 x 640 frame.
struct Engine {
    virtual ~Engine() = default;
    virtual void draw() = 0;
    // The frame as bytes R, G, B, A (premultiplied, opaque).
    virtual std::vector<uint32_t> frame() = 0;
};

struct Ours : Engine {
    std::unique_ptr<Renderer> renderer;
    DrawList list;
    Ours(const HeavyScene& s, int threads)
        : renderer(createSoftwareRenderer(kW, kH, threads)), list(s.drawList()) {}
    Ours(DrawList l, const SoftwareOptions& options)
        : renderer(createSoftwareRenderer(kW, kH, options)), list(std::move(l)) {}
    Ours(DrawList l, int w, int h, int threads)
        : renderer(createSoftwareRenderer(w, h, threads)), list(std::move(l)) {}
    void draw() override { renderer->render(list); }
    std::vector<uint32_t> frame() override {
        PixelBuffer p;
        renderer->readPixels(p);
        return p.rgba;
    }
};

// Bytes R, G, B, A handed over as a8r8g8b8 / ARGB32 unchanged: red and blue trade places in all
// three libraries alike and the cost is the same. Tints are swapped to match.
struct Floor : Engine {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(static_cast<size_t>(kW) * kH);
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, pixels.data(), kW * 4);
    struct Blit {
        pixman_image_t* image;
        int x, y, w, h;
        pixman_op_t op;
    };
    std::vector<Blit> blits;
    explicit Floor(const HeavyScene& s) {
        for (const Item& it : s.items) {
            const PixelBuffer& px = it.picture->pixels();
            pixman_image_t* img = pixman_image_create_bits(
                PIXMAN_a8r8g8b8, px.width, px.height, const_cast<uint32_t*>(px.rgba.data()), px.width * 4);
            blits.push_back({img, static_cast<int>(it.cx) - px.width / 2,
                             static_cast<int>(it.cy) - px.height / 2, px.width, px.height,
                             it.additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER});
        }
    }
    ~Floor() override {
        for (Blit& b : blits) pixman_image_unref(b.image);
        pixman_image_unref(target);
    }
    void draw() override {
        std::fill(pixels.begin(), pixels.end(), 0xff000000u);
        for (const Blit& b : blits)
            pixman_image_composite32(b.op, b.image, nullptr, target, 0, 0, 0, 0, b.x, b.y, b.w, b.h);
    }
    std::vector<uint32_t> frame() override { return pixels; }
};

struct Cairo : Engine {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_t* cr = cairo_create(target);
    const HeavyScene& scene;
    std::map<const Texture2D*, cairo_surface_t*> surfaces;
    explicit Cairo(const HeavyScene& s) : scene(s) {
        for (const Item& it : s.items) {
            if (surfaces.count(it.picture)) continue;
            const PixelBuffer& px = it.picture->pixels();
            surfaces[it.picture] = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(px.rgba.data())), CAIRO_FORMAT_ARGB32,
                px.width, px.height, px.width * 4);
        }
    }
    ~Cairo() override {
        for (auto& [_, s] : surfaces) cairo_surface_destroy(s);
        cairo_destroy(cr);
        cairo_surface_destroy(target);
    }
    void draw() override {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_paint(cr);
        for (const Item& it : scene.items) {
            const PixelBuffer& px = it.picture->pixels();
            cairo_save(cr);
            cairo_translate(cr, it.cx, it.cy);
            cairo_rotate(cr, it.degrees * M_PI / 180);
            cairo_scale(cr, it.scale, it.scale);
            cairo_translate(cr, -px.width / 2.0, -px.height / 2.0);
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surfaces[it.picture]);
            const bool moved = it.degrees != 0 || it.scale != 1;
            cairo_pattern_set_filter(pattern,
                                     moved && !it.additive ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
            if (it.additive) {
                // The particle is white: tinting it is masking the tint's colour by its alpha.
                cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
                double a = it.tint.a / 255.0;
                cairo_set_source_rgba(cr, it.tint.b / 255.0, it.tint.g / 255.0, it.tint.r / 255.0, a);
                cairo_mask(cr, pattern);
            } else {
                cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                cairo_set_source(cr, pattern);
                cairo_paint(cr);
            }
            cairo_pattern_destroy(pattern);
            cairo_restore(cr);
        }
        cairo_surface_flush(target);
    }
    std::vector<uint32_t> frame() override {
        const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(target));
        return {data, data + static_cast<size_t>(kW) * kH};
    }
};

struct Sdl : Engine {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    const HeavyScene& scene;
    std::map<const Texture2D*, SDL_Texture*> textures;
    explicit Sdl(const HeavyScene& s) : scene(s) {
        for (const Item& it : s.items) {
            if (textures.count(it.picture)) continue;
            // SDL blends straight colour: hand it the pictures un-premultiplied.
            const PixelBuffer& px = it.picture->pixels();
            std::vector<uint32_t> straight(px.rgba.size());
            for (size_t i = 0; i < straight.size(); ++i) {
                uint32_t p = px.rgba[i], a = p >> 24;
                auto un = [a](uint32_t c) { return a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
                straight[i] = un(p & 255) | un(p >> 8 & 255) << 8 | un(p >> 16 & 255) << 16 | a << 24;
            }
            SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                               px.width, px.height);
            SDL_UpdateTexture(t, nullptr, straight.data(), px.width * 4);
            SDL_SetTextureBlendMode(t, it.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, it.additive ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
            textures[it.picture] = t;
        }
    }
    ~Sdl() override {
        for (auto& [_, t] : textures) SDL_DestroyTexture(t);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(target);
    }
    void draw() override {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const Item& it : scene.items) {
            SDL_Texture* t = textures[it.picture];
            float w = static_cast<float>(it.picture->getPixelsWide() * it.scale),
                  h = static_cast<float>(it.picture->getPixelsHigh() * it.scale);
            SDL_FRect at{static_cast<float>(it.cx) - w / 2, static_cast<float>(it.cy) - h / 2, w, h};
            SDL_SetTextureColorMod(t, it.tint.b, it.tint.g, it.tint.r);
            SDL_SetTextureAlphaMod(t, it.tint.a);
            if (it.degrees != 0)
                SDL_RenderCopyExF(renderer, t, nullptr, &at, it.degrees, nullptr, SDL_FLIP_NONE);
            else
                SDL_RenderCopyF(renderer, t, nullptr, &at);
        }
        SDL_RenderFlush(renderer);
    }
    std::vector<uint32_t> frame() override {
        const auto* data = static_cast<const uint32_t*>(target->pixels);
        return {data, data + static_cast<size_t>(kW) * kH};
    }
};

double meanDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 24; c += 8)
            sum += std::abs(static_cast<int>(a[i] >> c & 255) - static_cast<int>(b[i] >> c & 255));
    return sum / (3.0 * a.size());
}

// Milliseconds per frame of `frames` frames.
double timeFrames(Engine& e, int frames) {
    auto start = Clock::now();
    for (int i = 0; i < frames; ++i) e.draw();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The frame behind each shot of the whole-day script, with its pictures kept alive.
std::vector<RefPtr<Texture2D>> g_shotPictures;

struct ShotFrames : host::HeadlessScreen {
    std::vector<std::pair<std::string, DrawList>> frames;
    ShotFrames() : HeadlessScreen(kW, kH) {}
    bool grab(const DrawList& frame, PixelBuffer& out) override {
        for (const DrawQuad& q : frame.quads())
            if (q.texture) g_shotPictures.emplace_back(const_cast<Texture2D*>(q.texture));
        frames.emplace_back("", frame);
        return HeadlessScreen::grab(frame, out);
    }
};

std::vector<std::pair<std::string, DrawList>> dayFrames() {
    std::string error;
    std::FILE* f = std::fopen(MT_DAY_SCRIPT, "r");
    std::string text;
    if (f) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    std::vector<std::string> names;
    for (size_t at = text.find("\nshot "); at != std::string::npos; at = text.find("\nshot ", at + 1))
        names.push_back(text.substr(at + 6, text.find('\n', at + 6) - at - 6));
    const std::optional<host::Script> script = host::parseScript(text, error);
    if (!script) {
        std::fprintf(stderr, "day script: %s\n", error.c_str());
        return {};
    }
    ShotFrames screen;
    {
        host::Options options;
        options.headless = true;
        options.assetsDir = MT_TEST_ASSETS;
        options.promo = "off";
        options.bannerPx = 0;
        char out[] = "/tmp/mt-bench-render-XXXXXX";
        options.outDir = mkdtemp(out);
        host::Runner runner(options, screen);
        if (!runner.setUp(error)) {
            std::fprintf(stderr, "day script: %s\n", error.c_str());
            return {};
        }
        runner.launch(std::make_unique<GameApp>());
        runner.run(&*script);
        std::system(("rm -rf " + options.outDir).c_str());
    }
    for (size_t i = 0; i < screen.frames.size() && i < names.size(); ++i) screen.frames[i].first = names[i];
    return std::move(screen.frames);
}

// The processors this process may run on, and a pin to the first `count` of them.
std::vector<int> allowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}

bool pinTo(const std::vector<int>& cpus, int count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < count && i < static_cast<int>(cpus.size()); ++i)
        CPU_SET(cpus[static_cast<size_t>(i)], &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

std::string loadAverage() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    char buf[128] = "?";
    if (f) {
        if (!std::fgets(buf, sizeof buf, f)) buf[0] = 0;
        std::fclose(f);
    }
    std::string s(buf);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Where one core's time goes: the heavy frame's parts drawn alone (backgrounds, turned sprites,
// particles), each by every path of ours (pixman alone, our loops with vector arithmetic, our
// loops in plain C), interleaved, in ms and ns per pixel drawn (the pictures' areas as drawn).
// `only` ("part,way,frames", indices into the tables below): draws just that part that way, for
// a profiler (perf stat / perf record) to look at.
void profile(int rounds, std::vector<std::pair<std::string, double>>& figures, const std::string& only) {
    HeavyScene scene(1500);
    struct Part {
        const char* name;
        size_t first, last;
    };
    const Part parts[] = {{"clear only", 0, 0},
                          {"6 full-screen pictures", 0, 6},
                          {"24 turned sprites", 6, 30},
                          {"1500 particles", 30, SIZE_MAX},
                          {"whole frame N=1500", 0, SIZE_MAX}};
    using Loops = SoftwareOptions::OwnLoops;
    using Simd = SoftwareOptions::Simd;
    struct Way {
        const char* name;
        Loops loops;
        Simd simd;
    };
    const Way ways[] = {{"fastest", Loops::Fastest, Simd::Best},
                        {"pixman", Loops::None, Simd::Best},
                        {"own best", Loops::All, Simd::Best},
                        {"own baseline", Loops::All, Simd::Baseline},
                        {"own plain C", Loops::All, Simd::None}};
    if (!only.empty()) {
        int part = 0, way = 0, frames = 100;
        std::sscanf(only.c_str(), "%d,%d,%d", &part, &way, &frames);
        const Part& p = parts[std::clamp(part, 0, 4)];
        const Way& w = ways[std::clamp(way, 0, 4)];
        SoftwareOptions o;
        o.threads = 1;
        o.ownLoops = w.loops;
        o.simd = w.simd;
        Ours engine(scene.drawList(p.first, p.last), o);
        const double ms = timeFrames(engine, frames);
        std::printf("%s, %s: %.3f ms a frame\n", p.name, w.name, ms);
        return;
    }
    std::printf("\none core, where the time goes (ms per frame; ns per pixel of the pictures as drawn)\n");
    std::printf("%-24s %10s", "part", "pixels");
    for (const Way& w : ways) std::printf(" %12s %7s", w.name, "ns/px");
    std::printf("\n");
    for (const Part& part : parts) {
        double pixels = 0;
        for (size_t i = part.first; i < std::min(part.last, scene.items.size()); ++i) {
            const Item& it = scene.items[i];
            pixels += it.picture->getPixelsWide() * it.picture->getPixelsHigh() * it.scale * it.scale;
        }
        std::vector<std::unique_ptr<Engine>> engines;
        for (const Way& w : ways) {
            SoftwareOptions o;
            o.threads = 1;
            o.ownLoops = w.loops;
            o.simd = w.simd;
            engines.push_back(std::make_unique<Ours>(scene.drawList(part.first, part.last), o));
        }
        std::vector<std::vector<double>> times(engines.size());
        for (auto& e : engines) e->draw();
        for (int r = 0; r < rounds; ++r)
            for (size_t i = 0; i < engines.size(); ++i) times[i].push_back(timeFrames(*engines[i], 4));
        std::printf("%-24s %10.0f", part.name, pixels);
        for (size_t i = 0; i < engines.size(); ++i) {
            const double ms = median(times[i]);
            std::printf(" %12.3f %7.2f", ms, pixels > 0 ? ms * 1e6 / pixels : 0.0);
            std::string key = std::string("profile_") + part.name + "_" + ways[i].name + "_ms";
            for (char& c : key)
                if (c == ' ' || c == '=') c = '_';
            figures.emplace_back(key, ms);
        }
        std::printf("\n");
    }
}

}  // namespace

// Arguments: [rounds] [--cores K] [--profile] [--only PART,WAY,FRAMES]
//   --cores K   every method pinned to K processors (ours on K threads); only the heavy frame
//   --profile   one core: the heavy frame's parts by every path of ours
//   --only      one core: one part of the profile drawn one way, for a profiler
int main(int argc, char** argv) {
    int rounds = 9, cores = 0;
    bool profiling = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--cores" && i + 1 < argc)
            cores = std::max(1, std::atoi(argv[++i]));
        else if (a == "--profile")
            profiling = true;
        else if (a == "--only" && i + 1 < argc)
            profiling = true, only = argv[++i];
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    std::vector<std::pair<std::string, double>> figures;
    auto figure = [&](const std::string& name, double value) { figures.emplace_back(name, value); };
    const std::vector<int> cpus = allowedCpus();
    if (profiling) cores = 1;
    // A machine with fewer processors than asked for: all of them.
    if (cores > 0 && !cpus.empty()) cores = std::min(cores, static_cast<int>(cpus.size()));
    if (cores > 0 && !pinTo(cpus, cores)) std::fprintf(stderr, "could not pin to %d processors\n", cores);
    std::printf("machine: %u hardware threads, %zu usable; load average at start: %s\n",
                std::thread::hardware_concurrency(), cpus.size(), loadAverage().c_str());
    figure("machine_hardware_threads", std::thread::hardware_concurrency());
    figure("machine_load_1min_at_start", std::atof(loadAverage().c_str()));
    if (profiling) {
        profile(rounds, figures, only);
        std::printf("load average at end: %s\n--\n", loadAverage().c_str());
        for (auto& [name, value] : figures) std::printf("%s\t%.3f\n", name.c_str(), value);
        return 0;
    }

    if (cores > 0)
        std::printf(
            "heavy frame, 960 x 640, %d rounds, medians in ms; every method pinned to %d processor%s, "
            "ours on %d thread%s\n",
            rounds, cores, cores == 1 ? "" : "s", cores, cores == 1 ? "" : "s");
    else
        std::printf("heavy frame, 960 x 640, %d rounds, medians in ms; all processors\n", rounds);
    std::printf("%6s %8s %8s %8s %8s %8s %8s | %10s %10s %10s | mean diff cairo / sdl\n", "N", "ours",
                "ours 1t", "ours 2t", "cairo", "sdl", "floor", "cairo/ours", "sdl/ours", "ours/floor");
    for (int n : {0, 500, 1500}) {
        HeavyScene scene(n);
        std::vector<std::unique_ptr<Engine>> engines;
        engines.push_back(std::make_unique<Ours>(scene, cores));
        engines.push_back(std::make_unique<Ours>(scene, 1));
        engines.push_back(std::make_unique<Ours>(scene, 2));
        engines.push_back(std::make_unique<Cairo>(scene));
        engines.push_back(std::make_unique<Sdl>(scene));
        engines.push_back(std::make_unique<Floor>(scene));
        std::vector<std::vector<double>> times(engines.size());
        for (auto& e : engines) e->draw();  // warm up
        for (int r = 0; r < rounds; ++r)
            for (size_t i = 0; i < engines.size(); ++i) times[i].push_back(timeFrames(*engines[i], 4));
        double ours = median(times[0]), one = median(times[1]), two = median(times[2]),
               cairo = median(times[3]), sdl = median(times[4]), floor = median(times[5]);
        std::vector<uint32_t> mine = engines[0]->frame();
        double dc = meanDifference(mine, engines[3]->frame()), ds = meanDifference(mine, engines[4]->frame());
        std::printf("%6d %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f | %10.2f %10.2f %10.2f | %.2f / %.2f\n", n, ours,
                    one, two, cairo, sdl, floor, cairo / ours, sdl / ours, ours / floor, dc, ds);
        const std::string p =
            (cores > 0 ? "cores" + std::to_string(cores) + "_" : "") + "heavy_N" + std::to_string(n) + "_";
        figure(p + "ours_ms", ours);
        figure(p + "ours_1_thread_ms", one);
        figure(p + "ours_2_threads_ms", two);
        figure(p + "cairo_ms", cairo);
        figure(p + "sdl_ms", sdl);
        figure(p + "floor_ms", floor);
        figure(p + "cairo_over_ours", cairo / ours);
        figure(p + "sdl_over_ours", sdl / ours);
        figure(p + "ours_over_floor", ours / floor);
        figure(p + "cairo_over_ours_2_threads", cairo / two);
        figure(p + "sdl_over_ours_2_threads", sdl / two);
    }
    if (cores > 0) {
        std::printf("load average at end: %s\n--\n", loadAverage().c_str());
        for (auto& [name, value] : figures) std::printf("%s\t%.3f\n", name.c_str(), value);
        return 0;
    }

    auto shots = dayFrames();
    const int sizes[3][2] = {{960, 640}, {1920, 1080}, {2560, 1600}};
    std::printf(
        "\nreal scenes (shots of the day), ours, medians in ms; ratio = time / (960 x 640 time x pixel "
        "ratio)\n");
    std::printf("%-14s %8s %8s %8s | %8s %8s | %26s | %17s\n", "", "", "", "", "", "", "one thread:", "");
    std::printf("%-14s %8s %8s %8s | %8s %8s | %8s %8s %8s | %8s %8s\n", "shot", "960x640", "1920x1080",
                "2560x1600", "ratio2", "ratio3", "960x640", "1920x1080", "2560x1600", "ratio2", "ratio3");
    double worst = 0, worstOne = 0;
    for (auto& [name, list] : shots) {
        std::vector<std::unique_ptr<Engine>> engines;
        for (int threads : {0, 1})
            for (auto& s : sizes) engines.push_back(std::make_unique<Ours>(list, s[0], s[1], threads));
        std::vector<std::vector<double>> times(engines.size());
        for (auto& e : engines) e->draw();
        for (int r = 0; r < rounds; ++r)
            for (size_t i = 0; i < engines.size(); ++i) times[i].push_back(timeFrames(*engines[i], 2));
        double t[6];
        for (int i = 0; i < 6; ++i) t[i] = median(times[static_cast<size_t>(i)]);
        const double p2 = 1920.0 * 1080 / (960.0 * 640), p3 = 2560.0 * 1600 / (960.0 * 640);
        double r2 = t[1] / (t[0] * p2), r3 = t[2] / (t[0] * p3), s2 = t[4] / (t[3] * p2),
               s3 = t[5] / (t[3] * p3);
        worst = std::max({worst, r2, r3});
        worstOne = std::max({worstOne, s2, s3});
        std::printf("%-14s %8.2f %8.2f %8.2f | %8.2f %8.2f | %8.2f %8.2f %8.2f | %8.2f %8.2f\n", name.c_str(),
                    t[0], t[1], t[2], r2, r3, t[3], t[4], t[5], s2, s3);
        figure("scene_" + name + "_960x640_ms", t[0]);
        figure("scene_" + name + "_1920x1080_ms", t[1]);
        figure("scene_" + name + "_2560x1600_ms", t[2]);
    }
    std::printf("worst ratio %.2f, one thread %.2f (aim: at most 1.5)\n", worst, worstOne);
    figure("scenes_worst_pixel_ratio", worst);
    figure("scenes_worst_pixel_ratio_1_thread", worstOne);

    std::printf("load average at end: %s\n--\n", loadAverage().c_str());
    for (auto& [name, value] : figures) std::printf("%s\t%.3f\n", name.c_str(), value);
    return 0;
}
