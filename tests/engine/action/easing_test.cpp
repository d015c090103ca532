/*
 * Compares the easing curves with tables of known values at seven fixed times, running each table
 * row through a plain function pointer. The elastic curve's period gets a test of its own, because
 * the rows can pass only the time.
 */
#include "engine/action/easing.h"

#include <gtest/gtest.h>

namespace mt {
namespace {

struct Curve {
    const char* name;
    float (*fn)(float);
    // Entry i belongs to kPoints[i], so both arrays must change together.
    float expected[7];  // at kPoints
};

constexpr float kPoints[7] = {0.f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.f};

// Fits elasticInOut, which also accepts a period, to the one-argument pointer in Curve.
float elasticDefault(float t) {
    return easing::elasticInOut(t);
}

// Values worked out by hand from the standard equations.
const Curve kCurves[] = {
    {"exponentialInOut",
     easing::exponentialInOut,
     {0.f, 0.001953125f, 0.015625f, 0.5f, 0.984375f, 0.998046875f, 1.f}},
    {"elasticInOut",
     elasticDefault,
     {0.f, -0.0009765625f, -0.0078125f, 0.5f, 1.0078125f, 1.0009765625f, 1.f}},
    {"bounceOut", easing::bounceOut, {0.f, 0.075625f, 0.47265625f, 0.765625f, 0.97265625f, 0.988125f, 1.f}},
    {"bounceIn", easing::bounceIn, {0.f, 0.011875f, 0.02734375f, 0.234375f, 0.52734375f, 0.924375f, 1.f}},
    {"bounceInOut", easing::bounceInOut, {0.f, 0.03f, 0.1171875f, 0.5f, 0.8828125f, 0.97f, 1.f}},
    {"backOut", easing::backOut, {0.f, 0.40882798f, 0.817409688f, 1.0876975f, 1.06413656f, 1.01431422f, 1.f}},
};

// The bounce rows hang together: bounceIn(0.1) = 1 - bounceOut(0.9) = 1 - 0.988125 = 0.011875, and
// bounceInOut(0.25) = bounceIn(0.5) / 2 = 0.1171875.
TEST(Easing, KnownPoints) {
    for (const Curve& curve : kCurves) {
        for (int i = 0; i < 7; ++i) {
            EXPECT_NEAR(curve.fn(kPoints[i]), curve.expected[i], 2e-6f)
                << curve.name << " at t = " << kPoints[i];
        }
    }
}

TEST(Easing, ElasticPeriodShapesTheWave) {
    // With period 0.6 the quarter-period shift is 0.15: at t = 0.75 (u = 0.5) the wave is
    // sin((0.5 - 0.15) * 2pi / 0.6) = sin(7pi/6) = -0.5, so 0.5 * 2^-5 * -0.5 + 1.
    EXPECT_NEAR(easing::elasticInOut(0.75f, 0.6f), 1.f - 0.0078125f, 1e-6f);
    // Both ends stay fixed whatever the period.
    EXPECT_FLOAT_EQ(easing::elasticInOut(0.f, 0.6f), 0.f);
    EXPECT_FLOAT_EQ(easing::elasticInOut(1.f, 0.6f), 1.f);
}

}  // namespace
}  // namespace mt
