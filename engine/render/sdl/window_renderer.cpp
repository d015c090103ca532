/*
 * Turns a DrawList into SDL geometry on a frame-sized texture, then copies that texture to the
 * window. A render call first settles the frame size, then converts quads one by one into vertices
 * that pile up until the picture or blend changes, and flushes the rest before the target is
 * switched back. SDL textures are shared between a picture and the renderer through a small heap
 * record, which either side may outlive: the picture's release hook deletes the record, while the
 * renderer only detaches from it. Without the needed SDL features the same frame texture is filled
 * from a software renderer instead.
 */
#include "engine/render/sdl/window_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace mt {
namespace {

class WindowRenderer;

// What a picture's backendHandle holds while this backend knows it.
struct GpuPicture {
    // Owned by the SDL renderer behind `owner`, so it must not be used or destroyed once that is
    // null.
    SDL_Texture* texture = nullptr;
    WindowRenderer* owner = nullptr;  // null once the renderer has gone (with it, the texture)
};

// Declared ahead of the class because its address also serves as the tag that tells this backend's
// handles from another's.
void releaseGpuPicture(void* handle);

class WindowRenderer final : public Renderer {
  public:
    explicit WindowRenderer(SDL_Renderer* sdl) : sdl_(sdl) {
        // Source factor ONE, since both pictures and vertex colours arrive already multiplied by
        // alpha.
        over_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                           SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                           SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        add_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                          SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
        // SDL refuses a custom blend mode its driver lacks, so setting each one here is the test
        // for it.
        gpu_ = SDL_RenderTargetSupported(sdl_) && SDL_SetRenderDrawBlendMode(sdl_, over_) == 0 &&
               SDL_SetRenderDrawBlendMode(sdl_, add_) == 0;
        // Has to follow the `gpu_` decision, which picks the frame texture's access and whether a
        // software renderer is made.
        resize();
    }

    ~WindowRenderer() override {
        // The records stay alive, since their pictures still point at them; clearing `owner` keeps
        // a later release from calling into this object.
        for (GpuPicture* p : pictures_) {
            p->owner = nullptr;
            p->texture = nullptr;  // destroyed with the SDL renderer
        }
        SDL_DestroyRenderer(sdl_);
    }

    void render(const DrawList& list) override {
        resize();
        if (!gpu_) {
            software_->render(list);
            PixelBuffer frame;
            software_->readPixels(frame);
            SDL_UpdateTexture(frame_, nullptr, frame.rgba.data(), width_ * 4);
            present();
            return;
        }
        SDL_SetRenderTarget(sdl_, frame_);
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
        SDL_RenderClear(sdl_);
        drawCalls_ = 0;
        for (const DrawQuad& q : list.quads())
            if (q.color.a != 0) draw(q);
        // The last batch is still pending after the loop and must be drawn while the frame texture
        // is the target.
        flush();
        SDL_SetRenderTarget(sdl_, nullptr);
        present();
        // Only now, because batches up to the final flush may still refer to these textures.
        for (SDL_Texture* t : frameTemporaries_) SDL_DestroyTexture(t);
        frameTemporaries_.clear();
    }

