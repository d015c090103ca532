// Drawing steps: what the software renderer makes of each quad of a frame before any band draws
// it, and the one place where the path that draws a quad is chosen.
//
// A `StepMaker` runs on the main thread: everything that touches textures or allocates happens
// there (pictures still decoding are waited for, tinted copies are made). A `Step` is then read,
// never written, by every band it touches; its pixels must depend only on the step and the
// pixel, never on the band, so the frame is the same with any number of threads.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"

namespace mt::sw {

// Our pixels are bytes R, G, B, A; pixman's fast paths are for B, G, R, A (a8r8g8b8). Every
// operation here treats red and blue alike, so the pixels are handed to pixman as a8r8g8b8
// unchanged and only the colours we make ourselves (tints, solid fills) swap red and blue: the
// results come out as R, G, B, A again, with no conversion anywhere.
constexpr pixman_format_code_t kFormat = PIXMAN_a8r8g8b8;

// Rows per strip of a turned picture drawn by pixman.
constexpr int kStripRows = 16;

struct Point {
    double x, y;
};

struct Step {
    // The path that draws it:
    //   Fill, Triangles: a solid quad, upright or not (pixman);
    //   Blit:            an upright unscaled picture at the nearest whole pixel (pixman's plain
    //                    composite, its fastest paths);
    //   Transformed:     pixman's transformed composite (bilinear, nearest for additive);
    //   TurnedOver:      our loop for turned pictures drawn "over";
    //   ScaledOver:      our loop for upright scaled pictures drawn "over", in runs of one colour;
    //   TintedAdd:       our loop for upright additive pictures (particles), nearest pixel;
    //   BlitOver:        our loop for upright unscaled pictures drawn "over" (AVX2 only).
    enum Kind { Fill, Triangles, Blit, Transformed, TurnedOver, ScaledOver, TintedAdd, BlitOver } kind;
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
    // Blit, BlitOver: where the sub-picture's top left lands.
    int dx = 0, dy = 0;
    // Transformed and our loops: window pixel -> sub-picture pixel.
    pixman_transform_t transform{};
    pixman_filter_t filter = PIXMAN_FILTER_BILINEAR;
    // Transformed / TurnedOver: the picture's outline (window pixels) with the filter's fringe.
    Point corner[4];
    bool strips = false;  // Transformed: drawn in strips of kStripRows rows
};

// The x range of the convex outline `c` over rows [y0, y1), widened to whole pixels (one more on
// each side), or false when the outline does not reach those rows.
bool spanOf(const Point* c, double y0, double y1, int& x0, int& x1);

// Whether this build's own loops run with vector arithmetic measured to beat pixman's paths.
bool ownLoopsPayHere();

class StepMaker {
  public:
    StepMaker(int width, int height, const SoftwareOptions& options);
    // The steps of one frame, in drawing order. Tinted copies made for it stay valid until the
    // next call.
    void make(const DrawList& list, std::vector<Step>& out);

  private:
    Point toWindow(Vec2 v) const;
    bool coverBox(Point tl, Point tr, Point bl, int& x0, int& y0, int& x1, int& y1) const;
    void preparePicture(const DrawQuad& q, std::vector<Step>& out);
    void prepareSolid(const DrawQuad& q, std::vector<Step>& out);
    Step::Kind choosePath(const Step& s, bool upright) const;
    const uint32_t* tint(const uint32_t* bits, int pitch, int w, int h, Color4B c);

    int width_, height_;
    SoftwareOptions::OwnLoops ownLoops_;
    bool ownLoopsPay_;  // the own loops run with vector arithmetic
    bool wideBlits_;    // the processor has AVX2 for unscaled pictures (and it is asked for)
    std::vector<std::vector<uint32_t>> tintBuffers_;
    size_t tintUsed_ = 0;
};

}  // namespace mt::sw
