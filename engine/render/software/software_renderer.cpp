// The pixman backend: draws into a window-sized RGBA image in memory (headless frames, captures).
//
// Colour: pictures are premultiplied, so a quad's tint and opacity are premultiplied too
// (rgb * a, a) before they multiply the picture. Blending: a destination factor of ONE adds
// (SRC_ALPHA/ONE and ONE/ONE both add the premultiplied colour); every other blend composites
// "source over" (ONE/ONE_MINUS_SRC_ALPHA for premultiplied pictures, and SRC_ALPHA/
// ONE_MINUS_SRC_ALPHA, which asks for the same result of a picture whose colour was not
// premultiplied, which ours always are). The window renderer draws by the same rules.
// Filtering: upright unscaled quads are plain blits at the nearest whole pixel; other quads
// are sampled bilinearly, except additive ones, sampled at the nearest pixel (particles: many
// small soft dots, where bilinear filtering shows no difference).
//
// Speed: a frame is drawn in two steps. The main thread turns the draw list into drawing steps
// (everything that touches textures or allocates happens here: pictures still decoding are
// waited for, tinted copies are made); then horizontal bands of the frame run every step clipped
// to their rows, on worker threads. Each band has its own pixman images (pixman's images are not
// safe to share between threads), and each pixel's value depends only on the step and the pixel,
// never on the band, so the frame is the same with any number of threads. Paths by kind:
//   - upright, unscaled: pixman's plain composite (its fastest paths);
//   - upright scaled "over" (every picture once the design area is stretched over a larger
//     screen), with SSE2, for pictures that are mostly areas of one colour (the game's art): our
//     own loop with pixman's bilinear arithmetic that walks each row in runs of one colour
//     (skipped, filled or composited with one colour at once) and filters only between runs;
//     mirrored or busy pictures (photographs) and those with a per-channel mask: pixman's scaled
//     bilinear composite (SSE2/NEON), which is the faster there;
//   - upright additive (particles), with SSE2: our own nearest-pixel tinted add, four pixels at
//     a time, which samples exactly where pixman's transformed path does and rounds as pixman's
//     combiners do;
//   - turned "over", with SSE2: our own loop with pixman's bilinear arithmetic, visiting on each
//     row only the pixels the picture reaches (the corners of a turned picture's box are empty);
//   - anything else (and the two above without SSE2, where pixman's own vector code is faster than
//     plain C): pixman's transformed composite, turned pictures in strips of rows, each only as
//     wide as the picture is on those rows.
// The reference-picture tests hold every path to the pixels pixman drew before.
#include <pixman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/render/renderer.h"

namespace mt {
namespace {

// Our pixels are bytes R, G, B, A; pixman's fast paths are for B, G, R, A (a8r8g8b8). Every
// operation here treats red and blue alike, so the pixels are handed to pixman as a8r8g8b8
// unchanged and only the colours we make ourselves (tints, solid fills) swap red and blue: the
// results come out as R, G, B, A again, with no conversion anywhere.
constexpr pixman_format_code_t kFormat = PIXMAN_a8r8g8b8;

constexpr float kDesignWidth = kDesignSize.width;
constexpr float kDesignHeight = kDesignSize.height;
// Rows per strip of a turned picture.
constexpr int kStripRows = 16;
// Pixels to change (summed over the frame's steps) below which one thread draws the whole frame.
constexpr double kSharedWork = 150000;
// Bands are at least this many rows (fewer, larger bands for small frames).
constexpr int kMinBandRows = 32;

struct Point {
    double x, y;
};

pixman_color_t premultipliedColor(Color4B c) {
    auto mul = [&](uint8_t v) { return static_cast<uint16_t>((v * c.a + 127) / 255 * 257); };
    // Red and blue swapped, see kFormat.
    return {mul(c.b), mul(c.g), mul(c.r), static_cast<uint16_t>(c.a * 257)};
}

bool near(double a, double b) {
    return std::fabs(a - b) < 1e-4;
}

// Each channel of `p` times the matching one of `m` / 255, rounded as pixman's combiners round,
// two channels at a time.
inline uint32_t mulChannels(uint32_t p, const uint32_t* m) {
    uint32_t rb = (p & 255) * m[0] | ((p >> 16 & 255) * m[2]) << 16;
    uint32_t ag = (p >> 8 & 255) * m[1] | ((p >> 24) * m[3]) << 16;
    rb += 0x00800080u;
    ag += 0x00800080u;
    rb = ((rb + (rb >> 8 & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    ag = ((ag + (ag >> 8 & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    return rb | ag << 8;
}

// Channel-wise d + s, each channel saturated at 255, two channels at a time.
inline uint32_t addSaturated(uint32_t d, uint32_t s) {
    uint32_t rb = (d & 0x00ff00ffu) + (s & 0x00ff00ffu), ag = (d >> 8 & 0x00ff00ffu) + (s >> 8 & 0x00ff00ffu);
    rb = (rb | (0x01000100u - (rb >> 8 & 0x00ff00ffu))) & 0x00ff00ffu;
    ag = (ag | (0x01000100u - (ag >> 8 & 0x00ff00ffu))) & 0x00ff00ffu;
    return rb | ag << 8;
}

// Every channel of `p` times `a` / 255, two channels at a time.
inline uint32_t scaled(uint32_t p, uint32_t a) {
    uint32_t rb = (p & 0x00ff00ffu) * a + 0x00800080u, ag = (p >> 8 & 0x00ff00ffu) * a + 0x00800080u;
    rb = ((rb + (rb >> 8 & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    ag = ((ag + (ag >> 8 & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    return rb | ag << 8;
}

// Premultiplied "source over" of one pixel, saturated as pixman's combiner saturates. (This and
// the next are used only by the SSE2 paths; a processor without SSE2 draws through pixman.)
[[maybe_unused]] inline uint32_t over(uint32_t s, uint32_t d) {
    const uint32_t ia = 255 - (s >> 24);
    return ia == 0 ? s : addSaturated(scaled(d, ia), s);
}

// A window pixel's centre taken through one row of a transform, rounded as pixman rounds.
[[maybe_unused]] inline int64_t centreThrough(const pixman_fixed_t* row, int x, int y) {
    int64_t cx = (static_cast<int64_t>(x) << 16) + 0x8000, cy = (static_cast<int64_t>(y) << 16) + 0x8000;
    return (static_cast<int64_t>(row[0]) * cx + static_cast<int64_t>(row[1]) * cy +
            (static_cast<int64_t>(row[2]) << 16) + 0x8000) >>
           16;
}

#if defined(__SSE2__)
// pixman's bilinear interpolation of four premultiplied pixels with 7-bit weights: rows first,
// then columns, exact in 16 and 32 bits, so the same value as pixman's.
inline uint32_t bilinear(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, int wx, int wy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top =
        _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(tr), static_cast<int>(tl)), zero);
    const __m128i bottom =
        _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(br), static_cast<int>(bl)), zero);
    const __m128i rows = _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(static_cast<short>(128 - wy))),
                                       _mm_mullo_epi16(bottom, _mm_set1_epi16(static_cast<short>(wy))));
    const __m128i pairs = _mm_unpacklo_epi16(rows, _mm_srli_si128(rows, 8));
    const __m128i weights =
        _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(wx) << 16 | static_cast<uint32_t>(128 - wx)));
    const __m128i sum = _mm_srli_epi32(_mm_madd_epi16(pairs, weights), 14);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(sum, zero), zero)));
}

// x * m / 255 in each 16-bit lane (both at most 255), rounded as pixman's SSE2 combiners round.
inline __m128i mulUn8(__m128i x, __m128i m) {
    return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(x, m), _mm_set1_epi16(0x80)),
                           _mm_set1_epi16(0x0101));
}

// Four pixels' channels times 16-bit multipliers: `mlo` for pixels 0 and 1, `mhi` for 2 and 3.
inline __m128i mulPixels(__m128i p, __m128i mlo, __m128i mhi) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(mulUn8(_mm_unpacklo_epi8(p, zero), mlo), mulUn8(_mm_unpackhi_epi8(p, zero), mhi));
}
#endif

