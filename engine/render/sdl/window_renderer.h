// The window backend: draws each frame through SDL's renderer (OpenGL ES 2 on a phone, OpenGL
// on a desktop). The SDL front end (engine/platform/sdl) makes it for its window; the game sees a
// Renderer.
//
// Each picture is uploaded once into an SDL texture kept in Texture2D::backendHandle (freed with
// the picture, or with this renderer if it goes first). Frames are drawn into a window-sized
// target texture and copied to the window, so that `readPixels` (screen captures) reads the
// finished frame rather than a presented back buffer. Where SDL's renderer lacks custom blend
// modes or target textures (its own software renderer), frames are drawn by the software
// backend and shown through one streaming texture: same pixels, same rules. Quads that follow one
// another with the same picture and blend go to SDL as one batch (`stats().drawCalls`).
#pragma once

#include <memory>

#include "engine/render/renderer.h"

struct SDL_Window;

namespace mt {

// Null when SDL cannot make a renderer for the window (SDL_GetError tells why).
std::unique_ptr<Renderer> createWindowRenderer(SDL_Window* window);

}  // namespace mt
