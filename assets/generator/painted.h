// Placeholder pictures that tell their scene's story (shape "painted" in the manifest): the
// pointing hands, the letter scene's house, the eating scene's face, the market stall, the hut
// and its paint, the mown grass, a decoration beside the dress-up picker. Each is drawn by a
// painter chosen by the file's path, in the entry's colour, on a transparent canvas of the entry's
// size; where a painting must line up with the scene (a door, a mouth, a nail mark), the painter
// works in the scene's design coordinates through the sprite's known position.
#pragma once

#include <cairo.h>

#include "manifest.h"

namespace mtgen {

// True when a painter exists for the path (the manifest parser rejects "painted" otherwise).
bool hasPainter(const std::string& path);
// Draws the picture; false when there is no painter for its path.
bool drawPainted(cairo_t* cr, const PictureEntry& entry);

}  // namespace mtgen
