/*
 * Gives the screen a software renderer of the requested pixel size.
 */
#include "host/headless_screen.h"

namespace host {

HeadlessScreen::HeadlessScreen(int widthPx, int heightPx)
    : renderer_(mt::createSoftwareRenderer(widthPx, heightPx)) {}

}  // namespace host
