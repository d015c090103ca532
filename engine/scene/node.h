// The scene-graph node: a transform, a picture-less box of content, children and actions.
//
// Ownership: a parent retains its children; `removeFromParent` releases (and, with cleanup,
// stops actions and removes listeners bound to the node first). Game code keeps plain pointers to
// nodes in the tree; they stay valid until the node leaves it (and the frame ends).
//
// Transform to the parent:
//   translate(position) * rotate(rotationZ, clockwise) * [x *= cos(rotationY), y *= cos(rotationX)]
//   * skew(skewX, skewY) * scale(scaleX, scaleY) * translate(-anchor.x * width, -anchor.y * height)
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace mt {

class Action;
class DrawList;
class Scene;

class Node : public Ref {
  public:
    static Node* create();
    ~Node() override;

    // Second phase of construction; subclasses call the base first. False = construction failed.
    virtual bool init();

    // --- Kind, for dumps and debugging ("node", "sprite", "layer", "menu", "menu_item",
    // "progress", "particles"), and the picture file it shows now (empty when none).
    virtual const char* getKindName() const { return "node"; }
    virtual std::string getPictureName() const { return {}; }

    // --- Geometry
    void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    void setPositionX(float x) { setPosition(x, position_.y); }
    void setPositionY(float y) { setPosition(position_.x, y); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    void setScale(float s) {
        setScaleX(s);
        setScaleY(s);
    }
    void setScale(float sx, float sy) {
        setScaleX(sx);
        setScaleY(sy);
    }
    virtual void setScaleX(float sx);
    virtual void setScaleY(float sy);
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Only meaningful when both axes agree (returns the x scale).
    float getScale() const { return scaleX_; }

    // 2D rotation in degrees, clockwise on screen (the z of the 3-axis rotation).
    void setRotation(float degrees);
    float getRotation() const { return rotation3D_.z; }
    // Rotation about the x, y, z axes, drawn without perspective.
    void setRotation3D(const Vec3& degrees);
    const Vec3& getRotation3D() const { return rotation3D_; }

    void setSkewX(float degrees);
    void setSkewY(float degrees);
    float getSkewX() const { return skewX_; }
    float getSkewY() const { return skewY_; }

    // Local transform as described at the top of this file.
    Affine getNodeToParentTransform() const;
    Affine getParentToNodeTransform() const { return getNodeToParentTransform().inverse(); }
    // Up to the root of the tree this node is in (the scene: design space).
    Affine getNodeToWorldTransform() const;
    Affine getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;

    // Content rectangle (0, 0, w, h) through the node-to-parent transform; ignores children and
    // visibility.
    Rect getBoundingBox() const;

    // --- Look
    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return opacity_; }
    // Opacity after multiplying the parent's when the parent cascades opacity.
    uint8_t getDisplayedOpacity() const;
    virtual void setColor(const Color3B& color) { color_ = color; }
    const Color3B& getColor() const { return color_; }
    // Menus and menu items pass their opacity on to their children; other nodes do not.
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }

    // --- Tree
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual void addChild(Node* child, int localZOrder, int tag);
    // Detaches from the parent; with cleanup, stops actions and removes bound listeners first.
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup);

    Node* getParent() const { return parent_; }
    // In the order they were added, or as last drawn (drawing sorts them by z-order).
    const std::vector<Node*>& getChildren() const { return children_; }
    // The children in the order they are drawn: by local z-order, then by order of arrival
    // (those below z 0 are drawn before this node, the others after it). A sorted copy: the
    // node is not touched, so a reader of the tree (a dump, a player) sees what the next frame
    // draws.
    std::vector<Node*> getChildrenInDrawingOrder() const;
    size_t getChildrenCount() const { return children_.size(); }
    // First direct child with that name.
    Node* getChildByName(const std::string& name) const;
    // "a/b/c": a child named a, its child b, ... (null when any step is missing).
    Node* getChildByPath(const std::string& path) const;
    Node* getChildByTag(int tag) const;

    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    // Local z-order among siblings: below 0 drawn before the parent; equal z keeps addition order.
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    // Global z-order: nodes other than 0 are drawn after (before, if negative) every node of a
    // lower global z-order, wherever they are in the tree.
    void setGlobalZOrder(float z) { globalZOrder_ = z; }
    float getGlobalZOrder() const { return globalZOrder_; }
    // Addition order among siblings, used to keep equal z-orders stable.
    unsigned getOrderOfArrival() const { return orderOfArrival_; }

    // The scene this node is in, or null.
    Scene* getScene() const;

    // --- Life cycle (called by the tree; overrides call the base)
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops every action and removes every listener bound to this node and its subtree.
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // --- Actions (run by the action manager while the node is running)
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- Pausing a whole subtree: while paused, no action of this node or of any node below it
    // advances (call steps included) and no `update` is called; it is still drawn as it stands.
    // Nodes added below a paused node, and actions run on them, start paused. `resume` undoes it
    // for the subtree. The director pauses the outgoing scene when a fade to another begins.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // --- Per-frame update: `update(dt)` is called every frame while scheduled, running and not
    // paused.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt);

    // --- Drawing
    // Walks the subtree in drawing order and appends its pictures to the draw list.
    // `parentWorld` is the parent's node-to-world transform; `parentOpacity` the opacity the
    // parent passes on (255 unless it cascades).
    virtual void visit(DrawList& list, const Affine& parentWorld, uint8_t parentOpacity);
    // Draws this node's own content (nothing for a plain node).
    virtual void draw(DrawList& list, const Affine& world, uint8_t opacity);
    // Visits `root` (its parent's transform: identity) and puts what it drew in global z-order,
    // stable. The director draws each scene through this.
    static void drawTree(Node* root, DrawList& list);
    // Calls fn on this node and its subtree in drawing order, hidden nodes included (the event
    // dispatcher orders scene-graph listeners by it).
    void forEachInDrawingOrder(const std::function<void(Node*)>& fn);

  protected:
    Node();
    void sortChildrenIfNeeded();
    // The drawing order of two siblings: local z-order, then order of arrival.
    static bool drawnBefore(const Node* a, const Node* b);
    // Notes, before draw(), which global z-order the quads about to be drawn belong to.
    void noteGlobalZ(DrawList& list) const;

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    Vec3 rotation3D_;
    float skewX_ = 0.f, skewY_ = 0.f;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3B color_;
    bool cascadeOpacity_ = false;
    int localZOrder_ = 0;
    float globalZOrder_ = 0.f;
    unsigned orderOfArrival_ = 0;
    int tag_ = -1;
    std::string name_;
    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    bool childrenDirty_ = false;
    bool running_ = false;
    bool updateScheduled_ = false;
    bool entryFinished_ = false;
    bool paused_ = false;

  private:
    friend class EventDispatcher;
    unsigned boundListeners_ = 0;  // listeners bound to this node, kept by the dispatcher
};

}  // namespace mt
