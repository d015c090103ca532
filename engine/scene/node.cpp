/*
 * Keeps the scene tree and carries calls down it: life-cycle hooks, pausing, transforms, opacity
 * and drawing. A child is retained by `addChild`, entered at once if its parent is running, and
 * let go by `removeChild` after its exit hooks. Drawing starts in `drawTree`, where `visit` sorts
 * each visible node's children, combines transforms and opacity and lets the nodes append quads;
 * those quads are then rearranged if a node used a non-zero global z-order. The life-cycle hooks
 * walk retained copies of the child list, while drawing walks the list itself.
 */
#include "engine/scene/node.h"

#include <algorithm>
#include <cmath>

#include "engine/action/action.h"
#include "engine/action/action_manager.h"
#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/render/draw_list.h"
#include "engine/scene/scene.h"

namespace mt {

namespace {

// Which global z-order each stretch of the draw list belongs to. A stretch starts wherever the
// global z-order of the drawing node differs from the one before; the list is only rearranged
// when some stretch is not 0, so the common frame costs nothing extra. Kept between frames so
// that no frame allocates once the vectors have grown.
struct ZRun {
    float z;
    size_t begin;
};
// Shared by the whole file and without a lock, so trees are drawn from one thread at a time.
std::vector<ZRun> g_runs;
std::vector<size_t> g_order;
std::vector<DrawQuad> g_scratch;

// Reorders the quads from `firstQuad` on by global z-order; the sort is stable, so equal values
// keep tree order. With stretches beginning at 0 (z 0), 4 (z 2) and 6 (z 0) in a list of 9 quads,
// the order becomes 0, 2, 1 and the quads come out as 0-3, 6-8, 4-5.
void sortRuns(DrawList& list, size_t firstRun, size_t firstQuad) {
    auto& quads = list.quads();
    size_t runCount = g_runs.size() - firstRun;
    g_order.resize(runCount);
    for (size_t i = 0; i < runCount; ++i) g_order[i] = firstRun + i;
    std::stable_sort(g_order.begin(), g_order.end(),
                     [](size_t a, size_t b) { return g_runs[a].z < g_runs[b].z; });
    g_scratch.clear();
    for (size_t r : g_order) {
        size_t end = r + 1 < g_runs.size() ? g_runs[r + 1].begin : quads.size();
        g_scratch.insert(g_scratch.end(), quads.begin() + static_cast<long>(g_runs[r].begin),
                         quads.begin() + static_cast<long>(end));
    }
    std::copy(g_scratch.begin(), g_scratch.end(), quads.begin() + static_cast<long>(firstQuad));
}

}  // namespace

Node* Node::create() {
    Node* n = new Node();
    if (!n->init()) {
        delete n;
        return nullptr;
    }
    n->autorelease();
    return n;
}

Node::Node() = default;

Node::~Node() {
    // A child held elsewhere outlives this node, so its parent pointer is cleared before the
    // reference goes.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    ActionManager::instance().removeAllActionsFromTarget(this);
    if (boundListeners_ > 0)
        Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this);
    if (updateScheduled_) Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

bool Node::init() {
    return true;
}

// --- Geometry

void Node::setPosition(const Vec2& p) {
    position_ = p;
}
void Node::setAnchorPoint(const Vec2& anchor) {
    anchor_ = anchor;
}
void Node::setContentSize(const Size& size) {
    contentSize_ = size;
}
void Node::setScaleX(float sx) {
    scaleX_ = sx;
}
void Node::setScaleY(float sy) {
    scaleY_ = sy;
}
// Shares the z component with `setRotation3D`: this call keeps the turns about x and y, while that
// one overwrites all three.
void Node::setRotation(float degrees) {
    rotation3D_.z = degrees;
}
void Node::setRotation3D(const Vec3& degrees) {
    rotation3D_ = degrees;
}
void Node::setSkewX(float degrees) {
    skewX_ = degrees;
}
void Node::setSkewY(float degrees) {
    skewY_ = degrees;
}

Affine Node::getNodeToParentTransform() const {
    // Rotation about y (x) without perspective shortens the x (y) axis of the skewed, scaled node.
    // Most nodes neither turn in 3D nor skew: skip the trigonometry for them.
    auto cosOf = [](float deg) { return deg == 0.f ? 1.f : std::cos(degToRad(deg)); };
    auto tanOf = [](float deg) { return deg == 0.f ? 0.f : std::tan(degToRad(deg)); };
    float cosY = cosOf(rotation3D_.y);
    float cosX = cosOf(rotation3D_.x);
    float tanX = tanOf(skewX_);
    float tanY = tanOf(skewY_);
    Affine local{cosY * scaleX_, cosX * tanY * scaleX_, cosY * tanX * scaleY_, cosX * scaleY_, 0.f, 0.f};
    if (rotation3D_.z != 0.f) {
        // Clockwise on screen with y up.
        float r = degToRad(rotation3D_.z);
        float c = std::cos(r), s = std::sin(r);
        local = Affine{c, -s, s, c, 0.f, 0.f} * local;
    }
    // The translation is chosen so that the anchor point lands on `position_`. A 100 x 50 node
    // with anchor (0.5, 0.5), scale 2 and position (200, 100) has its anchor at (50, 25); the
    // shift is (-100, -50), the translation (100, 50), and the anchor maps to (200, 100).
    Vec2 anchorPx(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height);
    Vec2 shift = local.apply(-anchorPx);
    local.tx = position_.x + shift.x;
    local.ty = position_.y + shift.y;
    return local;
}

Affine Node::getNodeToWorldTransform() const {
    Affine t = getNodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}
Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyToRect(Rect(0.f, 0.f, contentSize_.width, contentSize_.height));
}

