// A drawing backend: turns one frame's DrawList into pixels of the window (or of an image in
// memory for headless frames and captures). The director owns the one renderer of the program
// and calls `render` once per drawn frame; screen captures read the last frame back.
//
// Backends: software/ (pixman, headless frames and captures, and the window's fallback), sdl/
// (the window, through SDL's renderer: the GPU where there is one; its factory lives in
// engine/render/sdl/ and the SDL front end makes it), null/ (draws nothing, for runs that never
// look at pixels).
#pragma once

#include <memory>
#include <string>

#include "engine/render/draw_list.h"
#include "engine/render/texture.h"

namespace mt {

// What a backend did so far, for tests and benchmarks (zeros where a backend does not count).
struct RenderStats {
    long pictureUploads = 0;  // pictures copied into the backend's own memory (GPU textures)
    long picturesKept = 0;    // distinct pictures given a backend copy that lives with the picture
    int drawCalls = 0;        // batches handed to the drawing API in the last frame
};

class Renderer {
  public:
    virtual ~Renderer();
    // Draws one frame, cleared to black first. Design space (960 x 640, y up) is stretched over
    // the whole target (exact fit). Waits for pictures still decoding.
    virtual void render(const DrawList& list) = 0;
    // The last frame drawn, in window pixels, top row first (premultiplied RGBA; the frame is
    // opaque, so it is plain RGBA too). False when the backend has no pixels to give.
    virtual bool readPixels(PixelBuffer& out) = 0;
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    virtual RenderStats stats() const { return {}; }
    // The drawing API's own name for what draws ("opengl", "opengles2", "software", ...) and
    // whether that is the GPU; "" and false for the backends that draw in memory.
    virtual std::string apiName() const { return {}; }
    virtual bool usesGpu() const { return false; }
};

// How the software renderer draws a frame. Every choice gives the same bytes; tests and
// benchmarks force each one in turn.
struct SoftwareOptions {
    // Threads drawing horizontal bands of the frame (0: as many as the machine has, at most 8).
    // A light frame (little to draw) is drawn by the calling thread alone, unless
    // `shareLightFrames`.
    int threads = 0;
    bool shareLightFrames = false;
    // Which pictures the renderer's own loops draw in place of pixman's general paths:
    //   Fastest: those where they are the faster (with SSE2 or AVX2; elsewhere pixman draws all);
    //   None:    none, pixman draws everything (the pixels every other way is held to);
    //   All:     every picture they can draw (turned and upright scaled "over", additive).
    enum class OwnLoops { Fastest, None, All } ownLoops = OwnLoops::Fastest;
    // The own loops' arithmetic: Best, the widest vector instructions the processor has (AVX2 on
    // x86-64 processors that have it, else SSE2; NEON on aarch64); Baseline, those every processor
    // of the architecture has (SSE2, NEON); None, plain C.
    enum class Simd { Best, Baseline, None } simd = Simd::Best;
};

// Headless frames and captures; `w` x `h` window pixels.
std::unique_ptr<Renderer> createSoftwareRenderer(int w, int h, const SoftwareOptions& options);
inline std::unique_ptr<Renderer> createSoftwareRenderer(int w, int h, int threads = 0) {
    SoftwareOptions options;
    options.threads = threads;
    return createSoftwareRenderer(w, h, options);
}
// Draws nothing; readPixels gives a black frame of the size.
std::unique_ptr<Renderer> createNullRenderer(int w, int h);

}  // namespace mt
