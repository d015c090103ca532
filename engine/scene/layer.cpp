/*
 * Builds a node that fills the design area with its origin at the corner, failing cleanly when
 * `init` refuses.
 */
#include "engine/scene/layer.h"

namespace mt {

Layer* Layer::create() {
    Layer* l = new Layer();
    if (!l->init()) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

bool Layer::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0.f, 0.f});
    setContentSize(kDesignSize);
    return true;
}

}  // namespace mt