// pixman's nearest-pixel sample index for window pixel `i` along one axis of a scale-only
// transform (scale and offset in 16.16 fixed point): the pixel's centre taken through the
// transform with pixman's rounding, then the pixel it falls in (a centre on an edge belongs to the
// pixel before it).
inline int64_t nearestIndex(pixman_fixed_t scale, pixman_fixed_t offset, int i) {
    int64_t centre = (static_cast<int64_t>(i) << 16) + 0x8000;
    int64_t v = (static_cast<int64_t>(scale) * centre + (static_cast<int64_t>(offset) << 16) + 0x8000) >> 16;
    return (v - 1) >> 16;
}

// A fixed set of threads that run one job over a number of bands, the calling thread helping.
// Bands are handed out one at a time from a ticket that carries the run's number, so a worker
// that wakes late takes nothing from a later run, and a run ends as soon as its bands are done
// (it never waits for a worker that found nothing left to do).
class BandWorkers {
  public:
    explicit BandWorkers(int threads) {
        for (int i = 1; i < threads; ++i) threads_.emplace_back([this] { loop(); });
    }
    ~BandWorkers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    // Runs job(band) for every band in [0, bands); returns once all have run.
    void run(int bands, const std::function<void(int)>& job) {
        uint64_t run;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            run = ++run_;
            job_ = &job;
            bands_ = bands;
            done_ = 0;
            ticket_.store(run << 32);
        }
        wake_.notify_all();
        work(run, bands, &job);
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [&] { return done_ == bands; });
    }

  private:
    // Takes and runs bands of run `run` while any are left.
    void work(uint64_t run, int bands, const std::function<void(int)>* job) {
        for (;;) {
            uint64_t t = ticket_.load();
            if (t >> 32 != run || static_cast<int>(t & 0xffffffffu) >= bands) return;
            if (!ticket_.compare_exchange_weak(t, t + 1)) continue;
            (*job)(static_cast<int>(t & 0xffffffffu));
            std::lock_guard<std::mutex> lock(mutex_);
            if (++done_ == bands) finished_.notify_one();
        }
    }
    void loop() {
        uint64_t seen = 0;
        for (;;) {
            const std::function<void(int)>* job;
            int bands;
            uint64_t run;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || run_ != seen; });
                if (stopping_) return;
                seen = run = run_;
                job = job_;
                bands = bands_;
            }
            // The job stays alive while any band of its run is out: run() waits for them all.
            work(run, bands, job);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::vector<std::thread> threads_;
    const std::function<void(int)>* job_ = nullptr;
    int bands_ = 0;
    int done_ = 0;
    uint64_t run_ = 0;
    std::atomic<uint64_t> ticket_{0};
    bool stopping_ = false;
};

