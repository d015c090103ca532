// The software renderer's own drawing loops, for the kinds of pictures where pixman's general
// paths do more work than the picture needs (see StepMaker::choosePath). Each draws exactly the
// bytes pixman's transformed composite draws for the same step: the same sample positions with
// pixman's rounding, the same filter arithmetic and the same combiners (pixel_math.h).
//
// Each loop draws one step into the rows [y0, y1) of one band; it runs on whichever thread draws
// that band, with the band's own scratch space.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/software/draw_step.h"
#include "engine/render/software/pixel_math.h"

namespace mt::sw {

// Where a band draws: the whole frame's pixels (rows `width` pixels apart) and the band's rows.
struct BandTarget {
    uint32_t* pixels;
    int width;
    int y0, y1;
};

// Per-band working memory of the loops, kept from frame to frame.
struct LoopScratch {
    std::vector<int> columns;
    std::vector<uint32_t> zeros;  // a transparent row outside a picture
    std::vector<Column> scaledColumns;
};

// The arithmetic the loops run on: plain C, the architecture's baseline vector instructions
// (SSE2, NEON; plain C where this build has none), or AVX2 (turned pictures; the rest as
// Baseline).
enum class Arith { Scalar, Baseline, Avx2 };
// The arithmetic for `simd` on this processor.
Arith arithFor(SoftwareOptions::Simd simd);

void drawTurnedOver(const BandTarget& band, const Step& s, Arith arith, LoopScratch& scratch);
void drawScaledOver(const BandTarget& band, const Step& s, Arith arith, LoopScratch& scratch);
void drawTintedAdd(const BandTarget& band, const Step& s, Arith arith, LoopScratch& scratch);
void drawBlitOver(const BandTarget& band, const Step& s, Arith arith);

}  // namespace mt::sw
