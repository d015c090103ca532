// The asset checker: holds an asset folder against the registry of every file the game loads
// (assets/manifest.txt, built in: assets/registry.h) and says what is wrong with it, one finding a
// line. `meadowtale --check-assets DIR [--json]` prints the whole report; at start-up the runner
// checks the pack in use the same way and prints one summary line when something is wrong.
//
// Findings:
//   missing     a file the game names is in none of the places the game looks (the folder itself,
//               then the folders of the game's search paths, `GameApp::kAssetSearchPaths`, in
//               their order); a file that differs only in case, in its extension or by one
//               edit is named as a near miss. The checker suggests, it never renames: some names
//               the game asks for are misspelt on purpose ("4th/look1/towal.png").
//   unreadable  the file is there but the game cannot use it: empty; a picture that is not a PNG
//               or whose header claims an impossible size; a sound with no header SDL_mixer knows
//               (and, for the full check, one SDL_mixer cannot open); a particle file that is not
//               a property list; a scene file that is not our JSON scene format.
//   size        a picture of another size than the manifest's: the layouts rely on those sizes
//               (docs/assets.md). A warning: the game runs, but taps may miss.
//   unused      a file in the folder that the game never loads. A note.
// The exit status of the command is 1 when something is missing or unreadable, else 0.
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
    Kind kind = Kind::Missing;
    std::string path;    // relative to the checked folder, '/'-separated
    std::string detail;  // what is wrong, for people ("" for a plain missing or unused file)
    std::string nearMiss;  // missing: the file in the folder that is probably meant ("" when none)
};

struct AssetReport {
    std::string dir;
    bool dirExists = true;
    int expected = 0;  // files in the registry
    int found = 0;     // of those, present (readable or not)
    int missing = 0, unreadable = 0, sizeWarnings = 0, unused = 0;
    std::vector<AssetFinding> findings;  // registry order, then the unused files in name order

    // Something the game cannot do without: a missing or unreadable file.
    bool failed() const { return !dirExists || missing > 0 || unreadable > 0; }
    // Worth a line at start-up: a failure or a picture of the wrong size.
    bool needsAttention() const { return failed() || sizeWarnings > 0; }
};

enum class AssetCheckDepth {
    Headers,  // start-up: headers only
    Full,     // the command: also opens every sound with SDL_mixer (on its dummy driver)
};

AssetReport checkAssets(const std::string& dir, AssetCheckDepth depth);

// One line per finding, then the summary line.
std::string reportText(const AssetReport& report);
// The same as one JSON object (for tools): {"dir", "ok", "expected", "found", "missing",
// "unreadable", "size_warnings", "unused", "findings": [{"kind", "path", "detail", "near_miss"}]}.
std::string reportJson(const AssetReport& report);
// "checked DIR: 258 files expected, 258 found; all in order" and the like.
std::string summaryLine(const AssetReport& report);
// Only what is wrong: "2 missing, 1 unreadable, 1 picture of another size, 3 unused files".
std::string problemList(const AssetReport& report);

// The --check-assets command: checks `dir` in full, prints to `out`, returns the exit status.
int runAssetCheck(const std::string& dir, bool json, std::FILE* out);

}  // namespace host