// One drawing step, made on the main thread, run by every band it touches.
struct Step {
    enum Kind { Fill, Triangles, Blit, Transformed, TurnedOver, ScaledOver, TintedAdd } kind;
    pixman_op_t op;
    int x0, y0, x1, y1;  // window pixels it may change, end exclusive, inside the target
    // Fill / Triangles: the colour; Triangles: the two halves of the quad.
    pixman_color_t color;
    pixman_triangle_t triangles[2];
    // Source sub-picture: first pixel, row pitch in pixels, size.
    const uint32_t* bits = nullptr;
    int pitch = 0, sw = 0, sh = 0;
    // Mask: none, one alpha for every channel, or a colour per channel (component alpha).
    enum Mask { NoMask, AlphaMask, ColorMask } mask = NoMask;
    pixman_color_t maskColor{};
    // Blit: where the sub-picture's top left lands.
    int dx = 0, dy = 0;
    // Transformed / TurnedOver / TintedAdd: window pixel -> sub-picture pixel.
    pixman_transform_t transform{};
    pixman_filter_t filter = PIXMAN_FILTER_BILINEAR;
    // Transformed / TurnedOver: the picture's outline (window pixels), for the strips and spans.
    Point corner[4];
    bool strips = false;
};

// Where an upright scaled picture samples one window column: the left of its two source pixels,
// and their 7-bit weights (right << 16 | left, the pairs' order in bilinear()).
struct Column {
    int index;
    int weights;
};

int hardwareThreads() {
    unsigned n = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(n == 0 ? 1u : n, 1u, 8u));
}

