// Renders one placeholder picture: a flat-coloured shape with a 2-px darker border and a label,
// encoded as an RGBA PNG in memory (so the caller can skip files whose bytes would not change).
//
// Shapes, all on a transparent canvas of the entry's size (the sprite's content size, and so its
// hit box, is always the whole canvas):
//   rect   fills the canvas;
//   round  the ellipse inside the canvas (tires, buttons, particles);
//   inset  a rounded rectangle with a transparent margin of a tenth of the shorter side (2 to
//          12 px);
//   ground the lower two thirds only, so the sky and clouds behind a scene picture show;
//   frame  a 6-px ring with a transparent inside (a trough drawn over a progress bar);
//   quad   a sheet of 2 x 2 cells in four shades, labelled 1 to 4 from the top left in reading
//          order (sheets that sprites show one cell of through a texture rectangle).
#pragma once

#include <string>

#include "manifest.h"

namespace mtgen {

// Returns false when cairo fails (out of memory); `png` then holds nothing useful.
bool renderPicture(const PictureEntry& entry, std::string& png);

}  // namespace mtgen
