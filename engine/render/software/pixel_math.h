// The pixel arithmetic of the software renderer's own loops: pixman's rounding for its bilinear
// filter and its combiners, written once in plain C and once for each instruction set, side by
// side, so that every loop gives the same bytes whichever arithmetic it runs on.
//
// Pixels are 32-bit premultiplied colour, four 8-bit channels; every operation treats the four
// channels alike except that "alpha" is the top byte. Each arithmetic is a struct of static
// functions with the same names: `Scalar` (one pixel at a time, also the tail of every vector
// loop) and, where the processor has it, `Sse2` (x86-64) or `Neon` (aarch64). `Vec` holds four
// pixels, lane i being the pixel at the lowest address + i.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace mt::sw {

// ---- One pixel (plain C) -------------------------------------------------------------------

// Each channel of `p` times the matching multiplier (0..255) / 255, rounded as pixman's
// combiners round; m[i] is the multiplier of the byte i (lowest first).
inline uint32_t mulChannels(uint32_t p, const uint32_t* m) {
    uint32_t rb = (p & 255) * m[0] | ((p >> 16 & 255) * m[2]) << 16;
    uint32_t ag = (p >> 8 & 255) * m[1] | ((p >> 24) * m[3]) << 16;
    rb += 0x00800080u;
    ag += 0x00800080u;
    rb = ((rb + (rb >> 8 & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    ag = ((ag + (ag >> 8 & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    return rb | ag << 8;
}

// Channel-wise d + s, each channel saturated at 255.
inline uint32_t addSaturated(uint32_t d, uint32_t s) {
    uint32_t rb = (d & 0x00ff00ffu) + (s & 0x00ff00ffu), ag = (d >> 8 & 0x00ff00ffu) + (s >> 8 & 0x00ff00ffu);
    rb = (rb | (0x01000100u - (rb >> 8 & 0x00ff00ffu))) & 0x00ff00ffu;
    ag = (ag | (0x01000100u - (ag >> 8 & 0x00ff00ffu))) & 0x00ff00ffu;
    return rb | ag << 8;
}

// Every channel of `p` times `a` / 255 (a in 0..255), rounded as mulChannels rounds.
inline uint32_t scaled(uint32_t p, uint32_t a) {
    uint32_t rb = (p & 0x00ff00ffu) * a + 0x00800080u, ag = (p >> 8 & 0x00ff00ffu) * a + 0x00800080u;
    rb = ((rb + (rb >> 8 & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    ag = ((ag + (ag >> 8 & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    return rb | ag << 8;
}

// Premultiplied "source over" of one pixel, saturated as pixman's combiner saturates.
inline uint32_t over(uint32_t s, uint32_t d) {
    const uint32_t ia = 255 - (s >> 24);
    return ia == 0 ? s : addSaturated(scaled(d, ia), s);
}

// pixman's bilinear interpolation of four premultiplied pixels with 7-bit weights (wx, wy in
// 0..127, the weight of the right and of the lower pixels): rows first, then columns, each
// channel exact in integers, the sum shifted down by 14 bits.
inline uint32_t bilinear(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, int wx, int wy) {
    const uint32_t wt = static_cast<uint32_t>(128 - wy), wb = static_cast<uint32_t>(wy);
    const uint32_t wl = static_cast<uint32_t>(128 - wx), wr = static_cast<uint32_t>(wx);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t l = (tl >> shift & 255) * wt + (bl >> shift & 255) * wb;
        const uint32_t r = (tr >> shift & 255) * wt + (br >> shift & 255) * wb;
        out |= ((l * wl + r * wr) >> 14) << shift;
    }
    return out;
}

// Where one window pixel samples an upright scaled picture along x: the left of its two source
// pixels, and their 7-bit weights (right << 16 | left).
struct Column {
    int index;
    int weights;
};

// ---- Plain C, four pixels at a time --------------------------------------------------------

struct Scalar {
    static constexpr const char* kName = "plain C";
    struct Vec {
        uint32_t p[4];
    };
    static Vec load(const uint32_t* at) {
        Vec v;
        std::memcpy(v.p, at, sizeof v.p);
        return v;
    }
    static void store(uint32_t* at, const Vec& v) { std::memcpy(at, v.p, sizeof v.p); }
    static uint32_t bilinear1(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, int wx, int wy) {
        return bilinear(tl, tr, bl, br, wx, wy);
    }
    static Vec set(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return {{a, b, c, d}}; }
    static bool allOpaque(const Vec& v) { return (v.p[0] & v.p[1] & v.p[2] & v.p[3]) >> 24 == 255; }
    static bool allZero(const Vec& v) { return (v.p[0] | v.p[1] | v.p[2] | v.p[3]) == 0; }
    // Channels times `m` (multipliers of bytes 0..3) / 255; `m` from mask().
    using Mask = const uint32_t*;
    static Mask mask(const uint32_t* m) { return m; }
    static Vec mul(const Vec& v, Mask m) {
        return {
            {mulChannels(v.p[0], m), mulChannels(v.p[1], m), mulChannels(v.p[2], m), mulChannels(v.p[3], m)}};
    }
    static Vec scale(const Vec& v, uint32_t a) {
        return {{scaled(v.p[0], a), scaled(v.p[1], a), scaled(v.p[2], a), scaled(v.p[3], a)}};
    }
    static Vec addSat(const Vec& d, const Vec& s) {
        return {{addSaturated(d.p[0], s.p[0]), addSaturated(d.p[1], s.p[1]), addSaturated(d.p[2], s.p[2]),
                 addSaturated(d.p[3], s.p[3])}};
    }
    static Vec overVec(const Vec& s, const Vec& d) {
        return {{over(s.p[0], d.p[0]), over(s.p[1], d.p[1]), over(s.p[2], d.p[2]), over(s.p[3], d.p[3])}};
    }
    // `n` pixels under one translucent colour `p`.
    static void overRun(uint32_t* out, int n, uint32_t p) {
        for (int i = 0; i < n; ++i) out[i] = over(p, out[i]);
    }
    // Four samples of an upright scaled picture between rows `top` and `bottom` (wy: the lower
    // row's weight) at columns `col`; all eight source pixels inside the rows.
    static Vec interpolateRow(const uint32_t* top, const uint32_t* bottom, const Column* col, int wy) {
        Vec v;
        for (int i = 0; i < 4; ++i) {
            const int c = col[i].index, wx = col[i].weights >> 16;
            v.p[i] = bilinear(top[c], top[c + 1], bottom[c], bottom[c + 1], wx, wy);
        }
        return v;
    }
    // Four samples of a turned picture: pixel i's top-left source pixel at `at[i]` (rows `pitch`
    // apart) with weights wx[i], wy[i].
    static Vec interpolateAt(const uint32_t* const* at, ptrdiff_t pitch, const int* wx, const int* wy) {
        Vec v;
        for (int i = 0; i < 4; ++i) {
            const uint32_t* p = at[i];
            v.p[i] = bilinear(p[0], p[1], p[pitch], p[pitch + 1], wx[i], wy[i]);
        }
        return v;
    }
    // The last column e' >= e (below `width`) such that columns e + 1 .. e' hold `value` in both
    // rows.
    static int runEnd(const uint32_t* top, const uint32_t* bottom, int e, int width, uint32_t value) {
        while (e + 1 < width && top[e + 1] == value && bottom[e + 1] == value) ++e;
        return e;
    }
};

// ---- SSE2 ----------------------------------------------------------------------------------

#if defined(__SSE2__)
struct Sse2 {
    static constexpr const char* kName = "SSE2";
    using Vec = __m128i;
    static Vec load(const uint32_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
    static void store(uint32_t* at, Vec v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }
    static Vec set(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        return _mm_set_epi32(static_cast<int>(d), static_cast<int>(c), static_cast<int>(b),
                             static_cast<int>(a));
    }
    static bool allOpaque(Vec v) {
        return (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(-1))) & 0x8888) == 0x8888;
    }
    static bool allZero(Vec v) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xffff;
    }

    // x * m / 255 in each 16-bit lane (both at most 255), rounded as pixman's SSE2 combiners round
    // (the same value as mulChannels).
    static __m128i mulUn8(__m128i x, __m128i m) {
        return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(x, m), _mm_set1_epi16(0x80)),
                               _mm_set1_epi16(0x0101));
    }
    // Four pixels' channels times 16-bit multipliers: `lo` for pixels 0 and 1, `hi` for 2 and 3.
    static __m128i mulPixels(__m128i p, __m128i lo, __m128i hi) {
        const __m128i zero = _mm_setzero_si128();
        return _mm_packus_epi16(mulUn8(_mm_unpacklo_epi8(p, zero), lo),
                                mulUn8(_mm_unpackhi_epi8(p, zero), hi));
    }
    using Mask = __m128i;
    static Mask mask(const uint32_t* m) {
        return _mm_set_epi16(static_cast<short>(m[3]), static_cast<short>(m[2]), static_cast<short>(m[1]),
                             static_cast<short>(m[0]), static_cast<short>(m[3]), static_cast<short>(m[2]),
                             static_cast<short>(m[1]), static_cast<short>(m[0]));
    }
    static Vec mul(Vec v, Mask m) { return mulPixels(v, m, m); }
    static Vec scale(Vec v, uint32_t a) {
        const __m128i m = _mm_set1_epi16(static_cast<short>(a));
        return mulPixels(v, m, m);
    }
    static Vec addSat(Vec d, Vec s) { return _mm_adds_epu8(d, s); }
    static __m128i inverseAlpha(__m128i v16) {
        v16 = _mm_shufflelo_epi16(_mm_shufflehi_epi16(v16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        return _mm_xor_si128(v16, _mm_set1_epi16(0x00ff));
    }
    static Vec overVec(Vec s, Vec d) {
        const __m128i zero = _mm_setzero_si128();
        return _mm_adds_epu8(
            mulPixels(d, inverseAlpha(_mm_unpacklo_epi8(s, zero)), inverseAlpha(_mm_unpackhi_epi8(s, zero))),
            s);
    }
    static void overRun(uint32_t* out, int n, uint32_t p) {
        int i = 0;
        const __m128i src = _mm_set1_epi32(static_cast<int>(p));
        const __m128i ia = _mm_set1_epi16(static_cast<short>(255 - (p >> 24)));
        for (; i + 4 <= n; i += 4) store(out + i, _mm_adds_epu8(mulPixels(load(out + i), ia, ia), src));
        for (; i < n; ++i) out[i] = over(p, out[i]);
    }
    // Rows weighted, then the pair (left, right) of each pixel weighted by `w` (right << 16 | left
    // in each 32-bit lane): the filtered channels of one pixel as four 32-bit lanes.
    static __m128i filterPair(__m128i t, __m128i b, __m128i wt, __m128i wb, __m128i w) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i rows = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), wt),
                                           _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb));
        const __m128i pairs = _mm_unpacklo_epi16(rows, _mm_srli_si128(rows, 8));
        return _mm_srli_epi32(_mm_madd_epi16(pairs, w), 14);
    }
    static Vec pack(const __m128i* sums) {
        return _mm_packus_epi16(_mm_packs_epi32(sums[0], sums[1]), _mm_packs_epi32(sums[2], sums[3]));
    }
    // bilinear() of one pixel.
    static uint32_t bilinear1(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, int wx, int wy) {
        const __m128i sum =
            filterPair(set(tl, tr, 0, 0), set(bl, br, 0, 0), _mm_set1_epi16(static_cast<short>(128 - wy)),
                       _mm_set1_epi16(static_cast<short>(wy)), _mm_set1_epi32(wx << 16 | (128 - wx)));
        const __m128i zero = _mm_setzero_si128();
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(sum, zero), zero)));
    }
    static Vec interpolateRow(const uint32_t* top, const uint32_t* bottom, const Column* col, int wy) {
        const __m128i wt = _mm_set1_epi16(static_cast<short>(128 - wy)),
                      wb = _mm_set1_epi16(static_cast<short>(wy));
        __m128i sums[4];
        for (int i = 0; i < 4; ++i) {
            const ptrdiff_t c = col[i].index;
            sums[i] = filterPair(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + c)),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + c)), wt, wb,
                                 _mm_set1_epi32(col[i].weights));
        }
        return pack(sums);
    }
    static Vec interpolateAt(const uint32_t* const* at, ptrdiff_t pitch, const int* wx, const int* wy) {
        __m128i sums[4];
        for (int i = 0; i < 4; ++i) {
            const __m128i wt = _mm_set1_epi16(static_cast<short>(128 - wy[i])),
                          wb = _mm_set1_epi16(static_cast<short>(wy[i]));
            const __m128i w = _mm_set1_epi32(wx[i] << 16 | (128 - wx[i]));
            sums[i] = filterPair(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at[i])),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at[i] + pitch)), wt, wb, w);
        }
        return pack(sums);
    }
    static int runEnd(const uint32_t* top, const uint32_t* bottom, int e, int width, uint32_t value) {
        const __m128i v = _mm_set1_epi32(static_cast<int>(value));
        while (e + 4 < width) {
            const int same = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi32(load(top + e + 1), v),
                                                             _mm_cmpeq_epi32(load(bottom + e + 1), v)));
            if (same != 0xffff) return e + __builtin_ctz(static_cast<unsigned>(~same)) / 4;
            e += 4;
        }
        return Scalar::runEnd(top, bottom, e, width, value);
    }
};
#endif

