// The two factories every screen class offers, written once:
//   T::create()      -> createScreen<T>(): a new layer whose build step (init) has run, handed to
//                       the autorelease pool; null (and the layer freed) when the build step fails.
//                       A build step that takes arguments gets them: createScreen<T>(menu, layer)
//                       runs init(menu, layer);
//   T::createScene() -> createScreenScene<T>(name): an empty scene holding that layer as its only
//                       child. The layer is named after its class (`name`), which is how the host
//                       and the tests tell screens apart.
#pragma once

#include <utility>

#include "engine/scene/scene.h"

template <class T, class... Args>
T* createScreen(Args&&... args) {
    T* layer = new T();
    if (!layer->init(std::forward<Args>(args)...)) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

template <class T>
mt::Scene* createScreenScene(const char* name) {
    mt::Scene* scene = mt::Scene::create();
    if (T* layer = createScreen<T>()) {
        layer->setName(name);
        scene->addChild(layer);
    }
    return scene;
}
