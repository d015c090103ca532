// The pixman backend: draws into a window-sized RGBA image in memory (headless frames, captures).
//
// Colour: pictures are premultiplied, so a quad's tint and opacity are premultiplied too
// (rgb * a, a) before they multiply the picture. Blending: a destination factor of ONE adds
// (SRC_ALPHA/ONE and ONE/ONE both add the premultiplied colour); every other blend composites
// "source over" (ONE/ONE_MINUS_SRC_ALPHA for premultiplied pictures, and SRC_ALPHA/
// ONE_MINUS_SRC_ALPHA, which asks for the same result of a picture whose colour was not
// premultiplied, which ours always are). The window renderer draws by the same rules.
// Filtering: upright unscaled quads are plain blits at the nearest whole pixel; other quads
// are sampled bilinearly, except additive ones (see drawPicture).
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/renderer.h"

namespace mt {
namespace {

// Our pixels are bytes R, G, B, A; pixman's fast paths are for B, G, R, A (a8r8g8b8). Every
// operation here treats red and blue alike, so the pixels are handed to pixman as a8r8g8b8
// unchanged and only the colours we make ourselves (tints, solid fills) swap red and blue: the
// results come out as R, G, B, A again, with no conversion anywhere.
constexpr pixman_format_code_t kFormat = PIXMAN_a8r8g8b8;

constexpr float kDesignWidth = 960.f;
constexpr float kDesignHeight = 640.f;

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

class SoftwareRenderer final : public Renderer {
  public:
    SoftwareRenderer(int w, int h)
        : width_(std::max(w, 1)),
          height_(std::max(h, 1)),
          pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_)),
          target_(pixman_image_create_bits(kFormat, width_, height_, pixels_.data(), width_ * 4)) {}
    ~SoftwareRenderer() override { pixman_image_unref(target_); }

    void render(const DrawList& list) override {
        std::fill(pixels_.begin(), pixels_.end(), 0xff000000u);
        for (const DrawQuad& q : list.quads()) {
            if (q.color.a == 0) continue;
            if (q.texture)
                drawPicture(q);
            else
                drawSolid(q);
        }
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

    void drawPicture(const DrawQuad& q) {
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

        int sw = sx1 - sx0, sh = sy1 - sy0;
        const Color4B c = q.color;
        const bool tinted = c.r != 255 || c.g != 255 || c.b != 255;
        const pixman_op_t op = opFor(q.blend);
        const bool upright = near(ex.x, 1) && near(ey.y, 1) && near(ex.y, 0) && near(ey.x, 0);

        auto* bits = const_cast<uint32_t*>(pb.rgba.data()) + static_cast<size_t>(sy0) * pb.width + sx0;
        pixman_image_t* src = pixman_image_create_bits(kFormat, sw, sh, bits, pb.width * 4);
        pixman_image_t* mask = nullptr;
        pixman_image_t* tintedCopy = nullptr;
        if (tinted && op == PIXMAN_OP_OVER) {
            // "Over" with a per-channel mask would also scale the destination per channel, so
            // tint a copy of the sub-picture first and draw that.
            tintedCopy = tint(src, sw, sh, c);
            std::swap(src, tintedCopy);
        } else if (tinted || c.a != 255) {
            pixman_color_t mc =
                tinted ? premultipliedColor(c) : pixman_color_t{0, 0, 0, static_cast<uint16_t>(c.a * 257)};
            mask = pixman_image_create_solid_fill(&mc);
            if (tinted) pixman_image_set_component_alpha(mask, 1);
        }

        if (upright) {
            // Unscaled and upright: a plain blit at the nearest whole pixel.
            int dx = static_cast<int>(std::lround(t.x)), dy = static_cast<int>(std::lround(t.y));
            pixman_image_composite32(op, src, mask, target_, 0, 0, 0, 0, dx, dy, sw, sh);
        } else {
            int x0, y0, x1, y1;
            if (coverBox(tl, tr, bl, x0, y0, x1, y1)) {
                double ia = ey.y / det, ib = -ey.x / det, ic = -ex.y / det, id = ex.x / det;
                pixman_transform_t m = {{{pixman_double_to_fixed(ia), pixman_double_to_fixed(ib),
                                          pixman_double_to_fixed(-(ia * t.x + ib * t.y))},
                                         {pixman_double_to_fixed(ic), pixman_double_to_fixed(id),
                                          pixman_double_to_fixed(-(ic * t.x + id * t.y))},
                                         {0, 0, pixman_fixed_1}}};
                pixman_image_set_transform(src, &m);
                // Additive quads are particles, mostly: many small soft dots, where bilinear
                // filtering shows no difference and costs pixman's general path twice the time.
                pixman_image_set_filter(
                    src, op == PIXMAN_OP_ADD ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
                pixman_image_composite32(op, src, mask, target_, x0, y0, 0, 0, x0, y0, x1 - x0, y1 - y0);
            }
        }
        if (mask) pixman_image_unref(mask);
        if (tintedCopy) pixman_image_unref(tintedCopy);
        pixman_image_unref(src);
    }

    // A copy of `src` multiplied by the premultiplied tint (backed by the scratch buffer).
    pixman_image_t* tint(pixman_image_t* src, int w, int h, Color4B c) {
        scratch_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        pixman_image_t* copy = pixman_image_create_bits(kFormat, w, h, scratch_.data(), w * 4);
        pixman_color_t mc = premultipliedColor(c);
        pixman_image_t* mask = pixman_image_create_solid_fill(&mc);
        pixman_image_set_component_alpha(mask, 1);
        pixman_image_composite32(PIXMAN_OP_SRC, src, mask, copy, 0, 0, 0, 0, 0, 0, w, h);
        pixman_image_unref(mask);
        return copy;
    }

    void drawSolid(const DrawQuad& q) {
        pixman_color_t color = premultipliedColor(q.color);
        pixman_image_t* src = pixman_image_create_solid_fill(&color);
        const pixman_op_t op = opFor(q.blend);
        Point tl = toWindow(q.tl), tr = toWindow(q.tr), bl = toWindow(q.bl);
        if (near(tl.y, tr.y) && near(tl.x, bl.x)) {
            int x0, y0, x1, y1;
            Point lo{std::round(std::min(tl.x, tr.x)), std::round(std::min(tl.y, bl.y))};
            Point hi{std::round(std::max(tl.x, tr.x)), std::round(std::max(tl.y, bl.y))};
            if (coverBox(lo, {hi.x, lo.y}, {lo.x, hi.y}, x0, y0, x1, y1))
                pixman_image_composite32(op, src, nullptr, target_, 0, 0, 0, 0, x0, y0, x1 - x0, y1 - y0);
        } else {
            Point br{tr.x + bl.x - tl.x, tr.y + bl.y - tl.y};
            auto fx = [](Point p) {
                return pixman_point_fixed_t{pixman_double_to_fixed(p.x), pixman_double_to_fixed(p.y)};
            };
            pixman_triangle_t tris[2] = {{fx(tl), fx(tr), fx(br)}, {fx(tl), fx(br), fx(bl)}};
            pixman_composite_triangles(op, src, target_, PIXMAN_a8, 0, 0, 0, 0, 2, tris);
        }
        pixman_image_unref(src);
    }

    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
    pixman_image_t* target_;
    std::vector<uint32_t> scratch_;
};

}  // namespace

std::unique_ptr<Renderer> createSoftwareRenderer(int w, int h) {
    return std::make_unique<SoftwareRenderer>(w, h);
}

}  // namespace mt
