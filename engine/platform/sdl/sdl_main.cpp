// The library's entry as SDL starts a program: SDL's Android activity calls SDL_main on its
// native thread once the library is loaded (the application object was made at load); a desktop
// caller may pass where the files are and the window's size:
//   --assets DIR    asset root        --writable DIR    the app's writable folder
//   --screen WxH    window size in pixels (default 960x640)
// On Android none is given: the assets are the app's own and the writable folder its internal
// storage.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/director/application.h"
#include "engine/platform/sdl/front_end.h"

int SDL_main(int argc, char* argv[]) {
    SDL_SetMainReady();
    mt::ApplicationConfig config;
    for (int i = 1; i < argc; i += 2) {  // each option with its value
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--assets" && value) {
            config.assetRoot = value;
        } else if (arg == "--writable" && value) {
            config.writablePath = value;
        } else if (arg == "--screen" && value &&
                   std::sscanf(value, "%dx%d", &config.window.width, &config.window.height) == 2 &&
                   config.window.width > 0 && config.window.height > 0) {
        } else {
            mt::log("SDL_main: unknown argument %s", arg.c_str());
            return 2;
        }
    }
    mt::Application* app = mt::Application::getInstance();
    if (!app) {
        mt::log("SDL_main: this library holds no application object");
        return 1;
    }
    return mt::runApplication(*app, config);
}
