/*
 * Turns the live node tree into JSON for dumps and says which scene, and which screen name, counts
 * as the one on show. dumpScene walks the tree through collect, which has describe build one flat
 * object per node and appends it to a single shared array. Nothing is kept between calls, and the
 * nodes are only read. Jansson references are handed on at each step, by the "_new" calls and the
 * "o" format, so the caller ends up owning just the outer object.
 */
#include "host/node_dump.h"

#include <cmath>
#include <vector>

#include "engine/director/director.h"
#include "engine/director/transition_fade.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/scene.h"

namespace host {
namespace {

// Geometry is float; four decimals keep the dump readable and still exact for design units.
json_t* number(double v) {
    // Scales, rounds and scales back: 1.23456 becomes 12345.6, then 12346, then 1.2346.
    return json_real(std::round(v * 10000.0) / 10000.0);
}

json_t* pair(double a, double b) {
    // The "o" format takes over both new references, so nothing is left to release here; "O" would
    // add a reference and leak each number.
    return json_pack("[o,o]", number(a), number(b));
}

json_t* box(const mt::Rect& r) {
    return json_pack("[o,o,o,o]", number(r.origin.x), number(r.origin.y), number(r.size.width),
                     number(r.size.height));
}

json_t* describe(mt::Node* node, const std::string& path) {
    const mt::Size size = node->getContentSize();
    const mt::Rect content(0.f, 0.f, size.width, size.height);
    json_t* out = json_object();
    json_object_set_new(out, "path", json_string(path.c_str()));
    json_object_set_new(out, "type", json_string(node->getKindName()));
    json_object_set_new(out, "name", json_string(node->getName().c_str()));
    json_object_set_new(out, "picture", json_string(node->getPictureName().c_str()));
    json_object_set_new(out, "pos", pair(node->getPositionX(), node->getPositionY()));
    json_object_set_new(out, "anchor", pair(node->getAnchorPoint().x, node->getAnchorPoint().y));
    json_object_set_new(out, "size", pair(size.width, size.height));
    json_object_set_new(out, "scale", pair(node->getScaleX(), node->getScaleY()));
    json_object_set_new(out, "rotation", number(node->getRotation()));
    json_object_set_new(out, "visible", json_boolean(node->isVisible()));
    json_object_set_new(out, "opacity", json_integer(node->getOpacity()));
    json_object_set_new(out, "z", json_integer(node->getLocalZOrder()));
    json_object_set_new(out, "box", box(node->getBoundingBox()));
    // The node's own rectangle, from (0, 0) to its content size, put through the world transform.
    // Monkey::look computes its boxes the same way, so a dump can be compared with where the
    // monkey touches.
    json_object_set_new(out, "world_box", box(node->getNodeToWorldTransform().applyToRect(content)));
    json_object_set_new(out, "running_actions",
                        json_integer(static_cast<json_int_t>(node->getNumberOfRunningActions())));
    // The keys from here on are written only for nodes of the matching type; a missing key means
    // it does not apply, not that it is false or zero.
    if (auto* progress = dynamic_cast<mt::ProgressTimer*>(node))
        json_object_set_new(out, "percentage", number(progress->getPercentage()));
    if (auto* menu = dynamic_cast<mt::Menu*>(node))
        json_object_set_new(out, "enabled", json_boolean(menu->isEnabled()));
    // This is the item's own flag. An item in a disabled menu can still read true here, so whoever
    // needs to know if it can be pressed must look at the menu's entry too, as Monkey::look does
    // with menuOn.
    if (auto* item = dynamic_cast<mt::MenuItemImage*>(node))
        json_object_set_new(out, "enabled", json_boolean(item->isEnabled()));
    if (auto* particles = dynamic_cast<mt::ParticleSystemQuad*>(node))
        json_object_set_new(out, "active", json_boolean(particles->isActive()));
    return out;
}

void collect(mt::Node* node, const std::string& prefix, json_t* nodes) {
    const std::vector<mt::Node*> children = node->getChildrenInDrawingOrder();
    for (size_t i = 0; i < children.size(); ++i) {
        const std::string path = prefix.empty() ? std::to_string(i) : prefix + "/" + std::to_string(i);
        // Appending before going down puts each parent ahead of its children. With prefix "0" and
        // i = 3 the path is "0/3"; directly below the scene the prefix is empty, so the path is
        // just the index. The scene itself gets no entry.
        json_array_append_new(nodes, describe(children[i], path));
        collect(children[i], path, nodes);
    }
}

}  // namespace

mt::Scene* shownScene() {
    mt::Scene* running = mt::Director::getInstance()->getRunningScene();
    // With no running scene the cast of null gives null and null is returned, so callers have to
    // test the result.
    if (auto* fade = dynamic_cast<mt::TransitionFade*>(running)) return fade->getInScene();
    return running;
}

std::string screenClassName(const mt::Scene* scene) {
    if (!scene || scene->getChildren().empty()) return {};
    return scene->getChildren().front()->getName();
}

json_t* dumpScene(mt::Scene* scene, double t) {
    json_t* nodes = json_array();
    // A null scene still gives a whole object, with an empty "nodes" array and an empty "class".
    if (scene) collect(scene, "", nodes);
    // Time is rounded to milliseconds: 12.34567 is written as 12.346. "s" copies the temporary
    // class name, while "o" hands the array over to the new object.
    return json_pack("{s:o,s:s,s:o}", "t", json_real(std::round(t * 1000.0) / 1000.0), "class",
                     screenClassName(scene).c_str(), "nodes", nodes);
}

}  // namespace host