    bool readPixels(PixelBuffer& out) override {
        if (!gpu_) return software_->readPixels(out);
        out.width = width_;
        out.height = height_;
        out.rgba.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
        // The frame texture keeps its content after presenting, so this reads the last frame
        // drawn, at the size it was drawn with.
        SDL_SetRenderTarget(sdl_, frame_);
        int rc = SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), width_ * 4);
        SDL_SetRenderTarget(sdl_, nullptr);
        // The frame is opaque; drivers differ in what they keep in a target's alpha.
        for (uint32_t& p : out.rgba) p |= 0xff000000u;
        return rc == 0;
    }

    int pixelWidth() const override { return width_; }
    int pixelHeight() const override { return height_; }
    RenderStats stats() const override { return {uploads_, kept_, gpu_ ? drawCalls_ : 1}; }
    std::string apiName() const override {
        SDL_RendererInfo info{};
        return SDL_GetRendererInfo(sdl_, &info) == 0 && info.name ? info.name : "";
    }
    bool usesGpu() const override { return gpu_; }

    void forget(GpuPicture* p) { pictures_.erase(p); }

  private:
    // Follows the window's size in pixels.
    void resize() {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(sdl_, &w, &h);
        // Keeps both sides at least 1, so a window reporting no area still gets a valid texture.
        w = std::max(w, 1);
        h = std::max(h, 1);
        if (frame_ && w == width_ && h == height_) return;
        width_ = w;
        height_ = h;
        if (frame_) SDL_DestroyTexture(frame_);
        frame_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32,
                                   gpu_ ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STREAMING, w, h);
        // The finished frame replaces what the window holds instead of blending with it.
        SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
        if (!gpu_) software_ = createSoftwareRenderer(w, h);
    }

    void present() {
        SDL_RenderCopy(sdl_, frame_, nullptr, nullptr);
        SDL_RenderPresent(sdl_);
    }

    SDL_Texture* upload(const Texture2D& picture) {
        const PixelBuffer& pb = picture.pixels();
        SDL_Texture* t =
            SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, pb.width, pb.height);
        if (!t) return nullptr;
        ++uploads_;
        SDL_UpdateTexture(t, nullptr, pb.rgba.data(), pb.width * 4);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return t;
    }

    SDL_Texture* gpuTextureOf(const Texture2D& picture) {
        // The handle is an untyped pointer; only a matching release function proves that it points
        // to a GpuPicture.
        if (picture.backendRelease == &releaseGpuPicture) {
            auto* p = static_cast<GpuPicture*>(picture.backendHandle);
            if (p->owner == this) return p->texture;
            if (!p->owner) {  // left by a renderer that has gone: take it over
                ++kept_;
                p->owner = this;
                p->texture = upload(picture);
                // Registered so that the destructor can detach the record if this renderer goes
                // before the picture.
                pictures_.insert(p);
                return p->texture;
            }
        } else if (!picture.backendRelease) {
            ++kept_;
            auto* p = new GpuPicture{upload(picture), this};
            pictures_.insert(p);
            picture.backendHandle = p;
            picture.backendRelease = &releaseGpuPicture;
            return p->texture;
        }
        // Held by another live backend: upload for this frame only.
        SDL_Texture* t = upload(picture);
        if (t) frameTemporaries_.push_back(t);
        return t;
    }

    // Quads that follow one another with the same picture and blend go to SDL as one batch.
    void draw(const DrawQuad& q) {
        const SDL_BlendMode mode = q.blend.dst == BlendFunc::ONE ? add_ : over_;
        const Color4B c = q.color;
        // Premultiplies with rounding: v = 200 at alpha 128 gives (25600 + 127) / 255 = 100. The
        // result never exceeds alpha.
        auto pm = [&](uint8_t v) { return static_cast<Uint8>((v * c.a + 127) / 255); };
        const SDL_Color color{pm(c.r), pm(c.g), pm(c.b), c.a};
        const float sx = width_ / kDesignSize.width, sy = height_ / kDesignSize.height;
        // Flips y, as design space points up and the window down: at 1920 x 1280, design (10, 600)
        // lands on (20, 80).
        auto at = [&](Vec2 v) { return SDL_FPoint{v.x * sx, (kDesignSize.height - v.y) * sy}; };

        SDL_Texture* texture = nullptr;
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        if (q.texture) {
            if (q.texture->isEmpty()) return;
            texture = gpuTextureOf(*q.texture);
            if (!texture) return;
            const float tw = static_cast<float>(q.texture->getPixelsWide());
            const float th = static_cast<float>(q.texture->getPixelsHigh());
            // SDL wants texture coordinates as fractions: a left edge at pixel 64 of a 256-wide
            // picture becomes 0.25.
            u0 = q.texRect.getMinX() / tw;
            u1 = q.texRect.getMaxX() / tw;
            v0 = q.texRect.getMinY() / th;
            v1 = q.texRect.getMaxY() / th;
        }
        // Only neighbours are merged, which keeps the painting order: pictures A, A, B, A make
        // three batches.
        if (!vertices_.empty() && (texture != batchTexture_ || mode != batchMode_)) flush();
        batchTexture_ = texture;
        batchMode_ = mode;
        const int first = static_cast<int>(vertices_.size());
        vertices_.push_back({at(q.tl), color, {u0, v0}});
        vertices_.push_back({at(q.tr), color, {u1, v0}});
        vertices_.push_back({at(q.bl), color, {u0, v1}});
        vertices_.push_back({at(q.br), color, {u1, v1}});
        // Two triangles sharing the tr-bl edge; a second quad in the batch starts at 4 and adds 4,
        // 5, 6, 5, 7, 6.
        for (int i : {0, 1, 2, 1, 3, 2}) indices_.push_back(first + i);
    }

    void flush() {
        if (vertices_.empty()) return;
        // SDL takes the blend mode from the texture when there is one, and from the renderer's
        // draw state for plain colour.
        if (batchTexture_)
            SDL_SetTextureBlendMode(batchTexture_, batchMode_);
        else
            SDL_SetRenderDrawBlendMode(sdl_, batchMode_);
        SDL_RenderGeometry(sdl_, batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
        ++drawCalls_;
        // `batchTexture_` may now go stale, which is harmless: `draw` compares it only while
        // vertices are waiting, and sets it anew for each quad.
        vertices_.clear();
        indices_.clear();
    }

    SDL_Renderer* sdl_;
    SDL_BlendMode over_{};
    SDL_BlendMode add_{};
    bool gpu_ = false;
    SDL_Texture* frame_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<Renderer> software_;
    std::unordered_set<GpuPicture*> pictures_;
    std::vector<SDL_Texture*> frameTemporaries_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* batchTexture_ = nullptr;
    SDL_BlendMode batchMode_{};
    long uploads_ = 0;
    long kept_ = 0;
    int drawCalls_ = 0;
};

void releaseGpuPicture(void* handle) {
    auto* p = static_cast<GpuPicture*>(handle);
    if (p->owner) {
        // Leaves the owner's set before the delete, or its destructor would write to freed memory.
        p->owner->forget(p);
        if (p->texture) SDL_DestroyTexture(p->texture);
    }
    delete p;
}

}  // namespace

std::unique_ptr<Renderer> createWindowRenderer(SDL_Window* window) {
    SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    // Second try accepts any driver; the constructor then finds out whether it can draw quads
    // itself or needs the software path.
    if (!sdl) sdl = SDL_CreateRenderer(window, -1, 0);
    if (!sdl) return nullptr;
    return std::make_unique<WindowRenderer>(sdl);
}

}  // namespace mt
