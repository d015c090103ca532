/*
 * Renders a frame through the screen's renderer and reads the picture back.
 */
#include "host/screen.h"

namespace host {

bool Screen::grab(const mt::DrawList& frame, mt::PixelBuffer& out) {
    renderer().render(frame);
    return renderer().readPixels(out);
}

}  // namespace host
