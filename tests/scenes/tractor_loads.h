// The layout the tractor and the market scenes share: where basket n rides on the tractor (entry
// n - 1, in the tractor's own coordinates).
#pragma once

#include <array>

#include "engine/core/math.h"

inline const std::array<mt::Vec2, 7> kTractorLoadLayout = {
    mt::Vec2(46.f, 229.f), {117.f, 221.f}, {168.f, 227.f}, {248.f, 227.f},
    {302.f, 225.f},        {346.f, 235.f}, {404.f, 221.f}};
