/*
 * Carries a picture's pixels from the thread that decodes them to the first reader. The decoding
 * side calls finish; pixels() blocks in take, checks the result against the size given at
 * creation, stores it and drops the hand-over, so later reads need no lock.
 */
#include "engine/render/texture.h"

#include "engine/render/texture_pending.h"

namespace mt {

void Texture2D::Pending::finish(bool ok, PixelBuffer pixels) {
    {
        // One lock covers the flag and the pixels, so a waiter that sees done_ also sees the
        // finished buffer.
        std::lock_guard<std::mutex> lock(mutex_);
        ok_ = ok;
        pixels_ = std::move(pixels);
        done_ = true;
    }
    cv_.notify_all();
}

bool Texture2D::Pending::take(PixelBuffer& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return done_; });
    // The buffer is moved out, so it can be taken only once; pixels() drops pending_ right after.
    out = std::move(pixels_);
    return ok_;
}

bool Texture2D::Pending::isDone() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
}

Texture2D::~Texture2D() {
    if (backendRelease && backendHandle) backendRelease(backendHandle);
}

const PixelBuffer& Texture2D::pixels() const {
    if (pending_) {
        PixelBuffer decoded;
        bool ok = pending_->take(decoded);
        pending_.reset();
        // The size was promised from the file's header and sprites are already laid out with it,
        // so a picture whose body turns out broken stays that size, fully transparent.
        if (!ok || decoded.width != width_ || decoded.height != height_ ||
            decoded.rgba.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_)) {
            // A 4 x 2 header accepts only a 4 x 2 result with exactly 8 pixels.
            reportBrokenPicture(path_, ok ? "picture size differs from its header" : "corrupt picture");
            decoded.width = width_;
            decoded.height = height_;
            decoded.rgba.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0u);
        }
        pixels_ = std::make_shared<PixelBuffer>(std::move(decoded));
    }
    // Gives an empty texture a real buffer, so the returned reference stays valid.
    if (!pixels_) pixels_ = std::make_shared<PixelBuffer>();
    return *pixels_;
}

bool Texture2D::isDecoded() const {
    return !pending_ || pending_->isDone();
}

Texture2D* Texture2D::createFromPixels(const std::string& path, PixelBuffer pixels) {
    auto* t = new Texture2D();
    t->path_ = path;
    // A 2 x 3 picture needs 6 entries; any mismatch leaves the texture at 0 x 0.
    if (pixels.width > 0 && pixels.height > 0 &&
        pixels.rgba.size() == static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height)) {
        t->width_ = pixels.width;
        t->height_ = pixels.height;
        t->pixels_ = std::make_shared<PixelBuffer>(std::move(pixels));
    }
    t->autorelease();
    return t;
}

Texture2D* Texture2D::createPending(const std::string& path, int width, int height,
                                    std::shared_ptr<Pending> pending) {
    auto* t = new Texture2D();
    t->path_ = path;
    t->width_ = width;
    t->height_ = height;
    t->pending_ = std::move(pending);
    t->autorelease();
    return t;
}

}  // namespace mt
