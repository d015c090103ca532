// `meadowtale`: the game on a desktop, in a window or headless on a virtual clock (see
// host/runner.h for what a run does and host/options.h for the command line).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

#include "app/game_app.h"
#include "app/version.h"
#include "host/asset_check.h"
#include "host/display_check.h"
#include "host/headless_screen.h"
#include "host/options.h"
#include "host/runner.h"
#include "host/script.h"
#include "host/window_screen.h"

namespace {

// Exit status for a bad command line, an unreadable or malformed script, or a failed runner
// set-up. A window that does not open or a game that does not launch gives 1 instead.
constexpr int kUsageStatus = 2;

bool readAll(const std::string& path, std::string& text) {
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return !std::cin.bad();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    // Inserting an empty buffer sets the fail bit on `all`, not on `in`, so an empty file still
    // counts as read and gives an empty text.
    all << in.rdbuf();
    text = all.str();
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    std::optional<host::Options> options = host::parseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "meadowtale: %s\n%s", error.c_str(), host::usageText());
        return kUsageStatus;
    }
    if (options->help) {
        std::fputs(host::usageText(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("%s\n", meadowtaleVersionLine());
        return 0;
    }
    if (!options->checkAssetsDir.empty())
        return host::runAssetCheck(options->checkAssetsDir, options->json, options->allowSize, stdout);
    // A window where nothing can be seen is a usage error, found before anything starts.
    if (!options->headless) {
        const std::string noDisplay = host::noDisplayReason();
        if (!noDisplay.empty()) {
            std::fprintf(stderr, "meadowtale: %s\n", noDisplay.c_str());
            return kUsageStatus;
        }
    }

    std::optional<host::Script> script;
    if (!options->scriptPath.empty()) {
        std::string text;
        if (!readAll(options->scriptPath, text)) {
            std::fprintf(stderr, "meadowtale: cannot read the script %s\n", options->scriptPath.c_str());
            return kUsageStatus;
        }
        script = host::parseScript(text, error);
        if (!script) {
            std::fprintf(stderr, "meadowtale: %s: %s\n", options->scriptPath.c_str(), error.c_str());
            return kUsageStatus;
        }
    }

    // The application says which drawing context it wants before the window is made.
    auto app = std::make_unique<GameApp>();
    app->initGLContextAttrs();
    std::unique_ptr<host::Screen> screen;
    if (options->headless && options->gpu) {
        screen = host::HeadlessScreen::openGpu(options->screenWidth, options->screenHeight, error);
        if (!screen) {
            std::fprintf(stderr, "meadowtale: %s\n", error.c_str());
            return 1;
        }
    } else if (options->headless) {
        screen = std::make_unique<host::HeadlessScreen>(options->screenWidth, options->screenHeight);
    } else {
        screen = host::WindowScreen::open(options->screenWidth, options->screenHeight, error);
        if (!screen) {
            // A window where there is none to be had: the message says to run headless.
            std::fprintf(stderr, "meadowtale: %s\n", error.c_str());
            return kUsageStatus;
        }
    }

    int status = 0;
    {
        host::Runner runner(*options, *screen);
        if (!runner.setUp(error)) {
            std::fprintf(stderr, "meadowtale: %s\n", error.c_str());
            return kUsageStatus;
        }
        if (!runner.launch(std::move(app))) {
            std::fprintf(stderr, "meadowtale: the game did not launch\n");
            return 1;
        }
        status = runner.run(script ? &*script : nullptr);
        // The summary keeps out of a trace written to standard output.
        std::FILE* out = options->tracePath == "-" ? stderr : stdout;
        std::fprintf(out, "%s\n", runner.summaryText().c_str());
    }
    return status;
}
