#include "host/display_check.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace host {

std::string noDisplayReason() {
    const char* kAdvice = "no display: run with --headless";
    const bool wasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    // The display libraries SDL tries print their own complaints ("XDG_RUNTIME_DIR is invalid"):
    // the probe keeps them off the terminal, as the one line below says what matters.
    std::fflush(stderr);
    const int savedStderr = dup(STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    if (savedStderr >= 0 && devNull >= 0) dup2(devNull, STDERR_FILENO);
    const bool up = wasUp || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    std::fflush(stderr);
    if (savedStderr >= 0) {
        dup2(savedStderr, STDERR_FILENO);
        close(savedStderr);
    }
    if (devNull >= 0) close(devNull);
    if (!up) return kAdvice;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool real = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    // The window opens its own video afterwards: leave SDL as it was found.
    if (!wasUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real ? "" : kAdvice;
}

}  // namespace host
