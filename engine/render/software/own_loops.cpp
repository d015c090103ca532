#include "engine/render/software/own_loops.h"

#include <algorithm>

// AVX2 for turned pictures, chosen at run time: only the functions marked for it use it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MT_OWN_LOOPS_AVX2 1
#include <immintrin.h>
#else
#define MT_OWN_LOOPS_AVX2 0
#endif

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

// What the inner run of a turned picture needs: the sub-picture and the transform's steps along
// a row (16.16 fixed point).
struct TurnedRun {
    const uint32_t* bits;
    ptrdiff_t pitch;
    int sw, sh;
    int64_t ux, uy;
    uint32_t alpha;
};

// Whether the sample at (u, v) has all four of its source pixels inside the picture.
inline bool inside(const TurnedRun& r, int64_t u, int64_t v) {
    return u >= 0 && (u >> 16) + 1 < r.sw && v >= 0 && (v >> 16) + 1 < r.sh;
}

// floor(a / b) and ceil(a / b), b != 0, for numerators of either sign.
inline int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
inline int64_t ceilDiv(int64_t a, int64_t b) {
    return -floorDiv(-a, b);
}

// Narrows [k0, k1] to the steps k with lo <= f0 + k * d <= hi.
inline void keepWithin(int64_t f0, int64_t d, int64_t lo, int64_t hi, int64_t& k0, int64_t& k1) {
    if (d == 0) {
        if (f0 < lo || f0 > hi) k1 = k0 - 1;
    } else if (d > 0) {
        k0 = std::max(k0, ceilDiv(lo - f0, d));
        k1 = std::min(k1, floorDiv(hi - f0, d));
    } else {
        k0 = std::max(k0, ceilDiv(f0 - hi, -d));
        k1 = std::min(k1, floorDiv(f0 - lo, -d));
    }
}

// Four filtered pixels `p` (already times the opacity) composited over out[0..3].
template <class A>
inline void overFour(uint32_t* out, typename A::Vec p) {
    if (A::allOpaque(p))
        A::store(out, p);
    else if (!A::allZero(p))
        A::store(out, A::overVec(p, A::load(out)));
}

// `blocks` times four pixels of a row from out[x], every sample inside the picture; u and v are
// moved along.
template <class A>
void turnedRun(const TurnedRun& r, uint32_t* out, int x, int blocks, int64_t& u, int64_t& v) {
    for (; blocks > 0; --blocks, x += 4, u += 4 * r.ux, v += 4 * r.uy) {
        const uint32_t* at[4];
        int wx[4], wy[4];
        for (int k = 0; k < 4; ++k) {
            const int64_t uk = u + k * r.ux, vk = v + k * r.uy;
            at[k] = r.bits + (vk >> 16) * r.pitch + (uk >> 16);
            wx[k] = static_cast<int>((uk >> 9) & 127);
            wy[k] = static_cast<int>((vk >> 9) & 127);
        }
        typename A::Vec p = A::interpolateAt(at, r.pitch, wx, wy);
        if (r.alpha != 255) p = A::scale(p, r.alpha);
        overFour<A>(out + x, p);
    }
}

// Upright unscaled pictures drawn "over", as pixman's plain composite draws them: each pixel
// times the opacity, then composited (opaque groups stored, transparent ones skipped).
template <class A>
void blitOverRow(uint32_t* out, const uint32_t* src, int n, uint32_t alpha) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        typename A::Vec p = A::load(src + i);
        if (alpha != 255) p = A::scale(p, alpha);
        overFour<A>(out + i, p);
    }
    for (; i < n; ++i) {
        uint32_t p = src[i];
        if (alpha != 255) p = scaled(p, alpha);
        if (p != 0) out[i] = over(p, out[i]);
    }
}