// ---- NEON ----------------------------------------------------------------------------------

#if defined(__ARM_NEON)
struct Neon {
    static constexpr const char* kName = "NEON";
    using Vec = uint8x16_t;
    static Vec load(const uint32_t* at) { return vreinterpretq_u8_u32(vld1q_u32(at)); }
    static void store(uint32_t* at, Vec v) { vst1q_u32(at, vreinterpretq_u32_u8(v)); }
    static Vec set(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        const uint32_t p[4] = {a, b, c, d};
        return load(p);
    }
    static bool allOpaque(Vec v) {
        const uint32x4_t a = vshrq_n_u32(vreinterpretq_u32_u8(v), 24);
        return vminvq_u32(a) == 255;
    }
    static bool allZero(Vec v) { return vmaxvq_u32(vreinterpretq_u32_u8(v)) == 0; }
    // x * m / 255 per byte, rounded as mulChannels: t = x * m; (t + ((t + 128) >> 8) + 128) >> 8.
    static uint8x8_t mulHalf(uint8x8_t x, uint8x8_t m) {
        const uint16x8_t t = vmull_u8(x, m);
        return vraddhn_u16(t, vrshrq_n_u16(t, 8));
    }
    static Vec mulBytes(Vec v, Vec m) {
        return vcombine_u8(mulHalf(vget_low_u8(v), vget_low_u8(m)),
                           mulHalf(vget_high_u8(v), vget_high_u8(m)));
    }
    using Mask = Vec;
    static Mask mask(const uint32_t* m) {
        const uint32_t p = m[0] | m[1] << 8 | m[2] << 16 | m[3] << 24;
        return vreinterpretq_u8_u32(vdupq_n_u32(p));
    }
    static Vec mul(Vec v, Mask m) { return mulBytes(v, m); }
    static Vec scale(Vec v, uint32_t a) { return mulBytes(v, vdupq_n_u8(static_cast<uint8_t>(a))); }
    static Vec addSat(Vec d, Vec s) { return vqaddq_u8(d, s); }
    static Vec inverseAlpha(Vec s) {
        // Each pixel's alpha byte copied to its four bytes, then 255 - alpha.
        static const uint8_t kAlpha[16] = {3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15};
        return vmvnq_u8(vqtbl1q_u8(s, vld1q_u8(kAlpha)));
    }
    static Vec overVec(Vec s, Vec d) { return vqaddq_u8(mulBytes(d, inverseAlpha(s)), s); }
    static void overRun(uint32_t* out, int n, uint32_t p) {
        int i = 0;
        const Vec src = vreinterpretq_u8_u32(vdupq_n_u32(p));
        const Vec ia = vdupq_n_u8(static_cast<uint8_t>(255 - (p >> 24)));
        for (; i + 4 <= n; i += 4) store(out + i, vqaddq_u8(mulBytes(load(out + i), ia), src));
        for (; i < n; ++i) out[i] = over(p, out[i]);
    }
    // One pixel's filtered channels (16-bit lanes 0..3) from its left/right pair in `t` and `b`.
    static uint16x4_t filterPair(uint8x8_t t, uint8x8_t b, uint8x8_t wt, uint8x8_t wb, uint16x4_t wl,
                                 uint16x4_t wr) {
        const uint16x8_t rows = vmlal_u8(vmull_u8(t, wt), b, wb);
        const uint32x4_t sum = vmlal_u16(vmull_u16(vget_low_u16(rows), wl), vget_high_u16(rows), wr);
        return vshrn_n_u32(sum, 14);
    }
    static Vec pack(uint16x4_t a, uint16x4_t b, uint16x4_t c, uint16x4_t d) {
        return vcombine_u8(vmovn_u16(vcombine_u16(a, b)), vmovn_u16(vcombine_u16(c, d)));
    }
    static uint8x8_t pair(const uint32_t* p) { return vreinterpret_u8_u32(vld1_u32(p)); }
    static uint32_t bilinear1(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, int wx, int wy) {
        const uint32_t t[2] = {tl, tr}, b[2] = {bl, br};
        const uint16x4_t s = filterPair(
            pair(t), pair(b), vdup_n_u8(static_cast<uint8_t>(128 - wy)), vdup_n_u8(static_cast<uint8_t>(wy)),
            vdup_n_u16(static_cast<uint16_t>(128 - wx)), vdup_n_u16(static_cast<uint16_t>(wx)));
        return vget_lane_u32(vreinterpret_u32_u8(vmovn_u16(vcombine_u16(s, s))), 0);
    }
    static Vec interpolateRow(const uint32_t* top, const uint32_t* bottom, const Column* col, int wy) {
        const uint8x8_t wt = vdup_n_u8(static_cast<uint8_t>(128 - wy)),
                        wb = vdup_n_u8(static_cast<uint8_t>(wy));
        uint16x4_t s[4];
        for (int i = 0; i < 4; ++i) {
            const int c = col[i].index, wx = col[i].weights >> 16;
            s[i] = filterPair(pair(top + c), pair(bottom + c), wt, wb,
                              vdup_n_u16(static_cast<uint16_t>(128 - wx)),
                              vdup_n_u16(static_cast<uint16_t>(wx)));
        }
        return pack(s[0], s[1], s[2], s[3]);
    }
    static Vec interpolateAt(const uint32_t* const* at, ptrdiff_t pitch, const int* wx, const int* wy) {
        uint16x4_t s[4];
        for (int i = 0; i < 4; ++i)
            s[i] = filterPair(pair(at[i]), pair(at[i] + pitch), vdup_n_u8(static_cast<uint8_t>(128 - wy[i])),
                              vdup_n_u8(static_cast<uint8_t>(wy[i])),
                              vdup_n_u16(static_cast<uint16_t>(128 - wx[i])),
                              vdup_n_u16(static_cast<uint16_t>(wx[i])));
        return pack(s[0], s[1], s[2], s[3]);
    }
    static int runEnd(const uint32_t* top, const uint32_t* bottom, int e, int width, uint32_t value) {
        const uint32x4_t v = vdupq_n_u32(value);
        while (e + 4 < width) {
            const uint32x4_t same =
                vandq_u32(vceqq_u32(vld1q_u32(top + e + 1), v), vceqq_u32(vld1q_u32(bottom + e + 1), v));
            if (vminvq_u32(same) != 0xffffffffu) {
                uint32_t lanes[4];
                vst1q_u32(lanes, same);
                int i = 0;
                while (lanes[i] != 0) ++i;
                return e + i;
            }
            e += 4;
        }
        return Scalar::runEnd(top, bottom, e, width, value);
    }
};
#endif

}  // namespace mt::sw