class SoftwareRenderer final : public Renderer {
  public:
    SoftwareRenderer(int w, int h, int threads)
        : width_(std::max(w, 1)),
          height_(std::max(h, 1)),
          pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_)),
          threads_(threads > 0 ? threads : hardwareThreads()) {
        // Two bands per thread even out uneven frames; no band thinner than kMinBandRows.
        int bands = threads_ == 1 ? 1 : std::clamp(height_ / kMinBandRows, 1, 2 * threads_);
        for (int b = 0; b < bands; ++b) {
            Band band;
            band.y0 = height_ * b / bands;
            band.y1 = height_ * (b + 1) / bands;
            band.target = pixman_image_create_bits(kFormat, width_, height_, pixels_.data(), width_ * 4);
            pixman_region32_t clip;
            pixman_region32_init_rect(&clip, 0, band.y0, static_cast<unsigned>(width_),
                                      static_cast<unsigned>(band.y1 - band.y0));
            pixman_image_set_clip_region32(band.target, &clip);
            pixman_region32_fini(&clip);
            bands_.push_back(band);
        }
    }
    ~SoftwareRenderer() override {
        workers_.reset();
        for (Band& b : bands_) pixman_image_unref(b.target);
    }

    void render(const DrawList& list) override {
        steps_.clear();
        tintUsed_ = 0;
        for (const DrawQuad& q : list.quads()) {
            if (q.color.a == 0) continue;
            if (q.texture)
                preparePicture(q);
            else
                prepareSolid(q);
        }
        // A light frame is not worth waking the workers for.
        double work = 0;
        for (const Step& s : steps_) work += static_cast<double>(s.x1 - s.x0) * (s.y1 - s.y0);
        const bool shared = bands_.size() > 1 && work > kSharedWork;
        if (shared && !workers_) workers_ = std::make_unique<BandWorkers>(threads_);
        auto job = [this](int b) { drawBand(bands_[static_cast<size_t>(b)]); };
        if (shared)
            workers_->run(static_cast<int>(bands_.size()), job);
        else
            for (size_t b = 0; b < bands_.size(); ++b) job(static_cast<int>(b));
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
        int y0, y1;
        pixman_image_t* target;  // the whole frame, clipped to the band's rows
    };

    Point toWindow(Vec2 v) const {
        return {v.x * width_ / kDesignWidth, (kDesignHeight - v.y) * height_ / kDesignHeight};
    }

    static pixman_op_t opFor(BlendFunc blend) {
        return blend.dst == BlendFunc::ONE ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
    }

    // The window-pixel box covering the parallelogram through tl, tr, bl, clipped to the target.
    bool coverBox(Point tl, Point tr, Point bl, int& x0, int& y0, int& x1, int& y1) const {
        Point br{tr.x + bl.x - tl.x, tr.y + bl.y - tl.y};
        double minX = std::min({tl.x, tr.x, bl.x, br.x}), maxX = std::max({tl.x, tr.x, bl.x, br.x});
        double minY = std::min({tl.y, tr.y, bl.y, br.y}), maxY = std::max({tl.y, tr.y, bl.y, br.y});
        x0 = std::max(0, static_cast<int>(std::floor(minX)));
        y0 = std::max(0, static_cast<int>(std::floor(minY)));
        x1 = std::min(width_, static_cast<int>(std::ceil(maxX)));
        y1 = std::min(height_, static_cast<int>(std::ceil(maxY)));
        return x0 < x1 && y0 < y1;
    }

    void preparePicture(const DrawQuad& q) {
        const Texture2D& texture = *q.texture;
        if (texture.isEmpty()) return;
        const PixelBuffer& pb = texture.pixels();
        // The source rectangle, whole pixels, inside the picture.
        const Rect& r = q.texRect;
        if (r.size.width <= 0.f || r.size.height <= 0.f) return;
        int sx0 = std::clamp(static_cast<int>(std::lround(r.getMinX())), 0, pb.width);
        int sy0 = std::clamp(static_cast<int>(std::lround(r.getMinY())), 0, pb.height);
        int sx1 = std::clamp(static_cast<int>(std::lround(r.getMaxX())), 0, pb.width);
        int sy1 = std::clamp(static_cast<int>(std::lround(r.getMaxY())), 0, pb.height);
        if (sx1 <= sx0 || sy1 <= sy0) return;

        // Source pixel (u, v) of the sub-picture lands at t + u * ex + v * ey in the window.
        Point tl = toWindow(q.tl), tr = toWindow(q.tr), bl = toWindow(q.bl);
        Point ex{(tr.x - tl.x) / r.size.width, (tr.y - tl.y) / r.size.width};
        Point ey{(bl.x - tl.x) / r.size.height, (bl.y - tl.y) / r.size.height};
        double du = sx0 - r.getMinX(), dv = sy0 - r.getMinY();
        Point t{tl.x + du * ex.x + dv * ey.x, tl.y + du * ex.y + dv * ey.y};
        double det = ex.x * ey.y - ey.x * ex.y;
        if (std::fabs(det) < 1e-9) return;  // edge-on: nothing to see

        Step s{};
        s.sw = sx1 - sx0;
        s.sh = sy1 - sy0;
        s.pitch = pb.width;
        s.bits = pb.rgba.data() + static_cast<size_t>(sy0) * static_cast<size_t>(pb.width) +
                 static_cast<size_t>(sx0);
        const Color4B c = q.color;
        const bool tinted = c.r != 255 || c.g != 255 || c.b != 255;
        s.op = opFor(q.blend);
        const bool upright = near(ex.x, 1) && near(ey.y, 1) && near(ex.y, 0) && near(ey.x, 0);

        if (tinted && s.op == PIXMAN_OP_OVER) {
            // "Over" with a per-channel mask would also scale the destination per channel, so
            // tint a copy of the sub-picture first and draw that.
            s.bits = tint(s.bits, s.pitch, s.sw, s.sh, c);
            s.pitch = s.sw;
        } else if (tinted || c.a != 255) {
            s.mask = tinted ? Step::ColorMask : Step::AlphaMask;
            s.maskColor =
                tinted ? premultipliedColor(c) : pixman_color_t{0, 0, 0, static_cast<uint16_t>(c.a * 257)};
        }

        if (upright) {
            // Unscaled and upright: a plain blit at the nearest whole pixel.
            s.kind = Step::Blit;
            s.dx = static_cast<int>(std::lround(t.x));
            s.dy = static_cast<int>(std::lround(t.y));
            s.x0 = std::max(0, s.dx);
            s.y0 = std::max(0, s.dy);
            s.x1 = std::min(width_, s.dx + s.sw);
            s.y1 = std::min(height_, s.dy + s.sh);
            if (s.x0 < s.x1 && s.y0 < s.y1) steps_.push_back(s);
            return;
        }
        if (!coverBox(tl, tr, bl, s.x0, s.y0, s.x1, s.y1)) return;
        double ia = ey.y / det, ib = -ey.x / det, ic = -ex.y / det, id = ex.x / det;
        s.transform = {{{pixman_double_to_fixed(ia), pixman_double_to_fixed(ib),
                         pixman_double_to_fixed(-(ia * t.x + ib * t.y))},
                        {pixman_double_to_fixed(ic), pixman_double_to_fixed(id),
                         pixman_double_to_fixed(-(ic * t.x + id * t.y))},
                        {0, 0, pixman_fixed_1}}};
        s.filter = s.op == PIXMAN_OP_ADD ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR;
        const bool axisAligned = s.transform.matrix[0][1] == 0 && s.transform.matrix[1][0] == 0;
#if defined(__SSE2__)
        const bool ownLoops = true;
#else
        const bool ownLoops = false;  // pixman's own vector code is faster than ours in plain C
#endif
        if (s.op == PIXMAN_OP_ADD && axisAligned && ownLoops) {
            s.kind = Step::TintedAdd;
        } else if (s.op == PIXMAN_OP_OVER && !axisAligned && s.mask != Step::ColorMask && ownLoops) {
            s.kind = Step::TurnedOver;
        } else if (s.op == PIXMAN_OP_OVER && axisAligned && s.transform.matrix[0][0] > 0 &&
                   s.mask != Step::ColorMask && ownLoops && mostlyFlat(s)) {
            s.kind = Step::ScaledOver;
        } else {
            s.kind = Step::Transformed;
            s.strips = !axisAligned && s.y1 - s.y0 > kStripRows;
        }
        // The picture's outline with its filter's half-pixel fringe: no pixel outside it changes.
        const double u0 = -0.5, u1 = s.sw + 0.5, v0 = -0.5, v1 = s.sh + 0.5;
        auto at = [&](double u, double v) {
            return Point{t.x + u * ex.x + v * ey.x, t.y + u * ex.y + v * ey.y};
        };
        s.corner[0] = at(u0, v0);
        s.corner[1] = at(u1, v0);
        s.corner[2] = at(u1, v1);
        s.corner[3] = at(u0, v1);
        steps_.push_back(s);
    }

    // Whether most of a sub-picture is areas of one colour, judged from a grid of 2 x 2 samples:
    // drawScaledOver's runs are fast there, and pixman's loop is the faster on busy pictures
    // (photographs, noise). Both give the same pixels, so this only chooses the speed.
    static bool mostlyFlat(const Step& s) {
        if (s.sw < 2 || s.sh < 2) return true;
        constexpr int kGrid = 8;
        int flat = 0;
        for (int i = 0; i < kGrid; ++i)
            for (int j = 0; j < kGrid; ++j) {
                const int u = std::min(s.sw - 2, (2 * i + 1) * s.sw / (2 * kGrid));
                const int v = std::min(s.sh - 2, (2 * j + 1) * s.sh / (2 * kGrid));
                const uint32_t* p = s.bits + static_cast<ptrdiff_t>(v) * s.pitch + u;
                flat += p[0] == p[1] && p[0] == p[s.pitch] && p[0] == p[s.pitch + 1];
            }
        return 2 * flat >= kGrid * kGrid;
    }

    // A copy of the sub-picture multiplied by the premultiplied tint, kept until the next frame.
    const uint32_t* tint(const uint32_t* bits, int pitch, int w, int h, Color4B c) {
        if (tintUsed_ == tintBuffers_.size()) tintBuffers_.emplace_back();
        std::vector<uint32_t>& buffer = tintBuffers_[tintUsed_++];
        buffer.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        pixman_image_t* src = pixman_image_create_bits(kFormat, w, h, const_cast<uint32_t*>(bits), pitch * 4);
        pixman_image_t* copy = pixman_image_create_bits(kFormat, w, h, buffer.data(), w * 4);
        pixman_color_t mc = premultipliedColor(c);
        pixman_image_t* mask = pixman_image_create_solid_fill(&mc);
        pixman_image_set_component_alpha(mask, 1);
        pixman_image_composite32(PIXMAN_OP_SRC, src, mask, copy, 0, 0, 0, 0, 0, 0, w, h);
        pixman_image_unref(mask);
        pixman_image_unref(copy);
        pixman_image_unref(src);
        return buffer.data();
    }

    void prepareSolid(const DrawQuad& q) {
        Step s{};
        s.color = premultipliedColor(q.color);
        s.op = opFor(q.blend);
        Point tl = toWindow(q.tl), tr = toWindow(q.tr), bl = toWindow(q.bl);
        if (near(tl.y, tr.y) && near(tl.x, bl.x)) {
            Point lo{std::round(std::min(tl.x, tr.x)), std::round(std::min(tl.y, bl.y))};
            Point hi{std::round(std::max(tl.x, tr.x)), std::round(std::max(tl.y, bl.y))};
            if (!coverBox(lo, {hi.x, lo.y}, {lo.x, hi.y}, s.x0, s.y0, s.x1, s.y1)) return;
            s.kind = Step::Fill;
        } else {
            Point br{tr.x + bl.x - tl.x, tr.y + bl.y - tl.y};
            auto fx = [](Point p) {
                return pixman_point_fixed_t{pixman_double_to_fixed(p.x), pixman_double_to_fixed(p.y)};
            };
            s.triangles[0] = {fx(tl), fx(tr), fx(br)};
            s.triangles[1] = {fx(tl), fx(br), fx(bl)};
            // Rasterised triangles cover pixels whose centres are inside: the box is enough.
            if (!coverBox(tl, tr, bl, s.x0, s.y0, s.x1, s.y1)) return;
            s.kind = Step::Triangles;
        }
        steps_.push_back(s);
    }

    void drawBand(const Band& band) {
        std::fill(pixels_.begin() + static_cast<ptrdiff_t>(band.y0) * width_,
                  pixels_.begin() + static_cast<ptrdiff_t>(band.y1) * width_, 0xff000000u);
        for (const Step& s : steps_) {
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
                    drawTintedAdd(band, s);
                    break;
                case Step::TurnedOver:
                    drawTurnedOver(band, s);
                    break;
                case Step::ScaledOver:
                    drawScaledOver(band, s);
                    break;
            }
        }
    }

    void drawFill(const Band& band, const Step& s) {
        pixman_image_t* src = pixman_image_create_solid_fill(&s.color);
        int y0 = std::max(s.y0, band.y0), y1 = std::min(s.y1, band.y1);
        pixman_image_composite32(s.op, src, nullptr, band.target, 0, 0, 0, 0, s.x0, y0, s.x1 - s.x0, y1 - y0);
        pixman_image_unref(src);
    }

    void drawTriangles(const Band& band, const Step& s) {
        pixman_image_t* src = pixman_image_create_solid_fill(&s.color);
        pixman_composite_triangles(s.op, src, band.target, PIXMAN_a8, 0, 0, 0, 0, 2, s.triangles);
        pixman_image_unref(src);
    }

    // The x range of the convex outline `c` over rows [y0, y1), widened to whole pixels, or false.
    static bool spanOf(const Point* c, double y0, double y1, int& x0, int& x1) {
        double lo = 1e300, hi = -1e300;
        for (int i = 0; i < 4; ++i) {
            const Point& a = c[i];
            const Point& b = c[(i + 1) % 4];
            if (a.y >= y0 && a.y <= y1) lo = std::min(lo, a.x), hi = std::max(hi, a.x);
            for (double y : {y0, y1}) {
                if ((a.y < y && b.y > y) || (a.y > y && b.y < y)) {
                    double x = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
                    lo = std::min(lo, x), hi = std::max(hi, x);
                }
            }
        }
        if (lo > hi) return false;
        x0 = static_cast<int>(std::floor(lo)) - 1;
        x1 = static_cast<int>(std::ceil(hi)) + 1;
        return true;
    }

    void drawComposite(const Band& band, const Step& s) {
        pixman_image_t* src =
            pixman_image_create_bits(kFormat, s.sw, s.sh, const_cast<uint32_t*>(s.bits), s.pitch * 4);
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
                for (int ys = s.y0 + (y0 - s.y0) / kStripRows * kStripRows; ys < y1; ys += kStripRows) {
                    int ya = std::max(ys, y0), yb = std::min({ys + kStripRows, y1, s.y1});
                    int xa, xb;
                    if (!spanOf(s.corner, ys, ys + kStripRows, xa, xb)) continue;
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

    // Turned pictures drawn "over" with pixman's arithmetic for its bilinear filter: each pixel's
    // centre goes through the transform, the four pixels around it are interpolated with 7-bit
    // weights (pixels outside the picture are transparent), multiplied by the opacity and
    // composited. Only the pixels of each row that the picture can reach are visited.
    void drawTurnedOver(const Band& band, const Step& s) {
#if defined(__SSE2__)
        const int y0 = std::max(s.y0, band.y0), y1 = std::min(s.y1, band.y1);
        const pixman_fixed_t* mx = s.transform.matrix[0];
        const pixman_fixed_t* my = s.transform.matrix[1];
        const pixman_fixed_t ux = mx[0], uy = my[0];
        const uint32_t alpha = s.mask == Step::AlphaMask ? s.maskColor.alpha >> 8 : 255;
        const int sw = s.sw, sh = s.sh;
        const ptrdiff_t pitch = s.pitch;
        const uint32_t* bits = s.bits;
        uint32_t* frame = pixels_.data();
        const size_t width = static_cast<size_t>(width_);
        auto texel = [=](int u, int v) -> uint32_t {
            return u >= 0 && u < sw && v >= 0 && v < sh ? bits[v * pitch + u] : 0u;
        };
        for (int y = y0; y < y1; ++y) {
            int xa, xb;
            if (!spanOf(s.corner, y + 0.5, y + 0.5, xa, xb)) continue;
            xa = std::max(xa, s.x0);
            xb = std::min(xb, s.x1);
            if (xa >= xb) continue;
            uint32_t* out = frame + static_cast<size_t>(y) * width;
            int64_t u = centreThrough(mx, xa, y) - 0x8000, v = centreThrough(my, xa, y) - 0x8000;
            for (int x = xa; x < xb; ++x, u += ux, v += uy) {
                const int u1 = static_cast<int>(u >> 16), v1 = static_cast<int>(v >> 16);
                if (u1 < -1 || u1 >= sw || v1 < -1 || v1 >= sh) continue;
                uint32_t tl, tr, bl, br;
                if (u1 >= 0 && u1 + 1 < sw && v1 >= 0 && v1 + 1 < sh) {
                    const uint32_t* p = bits + v1 * pitch + u1;
                    tl = p[0], tr = p[1], bl = p[pitch], br = p[pitch + 1];
                } else {
                    tl = texel(u1, v1), tr = texel(u1 + 1, v1), bl = texel(u1, v1 + 1),
                    br = texel(u1 + 1, v1 + 1);
                }
                uint32_t p = (tl == tr && tl == bl && tl == br)
                                 ? tl
                                 : bilinear(tl, tr, bl, br, static_cast<int>((u >> 9) & 127),
                                            static_cast<int>((v >> 9) & 127));
                if (alpha != 255) p = scaled(p, alpha);
                if (p != 0) out[x] = over(p, out[x]);
            }
        }
#else
        (void)band;
        (void)s;
#endif
    }

    // Upright scaled pictures drawn "over" (the design area stretched over a larger or smaller
    // screen), with the same arithmetic as drawTurnedOver. Pictures are mostly areas of one colour
    // (and transparent or opaque ones): wherever the four pixels around a sample are one value, the
    // filter gives that value, so each row is walked in runs of source columns of one colour in
    // both of its source rows, and a run's window pixels are skipped (transparent), filled
    // (opaque) or composited with one colour. Only the pixels between runs are interpolated.
    void drawScaledOver(const Band& band, const Step& s) {
#if defined(__SSE2__)
        const int y0 = std::max(s.y0, band.y0), y1 = std::min(s.y1, band.y1);
        const pixman_fixed_t* mx = s.transform.matrix[0];
        const pixman_fixed_t* my = s.transform.matrix[1];
        const int64_t ux = mx[0];  // > 0: mirrored pictures go to pixman
        const uint32_t alpha = s.mask == Step::AlphaMask ? s.maskColor.alpha >> 8 : 255;
        const int sw = s.sw, sh = s.sh;
        // The box's columns whose samples can reach the picture (the others sample only the
        // transparent outside); they are the same on every row.
        int xa = s.x0, xb = s.x1;
        {
            const int64_t u0 = centreThrough(mx, s.x0, y0) - 0x8000;
            while (xa < xb && ((u0 + (xa - s.x0) * ux) >> 16) < -1) ++xa;
            while (xb > xa && ((u0 + (xb - 1 - s.x0) * ux) >> 16) >= sw) --xb;
        }
        if (xa >= xb) return;
        if (zeros_.size() < static_cast<size_t>(sw)) zeros_.assign(static_cast<size_t>(sw), 0u);
        // Each column's source pixel and weights, the same on every row.
        scaledColumns_.resize(static_cast<size_t>(xb - xa));
        const Column* cols = scaledColumns_.data() - xa;
        {
            int64_t u = centreThrough(mx, xa, y0) - 0x8000;
            for (Column& c : scaledColumns_) {
                const uint32_t wx = static_cast<uint32_t>((u >> 9) & 127);
                c = {static_cast<int>(u >> 16), static_cast<int>(wx << 16 | (128 - wx))};
                u += ux;
            }
        }
        uint32_t* frame = pixels_.data();
        const size_t width = static_cast<size_t>(width_);
        for (int y = y0; y < y1; ++y) {
            const int64_t v = centreThrough(my, xa, y) - 0x8000;
            const int64_t v1 = v >> 16;
            if (v1 < -1 || v1 >= sh) continue;
            const int wy = static_cast<int>((v >> 9) & 127);
            const __m128i wt = _mm_set1_epi16(static_cast<short>(128 - wy)),
                          wb = _mm_set1_epi16(static_cast<short>(wy));
            const uint32_t* top = v1 >= 0 ? s.bits + v1 * s.pitch : zeros_.data();
            const uint32_t* bottom = v1 + 1 < sh ? s.bits + (v1 + 1) * s.pitch : zeros_.data();
            uint32_t* out = frame + static_cast<size_t>(y) * width;
            int64_t u = centreThrough(mx, xa, y) - 0x8000;
            int x = xa;
            while (x < xb) {
                const int c = static_cast<int>(u >> 16);  // -1 .. sw - 1
                uint32_t tl, tr, bl, br;
                if (c >= 0 && c + 1 < sw) {
                    tl = top[c], tr = top[c + 1], bl = bottom[c], br = bottom[c + 1];
                } else {
                    tl = c >= 0 ? top[c] : 0u, bl = c >= 0 ? bottom[c] : 0u;
                    tr = c + 1 < sw ? top[c + 1] : 0u, br = c + 1 < sw ? bottom[c + 1] : 0u;
                }
                if (tl == tr && tl == bl && tl == br) {
                    // The run of columns c .. e holding tl in both rows (past the right edge, the
                    // outside counts as transparent); every sample left of column e gives tl.
                    int e = c + 1;
                    const __m128i value = _mm_set1_epi32(static_cast<int>(tl));
                    while (e + 4 < sw) {
                        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + e + 1));
                        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + e + 1));
                        const int same = _mm_movemask_epi8(
                            _mm_and_si128(_mm_cmpeq_epi32(a, value), _mm_cmpeq_epi32(b, value)));
                        if (same != 0xffff) {
                            e += __builtin_ctz(static_cast<unsigned>(~same)) / 4;
                            break;
                        }
                        e += 4;
                    }
                    if (e + 4 >= sw)
                        while (e + 1 < sw && top[e + 1] == tl && bottom[e + 1] == tl) ++e;
                    if (e + 1 >= sw && tl == 0) e = sw + 1;
                    const int64_t n64 = ((static_cast<int64_t>(e) << 16) - u + ux - 1) / ux;
                    const int n = static_cast<int>(std::min<int64_t>(n64, xb - x));
                    const uint32_t p = alpha == 255 ? tl : scaled(tl, alpha);
                    if (p >> 24 == 255)
                        std::fill_n(out + x, n, p);
                    else if (p != 0)
                        overRun(out + x, n, p);
                    x += n;
                    u += n * ux;
                    continue;
                }
                // Not one colour here: four pixels at a time while their samples are inside.
                if (c >= 0 && x + 4 <= xb && cols[x + 3].index + 1 < sw) {
                    __m128i p = interpolate4(top, bottom, cols + x, wt, wb);
                    auto* at = reinterpret_cast<__m128i*>(out + x);
                    if (alpha != 255) {
                        _mm_storeu_si128(at, over4(scale4(p, alpha), _mm_loadu_si128(at)));
                    } else {
                        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi8(p, _mm_set1_epi8(-1))) & 0x8888;
                        if (opaque == 0x8888)
                            _mm_storeu_si128(at, p);
                        else if (_mm_movemask_epi8(_mm_cmpeq_epi32(p, _mm_setzero_si128())) != 0xffff)
                            _mm_storeu_si128(at, over4(p, _mm_loadu_si128(at)));
                    }
                    x += 4;
                    u += 4 * ux;
                    continue;
                }
                uint32_t p = bilinear(tl, tr, bl, br, static_cast<int>((u >> 9) & 127), wy);
                if (alpha != 255) p = scaled(p, alpha);
                if (p != 0) out[x] = over(p, out[x]);
                ++x;
                u += ux;
            }
        }
