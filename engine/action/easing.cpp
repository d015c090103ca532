/*
 * Evaluates the progress curves as stateless formulas. The other two bounces are mirrored and
 * scaled from bounceOut, so a change there alters all three.
 */
#include "engine/action/easing.h"

#include <cmath>
#include <numbers>

namespace mt::easing {

float exponentialInOut(float t) {
    // The exponential only approaches its ends: at t = 0 the formula would give 0.5 * 2^-10, about
    // 0.0005.
    if (t == 0.f || t == 1.f) return t;
    double u = 2.0 * t;
    if (u < 1.0) return static_cast<float>(0.5 * std::exp2(10.0 * (u - 1.0)));
    return static_cast<float>(0.5 * (2.0 - std::exp2(-10.0 * (u - 1.0))));
}

float elasticInOut(float t, float period) {
    if (t == 0.f || t == 1.f) return t;
    double p = period;
    double u = 2.0 * t - 1.0;
    // The quarter-period shift makes the wave -1 at u = 0, so both halves meet at 0.5.
    double s = p / 4.0;
    double wave = std::sin((u - s) * 2.0 * std::numbers::pi / p);
    if (u < 0.0) return static_cast<float>(-0.5 * std::exp2(10.0 * u) * wave);
    return static_cast<float>(0.5 * std::exp2(-10.0 * u) * wave + 1.0);
}

float bounceOut(float t) {
    double x = t;
    // Each parabola reaches 1 where the next one begins; the second dips to 0.75 at its middle,
    // 1.5 / 2.75.
    if (x < 1.0 / 2.75) return static_cast<float>(7.5625 * x * x);
    if (x < 2.0 / 2.75) {
        x -= 1.5 / 2.75;
        return static_cast<float>(7.5625 * x * x + 0.75);
    }
    if (x < 2.5 / 2.75) {
        x -= 2.25 / 2.75;
        return static_cast<float>(7.5625 * x * x + 0.9375);
    }
    x -= 2.625 / 2.75;
    return static_cast<float>(7.5625 * x * x + 0.984375);
}

float bounceIn(float t) {
    return 1.f - bounceOut(1.f - t);
}

float bounceInOut(float t) {
    if (t < 0.5f) return 0.5f * bounceIn(2.f * t);
    return 0.5f * bounceOut(2.f * t - 1.f) + 0.5f;
}

float backOut(float t) {
    constexpr double k = 1.70158;
    double u = static_cast<double>(t) - 1.0;
    // At t = 0.5, u is -0.5 and the result about 1.088, already past the end value.
    return static_cast<float>(u * u * ((k + 1.0) * u + k) + 1.0);
}

}  // namespace mt::easing