// --- Look

void Node::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
}

// Has to agree with the arithmetic in `visit`. Opacity 128 under a cascading parent displayed at
// 128 gives 128 * 128 / 255 = 64, rounded down; under a parent that does not cascade it stays 128.
uint8_t Node::getDisplayedOpacity() const {
    unsigned passed = 255;
    if (parent_ && parent_->cascadeOpacity_) passed = parent_->getDisplayedOpacity();
    return static_cast<uint8_t>(opacity_ * passed / 255);
}

// --- Tree

void Node::addChild(Node* child) {
    addChild(child, child ? child->localZOrder_ : 0);
}

// The reference taken here is given back by `removeChild` or the destructor. A null child is
// ignored, and one that already has a parent stays where it is.
void Node::addChild(Node* child, int localZOrder) {
    if (!child) return;
    if (child->parent_) {
        log("Node::addChild: the child already has a parent");
        return;
    }
    static unsigned arrival = 0;
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = ++arrival;
    // A node added to a frozen tree freezes with it.
    if (paused_ && !child->paused_) child->pause();
    children_.push_back(child);
    childrenDirty_ = true;
    // A running parent enters the child at once. If the parent's own entry is not finished, the
    // child gets the second hook later, when the parent passes it on.
    if (running_) {
        child->onEnter();
        if (entryFinished_) child->onEnterTransitionDidFinish();
    }
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child) child->setName(name);
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (child) child->setTag(tag);
    addChild(child, localZOrder);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    if (child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup the node keeps its actions, which `onExit` paused, and its scheduled update,
    // ready to be added again.
    if (cleanup) child->cleanup();
    // The vector may have changed in the hooks above.
    it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) children_.erase(it);
    child->parent_ = nullptr;
    // Freed at the end of the frame, not now: the child's own code may be what removed it.
    child->autorelease();
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    while (!children_.empty()) removeChild(children_.back(), cleanup);
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : children_)
        if (child->name_ == name) return child;
    return nullptr;
}

