// The runner's command line (the contract the acceptance scripts use; keep every flag as it is).
#pragma once

#include <optional>
#include <string>

#include "engine/core/math.h"

namespace host {

// --monkey SEED[:EVENTS]: random input (host/monkey.h).
struct MonkeySpec {
    unsigned long seed = 0;
    long events = 2000;
};

struct Options {
    bool headless = false;
    std::string scriptPath;         // "" = none, "-" = standard input
    std::optional<double> seconds;  // stop after this much game time
    std::string tracePath;          // "" = no trace, "-" = standard output
    std::string outDir = "out";
    std::string assetsDir;    // "" = the pack built with the project
    std::string writableDir;  // "" = headless: a fresh temp folder; window: per-user folder
    // The window's pixels; by default one a design point.
    int screenWidth = static_cast<int>(mt::kDesignSize.width);
    int screenHeight = static_cast<int>(mt::kDesignSize.height);
    std::string promo = "embedded";                   // "off", "embedded" or a scheme://host[:port] address
    int bannerPx = 100;                               // 0 = the banner size is never reported
    std::optional<double> interstitialSeconds = 2.0;  // nullopt = never closes
    long seed = 1;
    // --autoplay [SEED] (host/autoplay.h); --prefix-events K: random inputs first.
    bool autoplay = false;
    long autoplaySeed = 1;
    int prefixEvents = 0;
    std::optional<MonkeySpec> monkey;
    bool help = false;
    bool version = false;         // --version: print the game's version and exit
    std::string checkAssetsDir;   // --check-assets: check this folder and exit
    bool json = false;            // --json: the check's report as JSON
    bool allowSize = false;       // --allow-size: a picture far off its size is only a warning
    std::string scene;            // --scene CLASS: start at that screen after the start-up
    bool verbose = false;         // a window also prints the engine's log on the terminal
    bool gpu = false;             // --gpu: a headless run draws its pictures on the GPU
    bool drawEveryFrame = false;  // --draw-every-frame: headless, draw every frame as a window does
};

// Parses argv. On a usage error returns nullopt and sets `error` to a message for the user.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
const char* usageText();

}  // namespace host
