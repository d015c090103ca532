// The asset manifest: one line per generated file, read once by the generator.
//
//   png  <path> <w> <h> <colour>[/<shape>] [label]
//   tone <path> <seconds> <hz> [loop]
//   particles <path>        a particle file kept in assets/pack/ (copied, not generated)
//   scene <path>            a scene file in our JSON format kept in assets/pack/
//
// The manifest is also the registry of every file the game loads: the asset checker
// (host/asset_check.h) holds a pack against it, so a file the code names is listed here.
//
// A path with blanks is written in double quotes. Colours are "#rrggbb". Shapes: rect (default),
// round, inset, ground, frame, quad (see picture.h), painted (drawn by the file's painter,
// painted.h).
// The label is the rest of the line; "-" draws none; without one the file's short name is drawn.
// '#' starts a comment at the start of a line, or after a blank when no hex digit follows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mtgen {

enum class Shape { Rect, Round, Inset, Ground, Frame, Quad, Painted };

struct PictureEntry {
    std::string path;
    int width = 0;
    int height = 0;
    std::uint32_t rgb = 0;  // 0xrrggbb
    Shape shape = Shape::Rect;
    std::string label;  // empty: no label
};

struct ToneEntry {
    std::string path;
    double seconds = 0;
    double hz = 0;
    bool loop = false;  // whole cycles, no fades, so the file repeats without a click
};

// A text file the game reads as it is (the generator leaves it to the copy of assets/pack/).
struct FileEntry {
    enum class Kind { Particles, Scene };
    std::string path;
    Kind kind = Kind::Particles;
};

struct Manifest {
    std::vector<PictureEntry> pictures;
    std::vector<ToneEntry> tones;
    std::vector<FileEntry> files;
};

// Parses the manifest text. On the first bad line returns false and sets `error` to
// "line N: what is wrong"; a path given twice is an error too.
bool parseManifest(const std::string& text, Manifest& out, std::string& error);

// The label drawn when a line gives none: the file name without extension, prefixed by its
// folder when it is a bare number (frames "water/1" rather than "1").
std::string defaultLabel(const std::string& path);

}  // namespace mtgen
