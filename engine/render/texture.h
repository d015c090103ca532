// A decoded picture. Its size is known as soon as it is created (read from the file's header);
// its pixels may still be decoding on a worker thread and are waited for by `pixels()`.
// A missing, corrupt or oversized file gives an empty (0 x 0) texture, logged once per file. A
// PNG whose header is sound but whose body turns out broken keeps its header's size and is fully
// transparent (the size was already handed out), also logged once.
//
// Pixels are RGBA8 with premultiplied alpha, rows top to bottom.
// Ownership: Ref-counted; the texture cache holds one reference per cached file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace mt {

struct PixelBuffer {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgba;  // premultiplied, one uint32 per pixel: byte order R, G, B, A in memory
};

class Texture2D : public Ref {
  public:
    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const { return Size(static_cast<float>(width_), static_cast<float>(height_)); }
    const std::string& getPath() const { return path_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }

    // Waits for decoding if needed. Never null; empty for an empty texture.
    const PixelBuffer& pixels() const;
    bool isDecoded() const;

    // Backend-private cache slot (the window renderer keeps its GPU texture here).
    mutable void* backendHandle = nullptr;
    mutable void (*backendRelease)(void*) = nullptr;

    ~Texture2D() override;

    // Used by the texture cache and by code that makes pictures in memory. Both return an
    // autoreleased texture (retain it to keep it). A buffer whose size does not match its
    // width x height, or with a zero side, gives an empty texture.
    static Texture2D* createFromPixels(const std::string& path, PixelBuffer pixels);
    struct Pending;
    static Texture2D* createPending(const std::string& path, int width, int height,
                                    std::shared_ptr<Pending> pending);

  private:
    Texture2D() = default;
    std::string path_;
    int width_ = 0;
    int height_ = 0;
    mutable std::shared_ptr<Pending> pending_;
    mutable std::shared_ptr<PixelBuffer> pixels_;
};

}  // namespace mt
