// Writes pixels as a PNG file, at the fastest compression level (captures are written while
// the game runs). Any thread.
#pragma once

#include <string>

#include "engine/render/texture.h"

namespace mt {

// Opaque RGB (alpha dropped) when `opaque`, RGBA otherwise; `pixels` are written as they are
// (an opaque frame is the same premultiplied or not). With `durable` the file is on disk when
// this returns (a capture is renamed into place next); without, it is left to the system to
// write back. False on any I/O or encoder error; a partly written file is left for the caller
// to remove.
bool writePng(const std::string& path, const PixelBuffer& pixels, bool opaque, bool durable = true);

}  // namespace mt
