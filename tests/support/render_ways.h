// The ways the software renderer can draw a frame, for the tests that hold every way to the same
// bytes: pixman alone on one thread (the reference), our loops where they pay and wherever they
// can, with and without vector arithmetic, on 1 to 8 threads with light frames shared too.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace mt::test {

struct RenderWay {
    std::string name;
    SoftwareOptions options;
};

// pixman draws everything, on the calling thread.
SoftwareOptions pixmanAlone();
// Every other way, each path on each of `threads` thread counts.
std::vector<RenderWay> everyRenderWay(std::initializer_list<int> threads = {1, 2, 3, 8});

// One frame of `list`, `w` x `h`, drawn by a new renderer.
PixelBuffer drawFrame(const DrawList& list, int w, int h, const SoftwareOptions& options);

// Byte equality of two frames; on a difference, the first differing pixel (x, y from the top,
// both values as R, G, B, A) and how many pixels differ.
::testing::AssertionResult sameFrame(const PixelBuffer& expected, const PixelBuffer& actual);

}  // namespace mt::test
