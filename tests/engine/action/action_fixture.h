// A running root node and a frame clock for the action tests. Every test leaves the action
// manager and the release pool empty, so a leak or a late free shows up under the sanitizers.
#pragma once

#include <gtest/gtest.h>

#include "engine/action/action_manager.h"
#include "engine/core/ref.h"
#include "engine/scene/node.h"

namespace mt::test {

class ActionTest : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.f / 30.f;

    void SetUp() override {
        root_ = Node::create();
        root_->retain();
        root_->onEnter();
    }

    void TearDown() override {
        ActionManager::instance().removeAllActions();
        root_->onExit();
        root_->cleanup();
        root_->release();
        AutoreleasePool::current().clear();
    }

    // A running child of the root.
    Node* addNode(Vec2 position = {}) {
        Node* node = Node::create();
        node->setPosition(position);
        root_->addChild(node);
        return node;
    }

    void frames(int count, float dt = kFrame) {
        for (int i = 0; i < count; ++i) ActionManager::instance().update(dt);
    }

    Node* root_ = nullptr;
};

}  // namespace mt::test
