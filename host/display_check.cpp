#include "host/display_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "engine/platform/sdl/front_end.h"

namespace host {

std::string noDisplayReason() {
    const char* kAdvice = "no display: run with --headless";
    // The display libraries SDL tries print their own complaints ("XDG_RUNTIME_DIR is invalid"):
    // the probe keeps them off the terminal, as the one line below says what matters.
    std::fflush(stderr);
    const int savedStderr = dup(STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    if (savedStderr >= 0 && devNull >= 0) dup2(devNull, STDERR_FILENO);
    const std::string driver = mt::SdlFrontEnd::probeVideoDriver();
    std::fflush(stderr);
    if (savedStderr >= 0) {
        dup2(savedStderr, STDERR_FILENO);
        close(savedStderr);
    }
    if (devNull >= 0) close(devNull);
    const bool real = !driver.empty() && driver != "offscreen" && driver != "dummy";
    return real ? "" : kAdvice;
}

}  // namespace host
