// The asset checker: holds an asset folder against the registry of every file the game loads
// (assets/manifest.txt, built in: assets/registry.h) and says what is wrong with it, one finding a
// line. `meadowtale --check-assets DIR [--json]` prints the whole report; at start-up the runner
// checks the pack in use the same way and prints one summary line when something is wrong.
//
// Findings, each with its severity (error, warning, note) and, where there is one, its fix:
//   missing     (error) a file the game names is in none of the places the game looks (the folder
//               itself, then the folders of the game's search paths, `GameApp::kAssetSearchPaths`,
//               in their order); a file that differs only in case, in its
//               extension or by one edit is named as a near miss, with the rename that mends it.
//               Files that are all under a folder whose name differs only in case ("main/" where
//               the game asks for "Main/...") make one finding for the folder: "rename folder
//               main to Main". The checker suggests, it never renames: some names the game asks
//               for are misspelt on purpose ("4th/look1/towal.png").
//   unreadable  (error) the file is there but the game cannot use it: empty; a picture that is not
//               a PNG (a JPEG, GIF, BMP or WebP under a .png name: "convert to PNG") or whose
//               header claims a side of 0 or beyond the engine's limit (mt::kMaxAssetPictureSide,
//               the limit itself allowed); a sound with no header SDL_mixer knows (and, for the
//               full check, one SDL_mixer cannot open); a particle file that is not a property
//               list; a scene file that is not our JSON scene format.
//   size        a picture of another size than the manifest's (one side differing is enough): the
//               layouts rely on those sizes (docs/assets.md). A warning, as the game runs, but
//               taps may miss; an error when either side is more than twice what the layout
//               expects (such a picture covers what lies around it), unless sizes are allowed
//               (--allow-size). The fix: resize to the expected size.
//   unused      (note) a file in the folder that the game never loads.
// The exit status of the command is 1 when there is an error, else 0.
//
// Pictures are read only as far as their PNG header (IHDR); sounds as far as their first bytes,
// unless the full check opens them with SDL_mixer; particle and scene files (a few kB) are parsed
// whole. So the start-up check costs a directory walk and a few hundred small reads.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace host {

struct AssetFinding {
    enum class Kind { Missing, Unreadable, Size, Unused };
    enum class Severity { Error, Warning, Note };
    Kind kind = Kind::Missing;
    Severity severity = Severity::Error;
    std::string path;      // relative to the checked folder, '/'-separated (a folder ends in '/')
    std::string detail;    // what is wrong, for people ("" for a plain missing or unused file)
    std::string nearMiss;  // missing: the file (or folder) in the pack that is probably meant
    std::string fix;       // what mends it ("rename folder A to B", "convert to PNG", ...), or ""
    // size: the picture's size and the one its layout expects.
    int width = 0, height = 0;
    int expectedWidth = 0, expectedHeight = 0;
};

struct AssetReport {
    std::string dir;
    bool dirExists = true;
    int expected = 0;  // files in the registry
    int found = 0;     // of those, present (readable or not)
    int missing = 0, unreadable = 0, sizeWarnings = 0, sizeErrors = 0, unused = 0;
    std::vector<AssetFinding> findings;  // registry order, then the unused files in name order

    // An error: a missing or unreadable file, or a picture far off its size.
    bool failed() const { return !dirExists || missing > 0 || unreadable > 0 || sizeErrors > 0; }
    // Worth a line at start-up: a failure or a picture of the wrong size.
    bool needsAttention() const { return failed() || sizeWarnings > 0; }
};

enum class AssetCheckDepth {
    Headers,  // start-up: headers only
    Full,     // the command: also opens every sound with SDL_mixer (on its dummy driver)
};

// `allowSize`: a picture more than twice its expected size is a warning, not an error.
AssetReport checkAssets(const std::string& dir, AssetCheckDepth depth, bool allowSize = false);

// One line per finding, then the summary line.
std::string reportText(const AssetReport& report);
// The same as one JSON object (for tools): {"dir", "ok", "expected", "found", "missing",
// "unreadable", "size_warnings", "size_errors", "unused", "findings": [{"kind", "severity", "path",
// "detail", "near_miss", "fix"}, plus for a size finding "found": [w, h] and "expected": [w, h]]}.
std::string reportJson(const AssetReport& report);
// "checked DIR: 258 files expected, 258 found; all in order" and the like.
std::string summaryLine(const AssetReport& report);
// Only what is wrong: "2 missing, 1 unreadable, 1 picture more than twice its size, 1 picture of
// another size, 3 unused files".
std::string problemList(const AssetReport& report);

// The --check-assets command: checks `dir` in full, prints to `out`, returns the exit status.
int runAssetCheck(const std::string& dir, bool json, bool allowSize, std::FILE* out);

}  // namespace host
