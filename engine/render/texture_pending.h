// Internal to the texture code: the hand-over of one picture's pixels from the decoding worker
// to the main thread, and the once-per-file report of a broken picture.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "engine/render/texture.h"

namespace mt {

struct Texture2D::Pending {
    // Worker side: hands over the decoded pixels (ok false: the file could not be decoded).
    void finish(bool ok, PixelBuffer pixels);
    // Main-thread side: waits for the worker and takes the pixels.
    bool take(PixelBuffer& out);
    bool isDone() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    bool ok_ = false;
    PixelBuffer pixels_;
};

// Logs that `file` is missing or broken, once per file for the program's life. Main thread only.
void reportBrokenPicture(const std::string& file, const char* what);

}  // namespace mt