#else
        (void)band;
        (void)s;
#endif
    }

#if defined(__SSE2__)
    // The filtered samples of four window pixels in a row, at columns `col`, between rows `top`
    // and `bottom` weighted `wt` and `wb`; all eight source pixels must be inside the rows.
    // bilinear(), four times.
    static __m128i interpolate4(const uint32_t* top, const uint32_t* bottom, const Column* col, __m128i wt,
                                __m128i wb) {
        const __m128i zero = _mm_setzero_si128();
        __m128i sums[4];
        for (int i = 0; i < 4; ++i) {
            const ptrdiff_t c = col[i].index;
            const __m128i t =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + c)), zero);
            const __m128i b =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + c)), zero);
            const __m128i rows = _mm_add_epi16(_mm_mullo_epi16(t, wt), _mm_mullo_epi16(b, wb));
            const __m128i pairs = _mm_unpacklo_epi16(rows, _mm_srli_si128(rows, 8));
            sums[i] = _mm_srli_epi32(_mm_madd_epi16(pairs, _mm_set1_epi32(col[i].weights)), 14);
        }
        return _mm_packus_epi16(_mm_packs_epi32(sums[0], sums[1]), _mm_packs_epi32(sums[2], sums[3]));
    }

    // Four pixels' channels times `a` / 255, rounded as scaled() rounds.
    static __m128i scale4(__m128i p, uint32_t a) {
        const __m128i m = _mm_set1_epi16(static_cast<short>(a));
        return mulPixels(p, m, m);
    }

    // Four pixels of `s` over four of `d`, as over() composites one.
    static __m128i over4(__m128i s, __m128i d) {
        const __m128i zero = _mm_setzero_si128(), k00ff = _mm_set1_epi16(0x00ff);
        auto inverseAlpha = [&](__m128i v) {
            v = _mm_shufflelo_epi16(_mm_shufflehi_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
            return _mm_xor_si128(v, k00ff);
        };
        return _mm_adds_epu8(
            mulPixels(d, inverseAlpha(_mm_unpacklo_epi8(s, zero)), inverseAlpha(_mm_unpackhi_epi8(s, zero))),
            s);
    }

    // `n` pixels of `out` composited under one translucent colour `p`, four at a time, rounded
    // as over() rounds.
    static void overRun(uint32_t* out, int n, uint32_t p) {
        int i = 0;
        const __m128i src = _mm_set1_epi32(static_cast<int>(p));
        const __m128i ia = _mm_set1_epi16(static_cast<short>(255 - (p >> 24)));
        for (; i + 4 <= n; i += 4) {
            auto* at = reinterpret_cast<__m128i*>(out + i);
            _mm_storeu_si128(at, _mm_adds_epu8(mulPixels(_mm_loadu_si128(at), ia, ia), src));
        }
        for (; i < n; ++i) out[i] = over(p, out[i]);
    }
#endif

    // Upright additive pictures: dst += sample * mask per channel, saturated, with the sample
    // taken at the nearest pixel exactly as pixman's transformed path takes it.
    void drawTintedAdd(const Band& band, const Step& s) {
        const int y0 = std::max(s.y0, band.y0), y1 = std::min(s.y1, band.y1);
        const pixman_fixed_t sx = s.transform.matrix[0][0], ox = s.transform.matrix[0][2];
        const pixman_fixed_t sy = s.transform.matrix[1][1], oy = s.transform.matrix[1][2];
        // Columns of the box that fall inside the picture, and the picture column of each.
        int xa = s.x1, xb = s.x0;
        columns_.resize(static_cast<size_t>(s.x1 - s.x0));
        for (int x = s.x0; x < s.x1; ++x) {
            int64_t u = nearestIndex(sx, ox, x);
            bool in = u >= 0 && u < s.sw;
            columns_[static_cast<size_t>(x - s.x0)] = in ? static_cast<int>(u) : -1;
            if (in) xa = std::min(xa, x), xb = std::max(xb, x + 1);
        }
        if (xa >= xb) return;
        // Mask channels in memory order (B, G, R, A as handed to pixman: see kFormat).
        uint32_t m[4] = {255, 255, 255, 255};
        if (s.mask == Step::ColorMask) {
            m[0] = s.maskColor.blue >> 8, m[1] = s.maskColor.green >> 8, m[2] = s.maskColor.red >> 8;
            m[3] = s.maskColor.alpha >> 8;
        } else if (s.mask == Step::AlphaMask) {
            m[0] = m[1] = m[2] = m[3] = s.maskColor.alpha >> 8;
        }
        const bool plain = m[0] == 255 && m[1] == 255 && m[2] == 255 && m[3] == 255;
        const int* cols = columns_.data() - s.x0;
        const uint32_t* bits = s.bits;
        const size_t pitch = static_cast<size_t>(s.pitch);
        uint32_t* frame = pixels_.data();
        const size_t width = static_cast<size_t>(width_);
        // The picture's columns are one run of the box's (the mapping is monotonic).
        for (int y = y0; y < y1; ++y) {
            int64_t v = nearestIndex(sy, oy, y);
            if (v < 0 || v >= s.sh) continue;
            const uint32_t* row = bits + static_cast<size_t>(v) * pitch;
            uint32_t* out = frame + static_cast<size_t>(y) * width;
            int x = xa;
#if defined(__SSE2__)
            // Four pixels at a time, with the arithmetic of pixman's own SSE2 combiners.
            const __m128i mask =
                _mm_set_epi16(static_cast<short>(m[3]), static_cast<short>(m[2]), static_cast<short>(m[1]),
                              static_cast<short>(m[0]), static_cast<short>(m[3]), static_cast<short>(m[2]),
                              static_cast<short>(m[1]), static_cast<short>(m[0]));
            for (; x + 4 <= xb; x += 4) {
                __m128i p =
                    _mm_set_epi32(static_cast<int>(row[cols[x + 3]]), static_cast<int>(row[cols[x + 2]]),
                                  static_cast<int>(row[cols[x + 1]]), static_cast<int>(row[cols[x]]));
                if (!plain) p = mulPixels(p, mask, mask);
                auto* at = reinterpret_cast<__m128i*>(out + x);
                _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), p));
            }
#endif
            for (; x < xb; ++x) {
                uint32_t p = row[cols[x]];
                if (!plain) p = mulChannels(p, m);
                out[x] = addSaturated(out[x], p);
            }
        }
    }

    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
    int threads_;
    std::vector<Band> bands_;
    std::unique_ptr<BandWorkers> workers_;
    std::vector<Step> steps_;
    std::vector<std::vector<uint32_t>> tintBuffers_;
    size_t tintUsed_ = 0;
    static thread_local std::vector<int> columns_;
    static thread_local std::vector<uint32_t> zeros_;  // a transparent row outside a picture
    static thread_local std::vector<Column> scaledColumns_;
};

thread_local std::vector<int> SoftwareRenderer::columns_;
thread_local std::vector<uint32_t> SoftwareRenderer::zeros_;
thread_local std::vector<Column> SoftwareRenderer::scaledColumns_;

}  // namespace

std::unique_ptr<Renderer> createSoftwareRenderer(int w, int h, int threads) {
    return std::make_unique<SoftwareRenderer>(w, h, threads);
}

}  // namespace mt
