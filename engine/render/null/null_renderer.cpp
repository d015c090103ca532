#include "engine/render/renderer.h"

namespace mt {
namespace {

// For runs that never look at pixels: drawing costs nothing, a read gives a black frame.
class NullRenderer final : public Renderer {
  public:
    NullRenderer(int w, int h) : width_(w), height_(h) {}
    void render(const DrawList&) override {}
    bool readPixels(PixelBuffer& out) override {
        out.width = width_;
        out.height = height_;
        out.rgba.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0xff000000u);
        return true;
    }
    int pixelWidth() const override { return width_; }
    int pixelHeight() const override { return height_; }

  private:
    int width_;
    int height_;
};

}  // namespace

std::unique_ptr<Renderer> createNullRenderer(int w, int h) {
    return std::make_unique<NullRenderer>(w, h);
}

}  // namespace mt
