#include "engine/render/renderer.h"

namespace mt {

Renderer::~Renderer() = default;

}  // namespace mt
