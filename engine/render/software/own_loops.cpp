#include "engine/render/software/own_loops.h"

#include <algorithm>

namespace mt::sw {
namespace {

// A window pixel's centre taken through one row of a transform, rounded as pixman rounds.
inline int64_t centreThrough(const pixman_fixed_t* row, int x, int y) {
    int64_t cx = (static_cast<int64_t>(x) << 16) + 0x8000, cy = (static_cast<int64_t>(y) << 16) + 0x8000;
    return (static_cast<int64_t>(row[0]) * cx + static_cast<int64_t>(row[1]) * cy +
            (static_cast<int64_t>(row[2]) << 16) + 0x8000) >>
           16;
}

// pixman's nearest-pixel sample index for window pixel `i` along one axis of a scale-only
// transform (scale and offset in 16.16 fixed point): the pixel's centre taken through the
// transform with pixman's rounding, then the pixel it falls in (a centre on an edge belongs to the
// pixel before it).
inline int64_t nearestIndex(pixman_fixed_t scale, pixman_fixed_t offset, int i) {
    int64_t centre = (static_cast<int64_t>(i) << 16) + 0x8000;
    int64_t v = (static_cast<int64_t>(scale) * centre + (static_cast<int64_t>(offset) << 16) + 0x8000) >> 16;
    return (v - 1) >> 16;
}

uint32_t opacityOf(const Step& s) {
    return s.mask == Step::AlphaMask ? s.maskColor.alpha >> 8 : 255;
}

// Turned pictures drawn "over" with pixman's arithmetic for its bilinear filter: each pixel's
// centre goes through the transform, the four pixels around it are interpolated with 7-bit
// weights (pixels outside the picture are transparent), multiplied by the opacity and
// composited. Only the pixels of each row that the picture can reach are visited; inside the
// picture four pixels are filtered at a time.
template <class A>
void turnedOver(const BandTarget& band, const Step& s) {
    const int y0 = std::max(s.y0, band.y0), y1 = std::min(s.y1, band.y1);
    const pixman_fixed_t* mx = s.transform.matrix[0];
    const pixman_fixed_t* my = s.transform.matrix[1];
    const int64_t ux = mx[0], uy = my[0];
    const uint32_t alpha = opacityOf(s);
    const int sw = s.sw, sh = s.sh;
    const ptrdiff_t pitch = s.pitch;
    const uint32_t* bits = s.bits;
    auto texel = [=](int u, int v) -> uint32_t {
        return u >= 0 && u < sw && v >= 0 && v < sh ? bits[v * pitch + u] : 0u;
    };
    for (int y = y0; y < y1; ++y) {
        int xa, xb;
        if (!spanOf(s.corner, y + 0.5, y + 0.5, xa, xb)) continue;
        xa = std::max(xa, s.x0);
        xb = std::min(xb, s.x1);
        if (xa >= xb) continue;
        uint32_t* out = band.pixels + static_cast<size_t>(y) * static_cast<size_t>(band.width);
        int64_t u = centreThrough(mx, xa, y) - 0x8000, v = centreThrough(my, xa, y) - 0x8000;
        int x = xa;
        while (x < xb) {
            if (x + 4 <= xb) {
                // The four samples lie between those of the first and the last: when both have
                // all four of their source pixels inside, so have the two between.
                const int64_t ua = u >> 16, ub = (u + 3 * ux) >> 16, va = v >> 16, vb = (v + 3 * uy) >> 16;
                if (std::min(ua, ub) >= 0 && std::max(ua, ub) + 1 < sw && std::min(va, vb) >= 0 &&
                    std::max(va, vb) + 1 < sh) {
                    const uint32_t* at[4];
                    int wx[4], wy[4];
                    for (int k = 0; k < 4; ++k) {
                        const int64_t uk = u + k * ux, vk = v + k * uy;
                        at[k] = bits + (vk >> 16) * pitch + (uk >> 16);
                        wx[k] = static_cast<int>((uk >> 9) & 127);
                        wy[k] = static_cast<int>((vk >> 9) & 127);
                    }
                    typename A::Vec p = A::interpolateAt(at, pitch, wx, wy);
                    if (alpha != 255) p = A::scale(p, alpha);
                    if (A::allOpaque(p))
                        A::store(out + x, p);
                    else if (!A::allZero(p))
                        A::store(out + x, A::overVec(p, A::load(out + x)));
                    x += 4, u += 4 * ux, v += 4 * uy;
                    continue;
                }
            }
            const int u1 = static_cast<int>(u >> 16), v1 = static_cast<int>(v >> 16);
            if (u1 >= -1 && u1 < sw && v1 >= -1 && v1 < sh) {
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
            ++x, u += ux, v += uy;
        }
    }
}

// Upright scaled pictures drawn "over" (the design area stretched over a larger or smaller
// screen), with the same arithmetic as turnedOver. Pictures are mostly areas of one colour (and
// transparent or opaque ones): wherever the four pixels around a sample are one value, the filter
// gives that value, so each row is walked in runs of source columns of one colour in both of its
// source rows, and a run's window pixels are skipped (transparent), filled (opaque) or composited
// with one colour. Only the pixels between runs are interpolated.
template <class A>
void scaledOver(const BandTarget& band, const Step& s, LoopScratch& scratch) {
    const int y0 = std::max(s.y0, band.y0), y1 = std::min(s.y1, band.y1);
    const pixman_fixed_t* mx = s.transform.matrix[0];
    const pixman_fixed_t* my = s.transform.matrix[1];
    const int64_t ux = mx[0];  // > 0: mirrored pictures go to pixman
    const uint32_t alpha = opacityOf(s);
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
    if (scratch.zeros.size() < static_cast<size_t>(sw)) scratch.zeros.assign(static_cast<size_t>(sw), 0u);
    // Each column's source pixel and weights, the same on every row.
    scratch.scaledColumns.resize(static_cast<size_t>(xb - xa));
    const Column* cols = scratch.scaledColumns.data() - xa;
    {
        int64_t u = centreThrough(mx, xa, y0) - 0x8000;
        for (Column& c : scratch.scaledColumns) {
            const uint32_t wx = static_cast<uint32_t>((u >> 9) & 127);
            c = {static_cast<int>(u >> 16), static_cast<int>(wx << 16 | (128 - wx))};
            u += ux;
        }
    }
    for (int y = y0; y < y1; ++y) {
        const int64_t v = centreThrough(my, xa, y) - 0x8000;
        const int64_t v1 = v >> 16;
        if (v1 < -1 || v1 >= sh) continue;
        const int wy = static_cast<int>((v >> 9) & 127);
        const uint32_t* top = v1 >= 0 ? s.bits + v1 * s.pitch : scratch.zeros.data();
        const uint32_t* bottom = v1 + 1 < sh ? s.bits + (v1 + 1) * s.pitch : scratch.zeros.data();
        uint32_t* out = band.pixels + static_cast<size_t>(y) * static_cast<size_t>(band.width);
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
                int e = A::runEnd(top, bottom, c + 1, sw, tl);
                if (e + 1 >= sw && tl == 0) e = sw + 1;
                const int64_t n64 = ((static_cast<int64_t>(e) << 16) - u + ux - 1) / ux;
                const int n = static_cast<int>(std::min<int64_t>(n64, xb - x));
                const uint32_t p = alpha == 255 ? tl : scaled(tl, alpha);
                if (p >> 24 == 255)
                    std::fill_n(out + x, n, p);
                else if (p != 0)
                    A::overRun(out + x, n, p);
                x += n;
                u += n * ux;
                continue;
            }
            // Not one colour here: four pixels at a time while their samples are inside.
            if (c >= 0 && x + 4 <= xb && cols[x + 3].index + 1 < sw) {
                typename A::Vec p = A::interpolateRow(top, bottom, cols + x, wy);
                if (alpha != 255) {
                    A::store(out + x, A::overVec(A::scale(p, alpha), A::load(out + x)));
                } else if (A::allOpaque(p)) {
                    A::store(out + x, p);
                } else if (!A::allZero(p)) {
                    A::store(out + x, A::overVec(p, A::load(out + x)));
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
}

// Upright additive pictures: dst += sample * mask per channel, saturated, with the sample taken
// at the nearest pixel exactly as pixman's transformed path takes it.
template <class A>
void tintedAdd(const BandTarget& band, const Step& s, LoopScratch& scratch) {
    const int y0 = std::max(s.y0, band.y0), y1 = std::min(s.y1, band.y1);
    const pixman_fixed_t sx = s.transform.matrix[0][0], ox = s.transform.matrix[0][2];
    const pixman_fixed_t sy = s.transform.matrix[1][1], oy = s.transform.matrix[1][2];
    // Columns of the box that fall inside the picture, and the picture column of each.
    int xa = s.x1, xb = s.x0;
    scratch.columns.resize(static_cast<size_t>(s.x1 - s.x0));
    for (int x = s.x0; x < s.x1; ++x) {
        int64_t u = nearestIndex(sx, ox, x);
        bool in = u >= 0 && u < s.sw;
        scratch.columns[static_cast<size_t>(x - s.x0)] = in ? static_cast<int>(u) : -1;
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
    const typename A::Mask mask = A::mask(m);
    const int* cols = scratch.columns.data() - s.x0;
    const size_t pitch = static_cast<size_t>(s.pitch);
    // The picture's columns are one run of the box's (the mapping is monotonic).
    for (int y = y0; y < y1; ++y) {
        int64_t v = nearestIndex(sy, oy, y);
        if (v < 0 || v >= s.sh) continue;
        const uint32_t* row = s.bits + static_cast<size_t>(v) * pitch;
        uint32_t* out = band.pixels + static_cast<size_t>(y) * static_cast<size_t>(band.width);
        int x = xa;
        for (; x + 4 <= xb; x += 4) {
            typename A::Vec p = A::set(row[cols[x]], row[cols[x + 1]], row[cols[x + 2]], row[cols[x + 3]]);
            if (!plain) p = A::mul(p, mask);
            A::store(out + x, A::addSat(A::load(out + x), p));
        }
        for (; x < xb; ++x) {
            uint32_t p = row[cols[x]];
            if (!plain) p = mulChannels(p, m);
            out[x] = addSaturated(out[x], p);
        }
    }
}

#if defined(__SSE2__)
using Simd = Sse2;
#elif defined(__ARM_NEON)
using Simd = Neon;
#else
using Simd = Scalar;
#endif

}  // namespace

void drawTurnedOver(const BandTarget& band, const Step& s, bool simd, LoopScratch&) {
    simd ? turnedOver<Simd>(band, s) : turnedOver<Scalar>(band, s);
}

void drawScaledOver(const BandTarget& band, const Step& s, bool simd, LoopScratch& scratch) {
    simd ? scaledOver<Simd>(band, s, scratch) : scaledOver<Scalar>(band, s, scratch);
}

void drawTintedAdd(const BandTarget& band, const Step& s, bool simd, LoopScratch& scratch) {
    simd ? tintedAdd<Simd>(band, s, scratch) : tintedAdd<Scalar>(band, s, scratch);
}

}  // namespace mt::sw
