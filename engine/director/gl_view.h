// The window the game is shown in, and how the 960 x 640 design area is stretched over it.
// Only the exact-fit policy is used: each axis is scaled on its own, so the whole design area
// fills the window (scaleX = frameWidth / designWidth, scaleY = frameHeight / designHeight).
// View (window) coordinates are pixels with the origin top left, y down.
//
// Ownership: Ref-counted; the director retains the view it is given.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace mt {

enum class ResolutionPolicy { EXACT_FIT };

// Colour and depth bits the game asks of the window; recorded for the host, which may ignore it.
struct GLContextAttrs {
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8;
    int depthBits = 24, stencilBits = 8;
    int multisamplingCount = 0;
};

class GLView : public Ref {
  public:
    static GLView* create(const std::string& name);

    const std::string& getViewName() const { return name_; }
    // Window size in pixels.
    void setFrameSize(float width, float height);
    Size getFrameSize() const { return frameSize_; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return designSize_; }
    // With exact fit the whole design area is visible.
    Size getVisibleSize() const { return designSize_; }
    float getScaleX() const;
    float getScaleY() const;
    // Window pixels -> design coordinates.
    Vec2 convertToDesign(Vec2 viewPoint) const;
    // Design coordinates -> window pixels (the runner feeds scripted touches through this).
    Vec2 convertToView(Vec2 designPoint) const;

    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

  private:
    GLView() = default;
    std::string name_;
    Size frameSize_ = kDesignSize;
    Size designSize_ = kDesignSize;
};

}  // namespace mt
