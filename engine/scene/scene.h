// The root of a tree the director runs: 960 x 640, anchor (0, 0), in design space.
#pragma once

#include "engine/scene/node.h"

namespace mt {

class Scene : public Node {
  public:
    static Scene* create();
    bool init() override;

  protected:
    Scene() = default;
};

}  // namespace mt