#if MT_OWN_LOOPS_AVX2
// turnedRun with AVX2: the eight source pixels of four samples fetched by two gathers, the filter
// of two pixels in each instruction, and eight pixels composited at once; the same integer
// arithmetic as Sse2, so the same bytes. Pictures must be narrower and lower than 32768 pixels
// (the indices are 32-bit).
#define MT_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Weights of four pixels (32-bit lanes, each at most 128) spread to eight 16-bit lanes per pixel:
// `lanes` picks the pixel of each half.
MT_AVX2 __m256i spread(__m128i w, __m256i lanes) {
    return _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(_mm_or_si128(w, _mm_slli_epi32(w, 16))), lanes);
}

// Sse2::mulUn8, mulPixels and overVec on eight pixels.
MT_AVX2 __m256i mulUn8(__m256i x, __m256i m) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(x, m), _mm256_set1_epi16(0x80)),
                              _mm256_set1_epi16(0x0101));
}
MT_AVX2 __m256i mulPixels(__m256i p, __m256i lo, __m256i hi) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(mulUn8(_mm256_unpacklo_epi8(p, zero), lo),
                               mulUn8(_mm256_unpackhi_epi8(p, zero), hi));
}
MT_AVX2 __m256i inverseAlpha(__m256i v16) {
    v16 =
        _mm256_shufflelo_epi16(_mm256_shufflehi_epi16(v16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    return _mm256_xor_si256(v16, _mm256_set1_epi16(0x00ff));
}
MT_AVX2 __m256i overEight(__m256i s, __m256i d) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_adds_epu8(mulPixels(d, inverseAlpha(_mm256_unpacklo_epi8(s, zero)),
                                      inverseAlpha(_mm256_unpackhi_epi8(s, zero))),
                            s);
}

// The constants of filterFour (set by turnedRunAvx2: a constructor would not be AVX2 code).
struct Avx2Filter {
    __m256i zero, even, odd;
    __m128i stepU, stepV, pitch, k127, k128;
    const long long* base;
};

// The four filtered samples at u, u + ux, .. (v likewise), all inside.
MT_AVX2 __m128i filterFour(const Avx2Filter& f, int64_t u, int64_t v) {
    const __m128i us = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(u)), f.stepU);
    const __m128i vs = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(v)), f.stepV);
    const __m128i index =
        _mm_add_epi32(_mm_mullo_epi32(_mm_srai_epi32(vs, 16), f.pitch), _mm_srai_epi32(us, 16));
    const __m256i top = _mm256_i32gather_epi64(f.base, index, 4);
    const __m256i bottom = _mm256_i32gather_epi64(f.base, _mm_add_epi32(index, f.pitch), 4);
    const __m128i wx = _mm_and_si128(_mm_srli_epi32(us, 9), f.k127),
                  wy = _mm_and_si128(_mm_srli_epi32(vs, 9), f.k127);
    const __m128i wt = _mm_sub_epi32(f.k128, wy);
    const __m128i wh = _mm_or_si128(_mm_slli_epi32(wx, 16), _mm_sub_epi32(f.k128, wx));
    // Pixels 0 and 2 in the low bytes of each half, 1 and 3 in the high ones.
    const __m256i rowsEven =
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(top, f.zero), spread(wt, f.even)),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(bottom, f.zero), spread(wy, f.even)));
    const __m256i rowsOdd =
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(top, f.zero), spread(wt, f.odd)),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(bottom, f.zero), spread(wy, f.odd)));
    const __m256i sumEven =
        _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(rowsEven, _mm256_srli_si256(rowsEven, 8)),
                                            _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(wh), f.even)),
                          14);
    const __m256i sumOdd =
        _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(rowsOdd, _mm256_srli_si256(rowsOdd, 8)),
                                            _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(wh), f.odd)),
                          14);
    const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(sumEven, sumOdd), f.zero);
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
}

