/*
 * Maps between window pixels and design coordinates, scaling each axis by frame size over design
 * size and flipping y.
 */
#include "engine/director/gl_view.h"

namespace mt {

namespace {
GLContextAttrs g_attrs;
}

GLView* GLView::create(const std::string& name) {
    auto* v = new GLView();
    v->name_ = name;
    v->autorelease();
    return v;
}

void GLView::setFrameSize(float width, float height) {
    frameSize_ = Size(width, height);
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy) {
    designSize_ = Size(width, height);
}

float GLView::getScaleX() const {
    // A design width of 0 gives scale 1 instead of a division by zero.
    return designSize_.width > 0.f ? frameSize_.width / designSize_.width : 1.f;
}
float GLView::getScaleY() const {
    return designSize_.height > 0.f ? frameSize_.height / designSize_.height : 1.f;
}

Vec2 GLView::convertToDesign(Vec2 viewPoint) const {
    // With a 1920 x 960 frame and a 960 x 640 design the scales are 2 and 1.5, so (200, 150)
    // becomes (100, 540).
    return {viewPoint.x / getScaleX(), (frameSize_.height - viewPoint.y) / getScaleY()};
}

Vec2 GLView::convertToView(Vec2 designPoint) const {
    return {designPoint.x * getScaleX(), frameSize_.height - designPoint.y * getScaleY()};
}

void GLView::setGLContextAttrs(const GLContextAttrs& attrs) {
    g_attrs = attrs;
}
GLContextAttrs GLView::getGLContextAttrs() {
    return g_attrs;
}

}  // namespace mt