// Follows names separated by slashes, one level of direct children per part: "a/b" finds child a,
// then b inside it. A part with no match ends the walk with null.
Node* Node::getChildByPath(const std::string& path) const {
    const Node* node = this;
    size_t start = 0;
    while (node && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        node = node->getChildByName(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Node*>(node);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

// Only marks the parent's list; the sort waits for the next `sortChildrenIfNeeded`, so many
// changes cost one sort. The arrival number is kept, so ties still go by the order of adding.
void Node::setLocalZOrder(int z) {
    if (z == localZOrder_) return;
    localZOrder_ = z;
    if (parent_) parent_->childrenDirty_ = true;
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

bool Node::drawnBefore(const Node* a, const Node* b) {
    if (a->localZOrder_ != b->localZOrder_) return a->localZOrder_ < b->localZOrder_;
    return a->orderOfArrival_ < b->orderOfArrival_;
}

void Node::sortChildrenIfNeeded() {
    if (!childrenDirty_) return;
    std::stable_sort(children_.begin(), children_.end(), drawnBefore);
    childrenDirty_ = false;
}

std::vector<Node*> Node::getChildrenInDrawingOrder() const {
    std::vector<Node*> children = children_;
    if (childrenDirty_) std::stable_sort(children.begin(), children.end(), drawnBefore);
    return children;
}

// --- Life cycle

void Node::onEnter() {
    // Set before the children are walked, so a child added by a hook is entered by `addChild`
    // itself. The tests in the loop keep a child from entering twice and skip one removed
    // meanwhile.
    running_ = true;
    entryFinished_ = false;
    if (!paused_) ActionManager::instance().resumeTarget(this);
    // Copy: a hook may add or remove children.
    std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (auto& child : children)
        if (child->parent_ == this && !child->running_) child->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    entryFinished_ = true;
    std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (auto& child : children)
        if (child->parent_ == this) child->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (auto& child : children)
        if (child->parent_ == this) child->onExitTransitionDidStart();
}

void Node::onExit() {
    running_ = false;
    entryFinished_ = false;
    // Actions are paused, not removed, so `onEnter` can resume them if the node comes back.
    ActionManager::instance().pauseTarget(this);
    std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (auto& child : children)
        if (child->parent_ == this && child->running_) child->onExit();
}

void Node::cleanup() {
    ActionManager::instance().removeAllActionsFromTarget(this);
    if (boundListeners_ > 0)
        Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this);
    unscheduleUpdate();
    std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (auto& child : children) child->cleanup();
}

// --- Actions

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // On a node that is frozen or not running the action is added paused; `onEnter` or `resume`
    // sets it going later.
    ActionManager::instance().addAction(action, this, !running_ || paused_);
    return action;
}

void Node::stopAllActions() {
    ActionManager::instance().removeAllActionsFromTarget(this);
}
void Node::stopAction(Action* action) {
    ActionManager::instance().removeAction(action);
}
void Node::stopActionByTag(int tag) {
    ActionManager::instance().removeActionByTag(tag, this);
}
Action* Node::getActionByTag(int tag) const {
    return ActionManager::instance().getActionByTag(tag, this);
}
size_t Node::getNumberOfRunningActions() const {
    return ActionManager::instance().getNumberOfRunningActionsInTarget(this);
}

// --- Pausing

void Node::pause() {
    paused_ = true;
    ActionManager::instance().pauseTarget(this);
    std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (auto& child : children)
        if (child->parent_ == this) child->pause();
}

// Unfreezes the whole subtree, including descendants that had been paused on their own. A node
// that is not running only clears its flag, and `onEnter` resumes its actions.
void Node::resume() {
    paused_ = false;
    if (running_) ActionManager::instance().resumeTarget(this);
    std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (auto& child : children)
        if (child->parent_ == this) child->resume();
}

// --- Per-frame update

void Node::scheduleUpdate() {
    if (updateScheduled_) return;
    updateScheduled_ = true;
    Director::getInstance()->getScheduler()->scheduleUpdate(this);
}

void Node::unscheduleUpdate() {
    if (!updateScheduled_) return;
    updateScheduled_ = false;
    Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

void Node::update(float) {}

// --- Drawing

void Node::noteGlobalZ(DrawList& list) const {
    // Called just before `draw`, so the current quad count is where this node's quads will start.
    // Each node counts with its own value: a child at 0 drawn after its parent at 5 opens a new
    // stretch.
    if (g_runs.empty() || g_runs.back().z != globalZOrder_)
        g_runs.push_back({globalZOrder_, list.quads().size()});
}

void Node::visit(DrawList& list, const Affine& parentWorld, uint8_t parentOpacity) {
    if (!visible_) return;
    sortChildrenIfNeeded();
    Affine world = parentWorld * getNodeToParentTransform();
    uint8_t displayed = static_cast<uint8_t>(opacity_ * parentOpacity / 255);
    uint8_t passed = cascadeOpacity_ ? displayed : 255;
    // Sorting puts children with negative local z-order first; they are drawn behind the node, and
    // the second loop goes on from the same index. The list is walked in place, so `draw` must not
    // add or remove children.
    size_t i = 0;
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i)
        children_[i]->visit(list, world, passed);
    noteGlobalZ(list);
    draw(list, world, displayed);
    for (; i < children_.size(); ++i) children_[i]->visit(list, world, passed);
}

void Node::draw(DrawList&, const Affine&, uint8_t) {}

void Node::drawTree(Node* root, DrawList& list) {
    if (!root) return;
    // Marks where this call's stretches start, so a `drawTree` made from within a `draw` leaves
    // the outer call's entries intact. The opening stretch at 0 also keeps `noteGlobalZ` from
    // comparing with an outer entry.
    size_t firstRun = g_runs.size();
    size_t firstQuad = list.quads().size();
    g_runs.push_back({0.f, firstQuad});
    root->visit(list, Affine::identity(), 255);
    bool mixed = std::any_of(g_runs.begin() + static_cast<long>(firstRun), g_runs.end(),
                             [](const ZRun& r) { return r.z != 0.f; });
    if (mixed) sortRuns(list, firstRun, firstQuad);
    g_runs.resize(firstRun);
}

// Uses the same local order as `visit`, but includes hidden nodes and ignores global z-order. `fn`
// must not change the child lists being walked.
void Node::forEachInDrawingOrder(const std::function<void(Node*)>& fn) {
    sortChildrenIfNeeded();
    size_t i = 0;
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i)
        children_[i]->forEachInDrawingOrder(fn);
    fn(this);
    for (; i < children_.size(); ++i) children_[i]->forEachInDrawingOrder(fn);
}

}  // namespace mt
