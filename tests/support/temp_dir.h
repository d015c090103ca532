// A scratch folder for a test: made fresh under the system's temporary folder ($TMPDIR, else
// /tmp) as <prefix>-XXXXXX, so tests running side by side never share one. The TempDir owns the
// folder and everything written into it: both go when the TempDir does, unless keep() was called
// (a fixture keeps the folder of a failed test, to be looked at). Header-only and free of the
// engine and the game, so that every test program can include it.
#pragma once

#include <stdlib.h>  // mkdtemp

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace mt::test {

class TempDir {
  public:
    // Throws std::system_error when no folder can be made (gtest reports that as the test's failure).
    explicit TempDir(const std::string& prefix)
        : text_((std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string()) {
        if (!mkdtemp(text_.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + text_);
        path_ = text_;
    }
    ~TempDir() {
        if (kept_) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A path inside the folder.
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
    // The same path as text, without a trailing '/'.
    const std::string& str() const { return text_; }
    // Leaves the folder in place when this TempDir goes.
    void keep() { kept_ = true; }

  private:
    std::string text_;
    std::filesystem::path path_;
    bool kept_ = false;
};

}  // namespace mt::test
