// An X display for the tests that draw through GL in a real window: a virtual X server (Xvfb,
// Mesa's GL behind it) started for the test and stopped with it, so that CI needs no display of
// its own. Where Xvfb is not installed the display the test was given ($DISPLAY) is used; with
// neither, `name()` is empty and the test skips (there is no GL to try). Header-only, free of the
// engine and the game.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace mt::test {

class XDisplay {
  public:
    XDisplay() {
        int fds[2];
        if (access("/usr/bin/Xvfb", X_OK) == 0 && pipe(fds) == 0) {
            pid_ = fork();
            if (pid_ == 0) {
                close(fds[0]);
                const int null = open("/dev/null", O_WRONLY);
                if (null >= 0) {
                    dup2(null, 1);
                    dup2(null, 2);
                }
                const std::string fd = std::to_string(fds[1]);
                // -displayfd: the server picks a free display and writes its number when ready.
                execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2560x1600x24",
                      "-nolisten", "tcp", static_cast<char*>(nullptr));
                _exit(127);
            }
            close(fds[1]);
            std::string number;
            char c;
            while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
            close(fds[0]);
            if (!number.empty()) name_ = ":" + number;
        }
        if (name_.empty()) {
            stop();
            if (const char* given = std::getenv("DISPLAY")) name_ = given;
        }
    }
    ~XDisplay() { stop(); }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // ":N", or empty when there is no display at all.
    const std::string& name() const { return name_; }
    // CI sets MT_REQUIRE_GL=1: there a test that would skip for want of GL fails instead.
    static bool required() { return std::getenv("MT_REQUIRE_GL") != nullptr; }
    bool started() const { return pid_ > 0; }

  private:
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace mt::test
