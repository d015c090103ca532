// What the tests that start a Java VM as a child process share: quoting for its shell command
// line, and the environment a sanitized build needs in it.
#pragma once

#include <dlfcn.h>

#include <string>

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __asan_init();
#endif

namespace mt::test {

// `s` as one word of a shell command line.
inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A sanitized game library needs the AddressSanitizer runtime loaded before anything else in the
// VM, the VM's own use of SIGSEGV left alone, and no leak report for what the VM (and Mesa, in a
// window) keep to the end. Empty for a plain build.
inline std::string jvmSanitizerEnvironment() {
#if defined(__SANITIZE_ADDRESS__)
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&__asan_init), &info) && info.dli_fname &&
        std::string(info.dli_fname).find("libasan") != std::string::npos)
        return std::string("LD_PRELOAD=") + info.dli_fname +
               " ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1 ";
#endif
    return {};
}

}  // namespace mt::test
