// Quads into drawing steps. Colour: pictures are premultiplied, so a quad's tint and opacity are
// premultiplied too (rgb * a, a) before they multiply the picture. Blending: a destination factor
// of ONE adds (SRC_ALPHA/ONE and ONE/ONE both add the premultiplied colour); every other blend
// composites "source over" (ONE/ONE_MINUS_SRC_ALPHA for premultiplied pictures, and SRC_ALPHA/
// ONE_MINUS_SRC_ALPHA, which asks for the same result of a picture whose colour was not
// premultiplied, which ours always are). The window renderer draws by the same rules.
// Filtering: upright unscaled quads are plain blits at the nearest whole pixel; other quads are
// sampled bilinearly, except additive ones, sampled at the nearest pixel (particles: many small
// soft dots, where bilinear filtering shows no difference).
#include "engine/render/software/draw_step.h"

#include <algorithm>
#include <cmath>

#include "engine/render/software/own_loops.h"
#include "engine/render/texture.h"

namespace mt::sw {
namespace {

constexpr float kDesignWidth = kDesignSize.width;
constexpr float kDesignHeight = kDesignSize.height;

pixman_color_t premultipliedColor(Color4B c) {
    auto mul = [&](uint8_t v) { return static_cast<uint16_t>((v * c.a + 127) / 255 * 257); };
    // Red and blue swapped, see kFormat.
    return {mul(c.b), mul(c.g), mul(c.r), static_cast<uint16_t>(c.a * 257)};
}

bool near(double a, double b) {
    return std::fabs(a - b) < 1e-4;
}

pixman_op_t opFor(BlendFunc blend) {
    return blend.dst == BlendFunc::ONE ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
}

// Whether most of a sub-picture is areas of one colour, judged from a grid of 2 x 2 samples: the
// scaled loop's runs are fast there, and pixman's loop is the faster on busy pictures
// (photographs, noise). Both give the same pixels, so this only chooses the speed.
bool mostlyFlat(const Step& s) {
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

}  // namespace

bool spanOf(const Point* c, double y0, double y1, int& x0, int& x1) {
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

bool ownLoopsPayHere() {
    // Measured on x86-64 (bench/render_frame.cpp --profile): with SSE2 or AVX2 our loops take a
    // third to a half of pixman's time for their kinds of pictures. The NEON loops are built and
    // held to pixman's bytes like the others, but pixman's own NEON paths stay the choice on
    // aarch64 until they are measured on a phone.
#if defined(__SSE2__)
    return true;
#else
    return false;
#endif
}

StepMaker::StepMaker(int width, int height, const SoftwareOptions& options)
    : width_(width),
      height_(height),
      ownLoops_(options.ownLoops),
      ownLoopsPay_(options.simd != SoftwareOptions::Simd::None && ownLoopsPayHere()),
      wideBlits_(arithFor(options.simd) == Arith::Avx2) {}

void StepMaker::make(const DrawList& list, std::vector<Step>& out) {
    out.clear();
    tintUsed_ = 0;
    for (const DrawQuad& q : list.quads()) {
        if (q.color.a == 0) continue;
        if (q.texture)
            preparePicture(q, out);
        else
            prepareSolid(q, out);
    }
}

Point StepMaker::toWindow(Vec2 v) const {
    return {v.x * width_ / kDesignWidth, (kDesignHeight - v.y) * height_ / kDesignHeight};
}

// The window-pixel box covering the parallelogram through tl, tr, bl, clipped to the target.
bool StepMaker::coverBox(Point tl, Point tr, Point bl, int& x0, int& y0, int& x1, int& y1) const {
    Point br{tr.x + bl.x - tl.x, tr.y + bl.y - tl.y};
    double minX = std::min({tl.x, tr.x, bl.x, br.x}), maxX = std::max({tl.x, tr.x, bl.x, br.x});
    double minY = std::min({tl.y, tr.y, bl.y, br.y}), maxY = std::max({tl.y, tr.y, bl.y, br.y});
    x0 = std::max(0, static_cast<int>(std::floor(minX)));
    y0 = std::max(0, static_cast<int>(std::floor(minY)));
    x1 = std::min(width_, static_cast<int>(std::ceil(maxX)));
    y1 = std::min(height_, static_cast<int>(std::ceil(maxY)));
    return x0 < x1 && y0 < y1;
}

// The one rule for which path draws a picture. Our loops draw exactly pixman's pixels; they
// are used where they are the faster (with vector arithmetic, where it was measured to pay: in
// plain C pixman's own vector code wins), or wherever they can when forced:
//   - upright additive (particles): pixman's transformed path goes through its general
//     nearest-pixel fetcher and combiner for every pixel;
//   - turned "over" without a per-channel mask: only the pixels the picture reaches on each row
//     are visited (the corners of a turned picture's box are empty);
//   - upright scaled "over" without a per-channel mask and not mirrored, for pictures that are
//     mostly areas of one colour (the game's art): runs of one colour are skipped, filled or
//     composited at once; busy pictures stay with pixman's scaled bilinear path (SSE2/NEON);
//   - upright unscaled "over" without a per-channel mask, with AVX2 only: eight pixels at a time
//     (pixman's plain composite, four at a time with SSE2, is as fast as ours with SSE2).
// Everything else goes to pixman: unscaled pictures to its plain composite (its fastest paths),
// the others to its transformed composite.
Step::Kind StepMaker::choosePath(const Step& s, bool upright) const {
    const bool all = ownLoops_ == SoftwareOptions::OwnLoops::All;
    const bool own = all || (ownLoops_ == SoftwareOptions::OwnLoops::Fastest && ownLoopsPay_);
    if (upright) {
        const bool wide = all || (ownLoops_ == SoftwareOptions::OwnLoops::Fastest && wideBlits_);
        return wide && s.op == PIXMAN_OP_OVER && s.mask != Step::ColorMask ? Step::BlitOver : Step::Blit;
    }
    const bool axisAligned = s.transform.matrix[0][1] == 0 && s.transform.matrix[1][0] == 0;
    if (own && s.op == PIXMAN_OP_ADD && axisAligned) return Step::TintedAdd;
    if (own && s.op == PIXMAN_OP_OVER && s.mask != Step::ColorMask) {
        if (!axisAligned) return Step::TurnedOver;
        if (s.transform.matrix[0][0] > 0 && (all || mostlyFlat(s))) return Step::ScaledOver;
    }
    return Step::Transformed;
}

void StepMaker::preparePicture(const DrawQuad& q, std::vector<Step>& out) {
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
    s.bits =
        pb.rgba.data() + static_cast<size_t>(sy0) * static_cast<size_t>(pb.width) + static_cast<size_t>(sx0);
    const Color4B c = q.color;
    const bool tinted = c.r != 255 || c.g != 255 || c.b != 255;
    s.op = opFor(q.blend);
    const bool upright = near(ex.x, 1) && near(ey.y, 1) && near(ex.y, 0) && near(ey.x, 0);

    if (tinted && s.op == PIXMAN_OP_OVER) {
        // "Over" with a per-channel mask would also scale the destination per channel, so tint a
        // copy of the sub-picture first and draw that.
        s.bits = tint(s.bits, s.pitch, s.sw, s.sh, c);
        s.pitch = s.sw;
    } else if (tinted || c.a != 255) {
        s.mask = tinted ? Step::ColorMask : Step::AlphaMask;
        s.maskColor =
            tinted ? premultipliedColor(c) : pixman_color_t{0, 0, 0, static_cast<uint16_t>(c.a * 257)};
    }

    if (upright) {
        s.kind = choosePath(s, true);
        s.dx = static_cast<int>(std::lround(t.x));
        s.dy = static_cast<int>(std::lround(t.y));
        s.x0 = std::max(0, s.dx);
        s.y0 = std::max(0, s.dy);
        s.x1 = std::min(width_, s.dx + s.sw);
        s.y1 = std::min(height_, s.dy + s.sh);
        if (s.x0 < s.x1 && s.y0 < s.y1) out.push_back(s);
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
    s.kind = choosePath(s, false);
    const bool axisAligned = s.transform.matrix[0][1] == 0 && s.transform.matrix[1][0] == 0;
    s.strips = s.kind == Step::Transformed && !axisAligned && s.y1 - s.y0 > kStripRows;
    // The picture's outline with its filter's half-pixel fringe: no pixel outside it changes.
    const double u0 = -0.5, u1 = s.sw + 0.5, v0 = -0.5, v1 = s.sh + 0.5;
    auto at = [&](double u, double v) { return Point{t.x + u * ex.x + v * ey.x, t.y + u * ex.y + v * ey.y}; };
    s.corner[0] = at(u0, v0);
    s.corner[1] = at(u1, v0);
    s.corner[2] = at(u1, v1);
    s.corner[3] = at(u0, v1);
    out.push_back(s);
}

// A copy of the sub-picture multiplied by the premultiplied tint, kept until the next frame.
const uint32_t* StepMaker::tint(const uint32_t* bits, int pitch, int w, int h, Color4B c) {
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

void StepMaker::prepareSolid(const DrawQuad& q, std::vector<Step>& out) {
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
    out.push_back(s);
}

}  // namespace mt::sw
