/*
 * Looks through the tree below the shown scene for nodes matching a name or picture, then tries
 * them in tree order until one passes, so one good match among duplicates is enough. When none
 * passes, the answer is built from what the search met: no match, the first match's reason, or a
 * count. Nothing is kept between calls.
 */
#include "host/expectations.h"

#include <cstdio>
#include <vector>

#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/scene.h"
#include "host/node_dump.h"

namespace host {
namespace {

constexpr float kDesignWidth = 960.f, kDesignHeight = 640.f;

// Every node below `node` whose name or picture is `name`, parents before children.
void matching(mt::Node* node, const std::string& name, std::vector<mt::Node*>& out) {
    for (mt::Node* child : node->getChildren()) {
        if (child->getName() == name || child->getPictureName() == name) out.push_back(child);
        // The search goes on below a match too, so a button and its picture child can both be
        // listed.
        matching(child, name, out);
    }
}

std::string boxText(const mt::Rect& r) {
    // Four %g numbers of at most 12 characters each, with the brackets and commas, fit in 96.
    char text[96];
    std::snprintf(text, sizeof text, "[%g, %g, %g, %g]", r.origin.x, r.origin.y, r.size.width, r.size.height);
    return text;
}

// "" when `node` is drawn, else why not.
std::string whyNotDrawn(mt::Node* node) {
    // Starts at the node itself and climbs to the root, so the nearest hidden node is the one
    // reported.
    for (const mt::Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return n == node ? "hidden" : "inside a hidden " + std::string(n->getKindName());
    if (node->getDisplayedOpacity() == 0) return "at opacity 0";
    const mt::Size size = node->getContentSize();
    const mt::Rect box =
        node->getNodeToWorldTransform().applyToRect(mt::Rect(0.f, 0.f, size.width, size.height));
    // Touching an edge counts: a box starting at x = 960 passes, one starting at 961 does not.
    const bool onScreen = box.getMaxX() >= 0.f && box.getMinX() <= kDesignWidth && box.getMaxY() >= 0.f &&
                          box.getMinY() <= kDesignHeight;
    return onScreen ? "" : "off the screen at " + boxText(box);
}

std::string noneThere(const mt::Scene* shown, const std::string& name) {
    return "no node named or showing " + name + " in " +
           (shown ? screenClassName(shown) : std::string("no scene at all"));
}

}  // namespace

std::string sceneMismatch(const mt::Scene* shown, const std::string& className) {
    const std::string now = shown ? screenClassName(shown) : "";
    if (now == className) return {};
    return now.empty() ? "no screen" : now;
}

std::string notShown(mt::Scene* shown, const std::string& name) {
    std::vector<mt::Node*> found;
    if (shown) matching(shown, name, found);
    if (found.empty()) return noneThere(shown, name);
    std::string first;
    for (mt::Node* node : found) {
        const std::string why = whyNotDrawn(node);
        if (why.empty()) return {};
        if (first.empty()) first = why;
    }
    return (found.size() == 1 ? "it is " : std::to_string(found.size()) + " such nodes, the first ") + first;
}

std::string notEnabled(mt::Scene* shown, const std::string& name) {
    std::vector<mt::Node*> found;
    if (shown) matching(shown, name, found);
    if (found.empty()) return noneThere(shown, name);
    int disabled = 0;
    // Matches that are neither item nor menu are not counted, so a plain picture beside one
    // disabled button still gives "it is disabled".
    for (mt::Node* node : found) {
        if (auto* item = dynamic_cast<mt::MenuItemImage*>(node)) {
            if (item->isEnabled()) return {};
            ++disabled;
        } else if (auto* menu = dynamic_cast<mt::Menu*>(node)) {
            if (menu->isEnabled()) return {};
            ++disabled;
        }
    }
    if (disabled == 0)
        return "only a " + std::string(found.front()->getKindName()) + ", which is not a button";
    return disabled == 1 ? "it is disabled" : std::to_string(disabled) + " such buttons, all disabled";
}

}  // namespace host
