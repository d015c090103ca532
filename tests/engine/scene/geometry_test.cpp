/*
 * Checks a node's bounding box under each kind of transform, the conversion of points between
 * window, world and node space, and the lookup of children by name and path. A table of transforms
 * with hand-worked boxes drives the first test; y grows upwards there, and a box starts at its
 * lower left corner. Nodes are built directly and no frame is run. What the tests share is the
 * Director, which is reset after each of them.
 */
#include <gtest/gtest.h>

#include "engine/director/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"

using namespace mt;

namespace {

// One row: the transform given to the node and the box expected in its parent's space. Scaling by
// (2, 0.5) about the centre makes 200 x 25, so the box starts at (200 - 100, 100 - 12.5) = (100,
// 87.5).
struct BoxCase {
    const char* what;
    Vec2 anchor;
    Vec2 scale;
    float rotation;
    Vec2 skew;
    // Tilt out of the plane, seen flat: 60 degrees about x leaves a height of 50 * cos 60 = 25.
    Vec3 rotation3D;
    Rect box;
};

// A 100 x 50 node at (200, 100).
const BoxCase kBoxCases[] = {
    {"anchor at the corner", {0, 0}, {1, 1}, 0, {0, 0}, {}, {200, 100, 100, 50}},
    {"anchor at the centre", {0.5f, 0.5f}, {1, 1}, 0, {0, 0}, {}, {150, 75, 100, 50}},
    {"anchor top right", {1, 1}, {1, 1}, 0, {0, 0}, {}, {100, 50, 100, 50}},
    {"scaled about the centre", {0.5f, 0.5f}, {2, 0.5f}, 0, {0, 0}, {}, {100, 87.5f, 200, 25}},
    {"mirrored by a negative scale", {0, 0}, {-1, 1}, 0, {0, 0}, {}, {100, 100, 100, 50}},
    // Clockwise on screen: the x axis points down after 90 degrees.
    {"rotated 90 about the corner", {0, 0}, {1, 1}, 90, {0, 0}, {}, {200, 0, 50, 100}},
    {"rotated 45 about the centre",
     {0.5f, 0.5f},
     {1, 1},
     45,
     {0, 0},
     {},
     {200 - 53.033f, 100 - 53.033f, 106.066f, 106.066f}},
    // Rotation turns the scaled (and skewed) node: applied first, it would stretch the wrong axis.
    {"scaled (2, 1), then rotated 90", {0, 0}, {2, 1}, 90, {0, 0}, {}, {200, -100, 50, 200}},
    {"skewed 45 in x, then rotated 90", {0, 0}, {1, 1}, 90, {45, 0}, {}, {200, -50, 50, 150}},
    {"skewed 45 in x: the top slides right", {0, 0}, {1, 1}, 0, {45, 0}, {}, {200, 100, 150, 50}},
    {"skewed 45 in y: the right edge rises", {0, 0}, {1, 1}, 0, {0, 45}, {}, {200, 100, 100, 150}},
    {"edge-on about the y axis", {0.5f, 0.5f}, {1, 1}, 0, {0, 0}, {0, 90, 0}, {200, 75, 0, 50}},
    {"half turned about the x axis", {0, 0}, {1, 1}, 0, {0, 0}, {60, 0, 0}, {200, 100, 100, 25}},
};

// The tolerance covers float trigonometry and the rounded table: at 45 degrees half a side is (100
// + 50) / 2 * sin 45, about 53.033.
void expectRectNear(const Rect& got, const Rect& want, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(got.origin.x, want.origin.x, 1e-3);
    EXPECT_NEAR(got.origin.y, want.origin.y, 1e-3);
    EXPECT_NEAR(got.size.width, want.size.width, 1e-3);
    EXPECT_NEAR(got.size.height, want.size.height, 1e-3);
}

class GeometryTest : public ::testing::Test {
  protected:
    void TearDown() override { Director::getInstance()->reset(); }
};

TEST_F(GeometryTest, BoundingBoxFollowsAnchorScaleRotationAndSkew) {
    for (const auto& c : kBoxCases) {
        Node* n = Node::create();
        n->setContentSize({100, 50});
        n->setPosition(200, 100);
        n->setAnchorPoint(c.anchor);
        n->setScale(c.scale.x, c.scale.y);
        n->setSkewX(c.skew.x);
        n->setSkewY(c.skew.y);
        // The turn within the plane goes in as z, so a z in the row's rotation3D would be ignored.
        n->setRotation3D({c.rotation3D.x, c.rotation3D.y, c.rotation});
        expectRectNear(n->getBoundingBox(), c.box, c.what);
    }
}

// The child is far larger than its parent, so a box that merged children in would show it.
TEST_F(GeometryTest, BoundingBoxIgnoresChildrenAndVisibility) {
    Node* n = Node::create();
    n->setContentSize({10, 10});
    Node* child = Node::create();
    child->setContentSize({500, 500});
    n->addChild(child);
    n->setVisible(false);
    expectRectNear(n->getBoundingBox(), {0, 0, 10, 10}, "only the node's own content");
}

TEST_F(GeometryTest, PointsConvertThroughTheWholeChain) {
    Scene* scene = Scene::create();
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    Node* child = Node::create();
    child->setContentSize({20, 20});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(50, 0);
    child->setRotation(90);
    scene->addChild(parent);
    parent->addChild(child);

    // Child's corner (0, 0): anchor shift (-10, -10), clockwise 90: (-10, 10), then (50, 0)
    // and the parent's x2 scale and offset.
    Vec2 world = child->convertToWorldSpace({0, 0});
    // (-10, 10) + (50, 0) = (40, 10), then doubled and moved by (100, 100): (180, 120).
    EXPECT_NEAR(world.x, 100 + 2 * 40, 1e-4);
    EXPECT_NEAR(world.y, 100 + 2 * 10, 1e-4);
    Vec2 back = child->convertToNodeSpace(world);
    EXPECT_NEAR(back.x, 0, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);

    // View pixels -> design -> node (no view set: a 960 x 640 window).
    Vec2 design = Director::getInstance()->convertToGL({480, 320});
    // The middle of the window is its own mirror image (640 - 320 = 320), so a flip of y does not
    // show in this value.
    EXPECT_EQ(design, Vec2(480, 320));
    Vec2 inParent = parent->convertToNodeSpace(design);
    // The parent's transform undone: (480 - 100) / 2 = 190 and (320 - 100) / 2 = 110.
    EXPECT_NEAR(inParent.x, 190, 1e-4);
    EXPECT_NEAR(inParent.y, 110, 1e-4);
}

TEST_F(GeometryTest, ChildrenAreFoundByNameAndPath) {
    Node* root = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    root->addChild(a, 0, "a");
    a->addChild(b, 0, "b");
    b->addChild(c, 0, "c");
    EXPECT_EQ(root->getChildByName("a"), a);
    // A name is matched against direct children alone; b is a grandchild of root.
    EXPECT_EQ(root->getChildByName("b"), nullptr);
    EXPECT_EQ(root->getChildByPath("a/b/c"), c);
    EXPECT_EQ(root->getChildByPath("a/x/c"), nullptr);
    // A trailing slash asks for one more, nameless child, so the path does not fall back to b.
    EXPECT_EQ(root->getChildByPath("a/b/"), nullptr);
    EXPECT_EQ(c->getScene(), nullptr);
}

}  // namespace
