// One software-drawn 960 x 640 frame of a heavy scene: 6 full-screen pictures with alpha,
// 30 transformed sprites and 1500 additive particles. Next to it, the floor measured in the
// same run: SDL's unscaled blended blit of the same pictures onto a 960 x 640 surface.
// Compare the medians (aim: the frame at most 3x the floor). The floor's surfaces are SDL's
// fastest layout (ARGB8888) over the same bytes: red and blue trade places, the cost does not.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/core/ref.h"
#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace {

using namespace mt;

// Packs red into the lowest byte and alpha into the highest, with each colour already multiplied
// by alpha. Adding 127 before dividing rounds to nearest: c = 200 and a = 128 give 25727 / 255 =
// 100. Arguments must lie in 0..255, or a channel would spill into its neighbour.
uint32_t premultiplied(int r, int g, int b, int a) {
    auto pm = [a](int c) { return static_cast<uint32_t>((c * a + 127) / 255); };
    return pm(r) | pm(g) << 8 | pm(b) << 16 | static_cast<uint32_t>(a) << 24;
}

// A picture with an opaque body and soft transparent borders, tinted by `seed`.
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

struct Scene {
    // These references keep the textures alive for the plain pointers in blits, so both must stay
    // in the same object.
    std::vector<RefPtr<Texture2D>> backgrounds, sprites;
    RefPtr<Texture2D> particle;
    DrawList list;
    // What the floor blits: the picture and its top-left corner in window pixels.
    struct Blit {
        const Texture2D* picture;
        int x, y;
        bool additive;
    };
    std::vector<Blit> blits;

    Scene() {
        // The fixed seed repeats the same layout on each run of a build, so timings stay
        // comparable. Adding or reordering draws from it changes everything placed afterwards.
        std::mt19937 rng(7);
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        for (int i = 0; i < 6; ++i) {
            backgrounds.emplace_back(Texture2D::createFromPixels("bg", picture(960, 640, i)));
            list.addPicture(backgrounds.back().get(), Rect(0, 0, 960, 640), {960, 640}, Affine::identity(),
                            {}, BlendFunc::alphaPremultiplied());
            blits.push_back({backgrounds.back().get(), 0, 0, false});
        }
        for (int i = 0; i < 30; ++i) {
            int w = 96 + 8 * i, h = 80 + 5 * i;
            sprites.emplace_back(Texture2D::createFromPixels("sprite", picture(w, h, i + 10)));
            float deg = uniform(-180, 180), s = uniform(0.6f, 1.4f), r = degToRad(deg);
            Vec2 at{uniform(0, 960), uniform(0, 640)};
            // Read from right to left: the sprite's centre moves to the origin, then it is scaled,
            // rotated and carried to its position. Without the first shift it would turn about its
            // corner.
            Affine world = Affine::translation(at.x, at.y) *
                           Affine{std::cos(r), -std::sin(r), std::sin(r), std::cos(r), 0, 0} *
                           Affine::scaling(s, s) * Affine::translation(-w / 2.f, -h / 2.f);
            list.addPicture(sprites.back().get(), Rect(0, 0, w, h), {float(w), float(h)}, world, {},
                            BlendFunc::alphaPremultiplied());
            // The scene's y grows upwards and SDL's downwards, hence 640 - y. A 96 x 80 sprite at
            // (100, 200) gets its top-left corner at (52, 400). Rotation and scale are dropped, as
            // the floor measures plain copies.
            blits.push_back({sprites.back().get(), int(at.x) - w / 2, 640 - int(at.y) - h / 2, false});
        }
        particle = Texture2D::createFromPixels("particle", disc(32));
        for (int i = 0; i < 1500; ++i) {
            float size = uniform(10, 50), r = degToRad(uniform(0, 360));
            Vec2 at{uniform(0, 960), uniform(0, 640)};
            // Folding size / 32 into the rotation terms scales the 32-pixel disc to the wanted
            // size: a size of 16 halves it. The floor blits the disc at its full 32 pixels and
            // without the tint.
            float c = std::cos(r) * size / 32, sn = std::sin(r) * size / 32;
            Affine world =
                Affine::translation(at.x, at.y) * Affine{c, -sn, sn, c, 0, 0} * Affine::translation(-16, -16);
            Color4B color{static_cast<uint8_t>(uniform(100, 255)), static_cast<uint8_t>(uniform(50, 255)),
                          static_cast<uint8_t>(uniform(0, 255)), static_cast<uint8_t>(uniform(60, 255))};
            list.addPicture(particle.get(), Rect(0, 0, 32, 32), {32, 32}, world, color,
                            BlendFunc::additive());
            blits.push_back({particle.get(), int(at.x) - 16, 640 - int(at.y) - 16, true});
        }
        // Drops the pool's references left over from creation; the textures survive through the
        // RefPtr members.
        AutoreleasePool::current().clear();
    }
};

// Built on first use and then shared. Both benchmarks call it before their timed loop, so
// construction is never measured.
Scene& scene() {
    static Scene s;
    return s;
}

void BM_SoftwareFrame(benchmark::State& state) {
    auto renderer = createSoftwareRenderer(960, 640);
    const DrawList& list = scene().list;
    for (auto _ : state) {
        renderer->render(list);
        // Makes the compiler assume the drawn pixels are read, so the writes cannot be optimised
        // away.
        benchmark::ClobberMemory();
    }
}

void BM_SdlBlitFloor(benchmark::State& state) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 960, 640, 32, SDL_PIXELFORMAT_ARGB8888);
    std::vector<SDL_Surface*> surfaces;
    std::vector<SDL_Surface*> order;
    for (const Scene::Blit& b : scene().blits) {
        const PixelBuffer& px = b.picture->pixels();
        // The surface borrows the texture's pixels rather than copying them, so the scene must
        // outlive it. Freeing the surface later leaves those pixels alone.
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(px.rgba.data()), px.width, px.height, 32,
                                               px.width * 4, SDL_PIXELFORMAT_ARGB8888);
        SDL_SetSurfaceBlendMode(s, b.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
        surfaces.push_back(s);
    }
    for (auto _ : state) {
        // Each round starts from opaque black; otherwise additive particles would build up from
        // one iteration to the next.
        SDL_FillRect(target, nullptr, SDL_MapRGBA(target->format, 0, 0, 0, 255));
        for (size_t i = 0; i < surfaces.size(); ++i) {
            // Rebuilt for each blit because SDL writes the clipped rectangle back into it. SDL
            // ignores the width and height passed in, so zeros are enough.
            SDL_Rect at{scene().blits[i].x, scene().blits[i].y, 0, 0};
            SDL_BlitSurface(surfaces[i], nullptr, target, &at);
        }
        benchmark::ClobberMemory();
    }
    for (SDL_Surface* s : surfaces) SDL_FreeSurface(s);
    SDL_FreeSurface(target);
}

// Both benchmarks use the same unit and repetition count, so their aggregate rows compare
// directly.
BENCHMARK(BM_SoftwareFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SdlBlitFloor)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