__attribute__((target("avx2"))) void turnedRunAvx2(const TurnedRun& r, uint32_t* out, int x, int blocks,
                                                   int64_t& u, int64_t& v) {
    Avx2Filter f;
    f.zero = _mm256_setzero_si256();
    f.even = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2);
    f.odd = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
    f.k127 = _mm_set1_epi32(127);
    f.k128 = _mm_set1_epi32(128);
    const int ux = static_cast<int>(r.ux), uy = static_cast<int>(r.uy);
    f.stepU = _mm_setr_epi32(0, ux, 2 * ux, 3 * ux);
    f.stepV = _mm_setr_epi32(0, uy, 2 * uy, 3 * uy);
    f.pitch = _mm_set1_epi32(static_cast<int>(r.pitch));
    f.base = reinterpret_cast<const long long*>(r.bits);
    const __m256i alpha = _mm256_set1_epi16(static_cast<short>(r.alpha));
    for (; blocks >= 2; blocks -= 2, x += 8, u += 8 * r.ux, v += 8 * r.uy) {
        __m256i p = _mm256_set_m128i(filterFour(f, u + 4 * r.ux, v + 4 * r.uy), filterFour(f, u, v));
        if (r.alpha != 255) p = mulPixels(p, alpha, alpha);
        auto* at = reinterpret_cast<__m256i*>(out + x);
        const unsigned opaque =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(p, _mm256_set1_epi8(-1))));
        if ((opaque & 0x88888888u) == 0x88888888u)
            _mm256_storeu_si256(at, p);
        else if (!_mm256_testz_si256(p, p))
            _mm256_storeu_si256(at, overEight(p, _mm256_loadu_si256(at)));
    }
    if (blocks > 0) {
        __m128i p = filterFour(f, u, v);
        if (r.alpha != 255) p = Sse2::scale(p, r.alpha);
        overFour<Sse2>(out + x, p);
        u += 4 * r.ux, v += 4 * r.uy;
    }
}
__attribute__((target("avx2"))) void blitOverRowAvx2(uint32_t* out, const uint32_t* src, int n,
                                                     uint32_t alpha) {
    const __m256i a = _mm256_set1_epi16(static_cast<short>(alpha));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (alpha != 255) p = mulPixels(p, a, a);
        auto* at = reinterpret_cast<__m256i*>(out + i);
        const unsigned opaque =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(p, _mm256_set1_epi8(-1))));
        if ((opaque & 0x88888888u) == 0x88888888u)
            _mm256_storeu_si256(at, p);
        else if (!_mm256_testz_si256(p, p))
            _mm256_storeu_si256(at, overEight(p, _mm256_loadu_si256(at)));
    }
    blitOverRow<Sse2>(out + i, src + i, n - i, alpha);
}
#undef MT_AVX2

struct Avx2Turned {
    using A = Sse2;
    static void run(const TurnedRun& r, uint32_t* out, int x, int blocks, int64_t& u, int64_t& v) {
        turnedRunAvx2(r, out, x, blocks, u, v);
    }
};
#endif

template <class Arith>
struct PlainTurned {
    using A = Arith;
    static void run(const TurnedRun& r, uint32_t* out, int x, int blocks, int64_t& u, int64_t& v) {
        turnedRun<Arith>(r, out, x, blocks, u, v);
    }
};

