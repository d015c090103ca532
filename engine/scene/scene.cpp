/*
 * Builds a scene in two phases, deleting it if init fails.
 */
#include "engine/scene/scene.h"

namespace mt {

Scene* Scene::create() {
    Scene* s = new Scene();
    if (!s->init()) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

bool Scene::init() {
    if (!Node::init()) return false;
    // With a zero anchor, the size never shifts the children.
    setAnchorPoint({0.f, 0.f});
    setContentSize(kDesignSize);
    return true;
}

}  // namespace mt
