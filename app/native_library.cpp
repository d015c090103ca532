// The shared library a Java VM loads. Loading it creates the application object, which the
// engine's platform glue then drives; the native entry of the message bridge lives in bridge/.
#include "app/game_app.h"

namespace {
GameApp application;
}