// Turned pictures drawn "over" with pixman's arithmetic for its bilinear filter: each pixel's
// centre goes through the transform, the four pixels around it are interpolated with 7-bit
// weights (pixels outside the picture are transparent), multiplied by the opacity and
// composited. Only the pixels of each row that the picture can reach are visited; inside the
// picture four pixels are filtered at a time (Run), at the edges one.
template <class Run>
void turnedOver(const BandTarget& band, const Step& s) {
    const int y0 = std::max(s.y0, band.y0), y1 = std::min(s.y1, band.y1);
    const pixman_fixed_t* mx = s.transform.matrix[0];
    const pixman_fixed_t* my = s.transform.matrix[1];
    const TurnedRun r{s.bits, s.pitch, s.sw, s.sh, mx[0], my[0], opacityOf(s)};
    const int64_t ux = r.ux, uy = r.uy;
    const uint32_t alpha = r.alpha;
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
        // The pixels xa + k, k in [k0, k1], whose samples have all four source pixels inside
        // the picture (u and v are linear in k): those are drawn four at a time, the others one.
        int64_t k0 = 0, k1 = xb - xa - 1;
        keepWithin(u, ux, 0, (static_cast<int64_t>(sw - 1) << 16) - 1, k0, k1);
        keepWithin(v, uy, 0, (static_cast<int64_t>(sh - 1) << 16) - 1, k0, k1);
        const int blocks = k1 >= k0 ? static_cast<int>((k1 - k0 + 1) / 4) : 0;
        const int runStart = blocks > 0 ? xa + static_cast<int>(k0) : xb;
        int x = xa;
        auto onePixel = [&] {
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
                                 : Run::A::bilinear1(tl, tr, bl, br, static_cast<int>((u >> 9) & 127),
                                                     static_cast<int>((v >> 9) & 127));
                if (alpha != 255) p = scaled(p, alpha);
                if (p != 0) out[x] = over(p, out[x]);
            }
            ++x, u += ux, v += uy;
        };
        while (x < runStart) onePixel();
        if (blocks > 0) {
            // Both ends of the run inside, so every sample between them (the bound above is
            // exact; this only keeps a slip of it from reading outside the picture).
            const int64_t last = 4 * static_cast<int64_t>(blocks) - 1;
            if (inside(r, u, v) && inside(r, u + last * ux, v + last * uy)) {
                Run::run(r, out, x, blocks, u, v);
                x += 4 * blocks;
            }
        }
        while (x < xb) onePixel();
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
            uint32_t p = A::bilinear1(tl, tr, bl, br, static_cast<int>((u >> 9) & 127), wy);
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

Arith arithFor(SoftwareOptions::Simd simd) {
    if (simd == SoftwareOptions::Simd::None) return Arith::Scalar;
#if MT_OWN_LOOPS_AVX2
    if (simd == SoftwareOptions::Simd::Best && __builtin_cpu_supports("avx2")) return Arith::Avx2;
#endif
    return Arith::Baseline;
}

void drawTurnedOver(const BandTarget& band, const Step& s, Arith arith, LoopScratch&) {
#if MT_OWN_LOOPS_AVX2
    // 32-bit indices into the picture.
    if (arith == Arith::Avx2 && s.pitch < 32768 && s.sh < 32768) return turnedOver<Avx2Turned>(band, s);
#endif
    arith == Arith::Scalar ? turnedOver<PlainTurned<Scalar>>(band, s)
                           : turnedOver<PlainTurned<Simd>>(band, s);
}

void drawScaledOver(const BandTarget& band, const Step& s, Arith arith, LoopScratch& scratch) {
    arith == Arith::Scalar ? scaledOver<Scalar>(band, s, scratch) : scaledOver<Simd>(band, s, scratch);
}

void drawTintedAdd(const BandTarget& band, const Step& s, Arith arith, LoopScratch& scratch) {
    arith == Arith::Scalar ? tintedAdd<Scalar>(band, s, scratch) : tintedAdd<Simd>(band, s, scratch);
}

void drawBlitOver(const BandTarget& band, const Step& s, Arith arith) {
    const int y0 = std::max(s.y0, band.y0), y1 = std::min(s.y1, band.y1);
    const uint32_t alpha = opacityOf(s);
    const int n = s.x1 - s.x0;
    for (int y = y0; y < y1; ++y) {
        uint32_t* out = band.pixels + static_cast<size_t>(y) * static_cast<size_t>(band.width) + s.x0;
        const uint32_t* src = s.bits + static_cast<ptrdiff_t>(y - s.dy) * s.pitch + (s.x0 - s.dx);
#if MT_OWN_LOOPS_AVX2
        if (arith == Arith::Avx2) {
            blitOverRowAvx2(out, src, n, alpha);
            continue;
        }
#endif
        arith == Arith::Scalar ? blitOverRow<Scalar>(out, src, n, alpha)
                               : blitOverRow<Simd>(out, src, n, alpha);
    }
}

}  // namespace mt::sw
