// The pixman backend: draws into a window-sized RGBA image in memory (headless frames, captures).
//
// A frame is drawn in two steps. The main thread turns the draw list into drawing steps
// (draw_step.h: everything that touches textures or allocates, and the choice of the path that
// draws each quad); then horizontal bands of the frame run every step clipped to their rows, on
// the renderer's worker pool and the calling thread. Each band has its own pixman image of the
// frame, clipped to its rows (pixman's images are not safe to share between threads), and its own
// scratch space for our loops (own_loops.h); each pixel's value depends only on the step and the
// pixel, never on the band, so the frame is the same with any number of threads.
//
// Paths: solid quads, upright unscaled pictures and whatever our loops do not draw go through
// pixman (turned pictures in strips of rows, each only as wide as the picture is on those rows);
// our loops draw exactly pixman's bytes. The tests draw every frame every way (pixman alone, our
// loops with and without vector arithmetic, 1 to 8 threads) and demand the same bytes.
#include <pixman.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/software/draw_step.h"
#include "engine/render/software/own_loops.h"
#include "engine/render/worker_pool.h"

namespace mt {
namespace {

using sw::Step;

// Pixels to change (summed over the frame's steps) below which one thread draws the whole frame.
constexpr double kSharedWork = 150000;
// Bands are at least this many rows (fewer, larger bands for small frames).
constexpr int kMinBandRows = 32;

int hardwareThreads() {
    unsigned n = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(n == 0 ? 1u : n, 1u, 8u));
}

class SoftwareRenderer final : public Renderer {
  public:
    SoftwareRenderer(int w, int h, const SoftwareOptions& options)
        : width_(std::max(w, 1)),
          height_(std::max(h, 1)),
          pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_)),
          threads_(options.threads > 0 ? options.threads : hardwareThreads()),
          shareLightFrames_(options.shareLightFrames),
          arith_(sw::arithFor(options.simd)),
          steps_(width_, height_, options) {
        // Two bands per thread even out uneven frames; no band thinner than kMinBandRows.
        const int bands = threads_ == 1 ? 1 : std::clamp(height_ / kMinBandRows, 1, 2 * threads_);
        bands_.resize(static_cast<size_t>(bands));
        for (int b = 0; b < bands; ++b) {
            Band& band = bands_[static_cast<size_t>(b)];
            band.y0 = height_ * b / bands;
            band.y1 = height_ * (b + 1) / bands;
            band.target = pixman_image_create_bits(sw::kFormat, width_, height_, pixels_.data(), width_ * 4);
            pixman_region32_t clip;
            pixman_region32_init_rect(&clip, 0, band.y0, static_cast<unsigned>(width_),
                                      static_cast<unsigned>(band.y1 - band.y0));
            pixman_image_set_clip_region32(band.target, &clip);
            pixman_region32_fini(&clip);
        }
    }
    ~SoftwareRenderer() override {
        workers_.reset();
        for (Band& b : bands_) pixman_image_unref(b.target);
    }

    void render(const DrawList& list) override {
        steps_.make(list, frameSteps_);
        // A light frame is not worth waking the workers for.
        double work = 0;
        for (const Step& s : frameSteps_) work += static_cast<double>(s.x1 - s.x0) * (s.y1 - s.y0);
        const bool shared = bands_.size() > 1 && (shareLightFrames_ || work > kSharedWork);
        if (!shared) {
            for (Band& b : bands_) drawBand(b);
            return;
        }
        // The calling thread draws bands too: threads_ - 1 workers.
        if (!workers_) workers_ = std::make_unique<WorkerPool>(threads_ - 1);
        workers_->parallelFor(static_cast<int>(bands_.size()),
                              [this](int b) { drawBand(bands_[static_cast<size_t>(b)]); });
    }

    bool readPixels(PixelBuffer& out) override {
        out.width = width_;
        out.height = height_;
        out.rgba = pixels_;
        return true;
    }
    int pixelWidth() const override { return width_; }
    int pixelHeight() const override { return height_; }

  private:
    struct Band {
        int y0 = 0, y1 = 0;
        pixman_image_t* target = nullptr;  // the whole frame, clipped to the band's rows
        sw::LoopScratch scratch;
    };

    void drawBand(Band& band) {
        std::fill(pixels_.begin() + static_cast<ptrdiff_t>(band.y0) * width_,
                  pixels_.begin() + static_cast<ptrdiff_t>(band.y1) * width_, 0xff000000u);
        const sw::BandTarget target{pixels_.data(), width_, band.y0, band.y1};
        for (const Step& s : frameSteps_) {
            if (s.y1 <= band.y0 || s.y0 >= band.y1) continue;
            switch (s.kind) {
                case Step::Fill:
                    drawFill(band, s);
                    break;
                case Step::Triangles:
                    drawTriangles(band, s);
                    break;
                case Step::Blit:
                case Step::Transformed:
                    drawComposite(band, s);
                    break;
                case Step::TintedAdd:
                    sw::drawTintedAdd(target, s, arith_, band.scratch);
                    break;
                case Step::TurnedOver:
                    sw::drawTurnedOver(target, s, arith_, band.scratch);
                    break;
                case Step::ScaledOver:
                    sw::drawScaledOver(target, s, arith_, band.scratch);
                    break;
                case Step::BlitOver:
                    sw::drawBlitOver(target, s, arith_);
                    break;
            }
        }
    }

    static void drawFill(const Band& band, const Step& s) {
        pixman_image_t* src = pixman_image_create_solid_fill(&s.color);
        int y0 = std::max(s.y0, band.y0), y1 = std::min(s.y1, band.y1);
        pixman_image_composite32(s.op, src, nullptr, band.target, 0, 0, 0, 0, s.x0, y0, s.x1 - s.x0, y1 - y0);
        pixman_image_unref(src);
    }

    static void drawTriangles(const Band& band, const Step& s) {
        pixman_image_t* src = pixman_image_create_solid_fill(&s.color);
        pixman_composite_triangles(s.op, src, band.target, PIXMAN_a8, 0, 0, 0, 0, 2, s.triangles);
        pixman_image_unref(src);
    }

    static void drawComposite(const Band& band, const Step& s) {
        pixman_image_t* src =
            pixman_image_create_bits(sw::kFormat, s.sw, s.sh, const_cast<uint32_t*>(s.bits), s.pitch * 4);
        pixman_image_t* mask = nullptr;
        if (s.mask != Step::NoMask) {
            mask = pixman_image_create_solid_fill(&s.maskColor);
            if (s.mask == Step::ColorMask) pixman_image_set_component_alpha(mask, 1);
        }
        const int y0 = std::max(s.y0, band.y0), y1 = std::min(s.y1, band.y1);
        if (s.kind == Step::Blit) {
            pixman_image_composite32(s.op, src, mask, band.target, s.x0 - s.dx, y0 - s.dy, 0, 0, s.x0, y0,
                                     s.x1 - s.x0, y1 - y0);
        } else {
            pixman_image_set_transform(src, &s.transform);
            pixman_image_set_filter(src, s.filter, nullptr, 0);
            if (!s.strips) {
                pixman_image_composite32(s.op, src, mask, band.target, s.x0, y0, 0, 0, s.x0, y0, s.x1 - s.x0,
                                         y1 - y0);
            } else {
                // Strips at fixed rows of the frame, whatever the band, so the pixels are the same.
                for (int ys = s.y0 + (y0 - s.y0) / sw::kStripRows * sw::kStripRows; ys < y1;
                     ys += sw::kStripRows) {
                    int ya = std::max(ys, y0), yb = std::min({ys + sw::kStripRows, y1, s.y1});
                    int xa, xb;
                    if (!sw::spanOf(s.corner, ys, ys + sw::kStripRows, xa, xb)) continue;
                    xa = std::max(xa, s.x0);
                    xb = std::min(xb, s.x1);
                    if (xa >= xb || ya >= yb) continue;
                    pixman_image_composite32(s.op, src, mask, band.target, xa, ya, 0, 0, xa, ya, xb - xa,
                                             yb - ya);
                }
            }
        }
        if (mask) pixman_image_unref(mask);
        pixman_image_unref(src);
    }

    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
    int threads_;
    bool shareLightFrames_;
    sw::Arith arith_;
    sw::StepMaker steps_;
    std::vector<Step> frameSteps_;
    std::vector<Band> bands_;
    std::unique_ptr<WorkerPool> workers_;
};

}  // namespace

std::unique_ptr<Renderer> createSoftwareRenderer(int w, int h, const SoftwareOptions& options) {
    return std::make_unique<SoftwareRenderer>(w, h, options);
}

}  // namespace mt
