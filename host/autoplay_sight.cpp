#include "host/autoplay_sight.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/core/ref.h"
#include "engine/director/director.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture.h"
#include "engine/scene/node.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/scene.h"
#include "host/java_standin.h"
#include "host/node_dump.h"

namespace host {

const HandTip kHandTips[2] = {
    {"pointing-hand.png", 0.5f, 0.f},   // points down: the middle of its bottom edge
    {"pointing-hand2.png", 0.f, 0.5f},  // points left: the middle of its left edge
};
const char* const kInterstitialCrossPicture = "interstitial cross";
const char* const kCloseControls[3] = {"mainAd/cross.png", "exitMenu/no.png", kInterstitialCrossPicture};
const char* const kExitYes = "exitMenu/yes.png";

namespace {

constexpr float kScreenW = mt::kDesignSize.width, kScreenH = mt::kDesignSize.height;
const mt::Rect kScreen(0.f, 0.f, kScreenW, kScreenH);
// A picture hides what lies under it where it is this opaque (a dimming veil does not); a node is
// drawn where its own picture is at least this opaque.
constexpr int kHidingAlpha = 200;
constexpr int kDrawnAlpha = 32;
// A node is noticed when this share of it is in sight.
constexpr float kNoticed = 0.25f;
// Sample points of a node's box: about this far apart, at least 3 and at most 8 a side.
constexpr float kSampleStep = 12.f;
constexpr int kMinSamples = 3, kMaxSamples = 8;
// The draw list is indexed by cells of the screen this big.
constexpr float kCell = 40.f;
constexpr int kCellsX = static_cast<int>(kScreenW / kCell), kCellsY = static_cast<int>(kScreenH / kCell);
constexpr const char* kStandIn = "stand-in";

const HandTip* handTipOf(const std::string& picture) {
    for (const HandTip& h : kHandTips)
        if (picture == h.picture) return &h;
    return nullptr;
}

bool isCloseControl(const std::string& picture) {
    return std::any_of(std::begin(kCloseControls), std::end(kCloseControls),
                       [&](const char* c) { return picture == c; });
}

mt::Rect clipToScreen(const mt::Rect& r) {
    const float x0 = std::max(r.getMinX(), 0.f), y0 = std::max(r.getMinY(), 0.f);
    const float x1 = std::min(r.getMaxX(), kScreenW), y1 = std::min(r.getMaxY(), kScreenH);
    return mt::Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
}

bool onScreen(const mt::Rect& r) {
    const mt::Rect c = clipToScreen(r);
    return c.size.width > 0.5f && c.size.height > 0.5f;
}

float distance(mt::Vec2 a, mt::Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
    std::string s = text;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

struct Visited {
    mt::Node* node;
    std::string path;
    bool moving;
    bool endless;
    float globalZ;
};

// Every drawn node in drawing order (children below z 0 before their parent); hidden subtrees
// are not drawn, so they are left out.
void visit(mt::Node* node, const std::string& path, bool movingAbove, bool endlessAbove,
           std::vector<Visited>& drawn) {
    if (!node->isVisible()) return;
    const mt::RunningMotion motion = mt::runningMotionOf(node);
    const bool moving = movingAbove || motion.moving;
    const bool endless = endlessAbove || motion.endless;
    const std::vector<mt::Node*> children = node->getChildrenInDrawingOrder();
    size_t i = 0;
    auto child = [&](size_t k) {
        const std::string childPath = path.empty() ? std::to_string(k) : path + "/" + std::to_string(k);
        visit(children[k], childPath, moving, endless, drawn);
    };
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) child(i);
    if (!path.empty()) drawn.push_back({node, path, moving, endless, node->getGlobalZOrder()});
    for (; i < children.size(); ++i) child(i);
}

}  // namespace

// The pictures of one frame as drawn, in drawing order, each kept with its own picture so that
// its opacity can be read at any point.
class DrawnPictures {
  public:
    void add(const mt::DrawQuad& q, bool hides) {
        Picture p;
        p.texture = mt::RefPtr<mt::Texture2D>(const_cast<mt::Texture2D*>(q.texture));
        p.texRect = q.texRect;
        p.origin = q.bl;
        p.e1 = q.br - q.bl;
        p.e2 = q.tl - q.bl;
        p.det = p.e1.x * p.e2.y - p.e1.y * p.e2.x;
        p.alpha = q.color.a;
        const float x0 = std::min({q.bl.x, q.br.x, q.tl.x, q.tr.x}),
                    x1 = std::max({q.bl.x, q.br.x, q.tl.x, q.tr.x});
        const float y0 = std::min({q.bl.y, q.br.y, q.tl.y, q.tr.y}),
                    y1 = std::max({q.bl.y, q.br.y, q.tl.y, q.tr.y});
        p.bounds = mt::Rect(x0, y0, x1 - x0, y1 - y0);
        // A picture drawn added to what is under it (a glow) or as good as flat hides nothing.
        const bool blendsOver = q.blend == mt::BlendFunc::alphaPremultiplied() ||
                                q.blend == mt::BlendFunc::alphaNonPremultiplied();
        p.hides = hides && blendsOver && std::fabs(p.det) > 1e-3f && q.color.a >= kHidingAlpha;
        pictures_.push_back(std::move(p));
    }
    // A flat opaque box (the Java side's views).
    void addBox(const mt::Rect& r) {
        mt::DrawQuad q;
        q.bl = r.origin;
        q.br = {r.getMaxX(), r.getMinY()};
        q.tl = {r.getMinX(), r.getMaxY()};
        q.tr = {r.getMaxX(), r.getMaxY()};
        q.color = mt::Color4B{0, 0, 0, 255};
        add(q, true);
    }
    int size() const { return static_cast<int>(pictures_.size()); }

    // Files the pictures that can hide something by the cells of the screen they reach.
    void index() {
        cells_.assign(static_cast<size_t>(kCellsX * kCellsY), {});
        for (int i = 0; i < size(); ++i) {
            const Picture& p = pictures_[static_cast<size_t>(i)];
            int x0, x1, y0, y1;
            if (!p.hides || !cellSpan(p.bounds, x0, x1, y0, y1)) continue;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) cells_[static_cast<size_t>(y * kCellsX + x)].push_back(i);
        }
    }

    // The opacity of picture `i` at `p` (0-255).
    int alphaAt(int i, mt::Vec2 point) const {
        const Picture& p = pictures_[static_cast<size_t>(i)];
        if (std::fabs(p.det) <= 1e-3f || !p.bounds.containsPoint(point)) return 0;
        const mt::Vec2 d = point - p.origin;
        const float u = (d.x * p.e2.y - d.y * p.e2.x) / p.det;
        const float v = (p.e1.x * d.y - p.e1.y * d.x) / p.det;
        if (u < 0.f || u > 1.f || v < 0.f || v > 1.f) return 0;
        if (!p.texture) return p.alpha;
        const mt::PixelBuffer& pixels = p.texture->pixels();
        if (pixels.width <= 0 || pixels.height <= 0) return 0;
        // The source rectangle's rows count from the top; v from the bottom edge as drawn.
        const int x =
            std::clamp(static_cast<int>(p.texRect.origin.x + u * p.texRect.size.width), 0, pixels.width - 1);
        const int y = std::clamp(static_cast<int>(p.texRect.origin.y + (1.f - v) * p.texRect.size.height), 0,
                                 pixels.height - 1);
        const uint32_t px =
            pixels.rgba[static_cast<size_t>(y) * static_cast<size_t>(pixels.width) + static_cast<size_t>(x)];
        const int a = reinterpret_cast<const uint8_t*>(&px)[3];
        return a * p.alpha / 255;
    }

    // Some picture after `after` hides `p`.
    bool hiddenAfter(mt::Vec2 p, int after) const {
        if (!kScreen.containsPoint(p)) return false;
        const std::vector<int>& cell = cellAt(p);
        for (auto it = cell.rbegin(); it != cell.rend() && *it > after; ++it)
            if (alphaAt(*it, p) >= kHidingAlpha) return true;
        return false;
    }
    // Some picture after `after` that can hide things reaches into `r`.
    bool anyOver(const mt::Rect& r, int after) const {
        int x0, x1, y0, y1;
        if (!cellSpan(r, x0, x1, y0, y1)) return false;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const std::vector<int>& cell = cells_[static_cast<size_t>(y * kCellsX + x)];
                for (auto it = cell.rbegin(); it != cell.rend() && *it > after; ++it)
                    if (pictures_[static_cast<size_t>(*it)].bounds.intersectsRect(r)) return true;
            }
        }
        return false;
    }
    // One of the pictures first..last is drawn at `p`.
    bool drawnAt(mt::Vec2 p, int first, int last) const {
        for (int i = first; i <= last; ++i)
            if (alphaAt(i, p) >= kDrawnAlpha) return true;
        return false;
    }

  private:
    struct Picture {
        mt::RefPtr<mt::Texture2D> texture;  // null: a flat colour
        mt::Rect texRect;
        mt::Vec2 origin, e1, e2;  // the bottom-left corner as drawn and the edges from it
        float det = 0.f;
        int alpha = 255;
        bool hides = false;
        mt::Rect bounds;
    };

    // The cells `r` reaches; false when it lies off the screen.
    static bool cellSpan(const mt::Rect& r, int& x0, int& x1, int& y0, int& y1) {
        const mt::Rect c = clipToScreen(r);
        if (c.size.width <= 0.f || c.size.height <= 0.f) return false;
        x0 = std::clamp(static_cast<int>(c.getMinX() / kCell), 0, kCellsX - 1);
        x1 = std::clamp(static_cast<int>(c.getMaxX() / kCell), 0, kCellsX - 1);
        y0 = std::clamp(static_cast<int>(c.getMinY() / kCell), 0, kCellsY - 1);
        y1 = std::clamp(static_cast<int>(c.getMaxY() / kCell), 0, kCellsY - 1);
        return true;
    }
    const std::vector<int>& cellAt(mt::Vec2 p) const {
        const int x = std::clamp(static_cast<int>(p.x / kCell), 0, kCellsX - 1);
        const int y = std::clamp(static_cast<int>(p.y / kCell), 0, kCellsY - 1);
        return cells_[static_cast<size_t>(y * kCellsX + x)];
    }

    std::vector<Picture> pictures_;
    std::vector<std::vector<int>> cells_;
};

namespace {

// How much of node `n` is in sight, and where to touch it.
void measureSight(SeenNode& n, const DrawnPictures& drawn) {
    const mt::Rect r = clipToScreen(n.box);
    const mt::Vec2 middle(r.getMidX(), r.getMidY());
    n.aim = middle;
    if (!drawn.anyOver(r, n.lastQuad)) {
        n.shown = 1.f;
        return;
    }
    const int nx = std::clamp(static_cast<int>(r.size.width / kSampleStep), kMinSamples, kMaxSamples);
    const int ny = std::clamp(static_cast<int>(r.size.height / kSampleStep), kMinSamples, kMaxSamples);
    int drawnHere = 0, inSight = 0;
    float best = 1e9f;
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const mt::Vec2 p(
                r.getMinX() + (static_cast<float>(i) + 0.5f) * r.size.width / static_cast<float>(nx),
                r.getMinY() + (static_cast<float>(j) + 0.5f) * r.size.height / static_cast<float>(ny));
            if (!drawn.drawnAt(p, n.firstQuad, n.lastQuad)) continue;
            ++drawnHere;
            if (drawn.hiddenAfter(p, n.lastQuad)) continue;
            ++inSight;
            if (distance(p, middle) < best) {
                best = distance(p, middle);
                n.aim = p;
            }
        }
    }
    // A picture too thin for the samples is in sight where its middle is.
    if (drawnHere == 0) {
        n.shown = drawn.hiddenAfter(middle, n.lastQuad) ? 0.f : 1.f;
        return;
    }
    n.shown = static_cast<float>(inSight) / static_cast<float>(drawnHere);
}

// Draws the node's own pictures into `drawn` and, when it shows a picture on the screen, adds
// it to the sight's nodes.
void addDrawnNode(const Visited& v, DrawnPictures& drawn, Sight& sight) {
    mt::Node* node = v.node;
    const std::string kind = node->getKindName();
    const std::string picture = node->getPictureName();
    mt::DrawList own;
    node->draw(own, node->getNodeToWorldTransform(), node->getDisplayedOpacity());
    const int first = drawn.size();
    // A pointing hand points at what lies under it; sparks hide nothing.
    const bool hides = kind != "particles" && !handTipOf(picture);
    for (const mt::DrawQuad& q : own.quads()) drawn.add(q, hides);
    if (kind == "particles" || picture.empty() || drawn.size() == first) return;
    SeenNode seen;
    seen.node = node;
    seen.path = v.path;
    seen.picture = picture;
    seen.kind = kind;
    const mt::Size size = node->getContentSize();
    mt::Rect content(0.f, 0.f, size.width, size.height);
    // A bar display shows only its filled part.
    if (auto* bar = dynamic_cast<mt::ProgressTimer*>(node)) content = bar->getShownRect();
    seen.box = node->getNodeToWorldTransform().applyToRect(content);
    seen.opacity = node->getDisplayedOpacity();
    if (!onScreen(seen.box) || seen.opacity < kDrawnAlpha) return;
    seen.motion = mt::runningMotionOf(node);
    seen.moving = v.moving;
    seen.endless = v.endless;
    seen.firstQuad = first;
    seen.lastQuad = drawn.size() - 1;
    seen.order = static_cast<int>(sight.nodes.size());
    if (const HandTip* tip = handTipOf(picture)) {
        const mt::Vec2 at =
            node->getNodeToWorldTransform().apply({tip->x * size.width, tip->y * size.height});
        if (kScreen.containsPoint(at)) sight.hands.push_back({sight.nodes.size(), at});
    }
    sight.nodes.push_back(std::move(seen));
}

// Over the game: the banner strip, then the interstitial and its cross.
void addPhoneViews(const PhoneViews& views, DrawnPictures& drawn, Sight& sight) {
    auto add = [&](const char* path, const char* picture, const mt::Rect& box) {
        SeenNode n;
        n.path = path;
        n.picture = picture;
        n.kind = kStandIn;
        n.box = box;
        n.firstQuad = drawn.size();
        drawn.addBox(box);
        n.lastQuad = drawn.size() - 1;
        n.order = static_cast<int>(sight.nodes.size());
        sight.nodes.push_back(std::move(n));
    };
    if (views.bannerHeight > 0.f)
        add("banner", "banner", mt::Rect(0.f, kScreenH - views.bannerHeight, kScreenW, views.bannerHeight));
    if (views.interstitial) {
        add("interstitial", "interstitial", kScreen);
        const JavaStandIn::Box& x = JavaStandIn::kInterstitialCross;
        add("interstitial/cross", kInterstitialCrossPicture, mt::Rect(x.x, x.y, x.width, x.height));
    }
}

// What of each node is in sight, and so which hints are seen.
void findHints(Sight& sight) {
    for (SeenNode& n : sight.nodes) {
        measureSight(n, *sight.drawn);
        n.seen = n.shown >= kNoticed;
    }
    // A hand is followed when it is seen and nothing hides its tip.
    sight.hands.erase(std::remove_if(sight.hands.begin(), sight.hands.end(),
                                     [&](const Hand& h) {
                                         return !sight.nodes[h.node].seen || sight.covered(h.tip, h.node);
                                     }),
                      sight.hands.end());
    for (size_t i = 0; i < sight.nodes.size(); ++i) {
        const SeenNode& n = sight.nodes[i];
        if (!n.seen || handTipOf(n.picture)) continue;
        if (isCloseControl(n.picture)) sight.closers.push_back(i);
        if (n.motion.pulses) sight.pulsing.push_back(i);
        if (n.motion.sways && n.kind == "menu_item") sight.swaying.push_back(i);
    }
}

}  // namespace

Sight look(mt::Scene* scene, const PhoneViews& views) {
    Sight sight;
    sight.scene = scene;
    sight.screen = screenClassName(scene);
    sight.transition = mt::Director::getInstance()->isTransitionRunning();
    sight.interstitial = views.interstitial;
    if (!scene) return sight;

    std::vector<Visited> visited;
    visit(scene, "", false, false, visited);
    std::stable_sort(visited.begin(), visited.end(),
                     [](const Visited& a, const Visited& b) { return a.globalZ < b.globalZ; });
    auto drawn = std::make_shared<DrawnPictures>();
    for (const Visited& v : visited) addDrawnNode(v, *drawn, sight);
    addPhoneViews(views, *drawn, sight);
    drawn->index();
    sight.drawn = drawn;
    findHints(sight);
    return sight;
}

bool Sight::covered(mt::Vec2 p, size_t index) const {
    return drawn && drawn->hiddenAfter(p, nodes[index].lastQuad);
}

std::string Sight::signature() const {
    std::string s = screen + (transition ? "|fade" : "") + "\n";
    for (const SeenNode& n : nodes) {
        if (!n.seen) continue;
        const bool hint = n.motion.pulses || n.motion.sways;
        // What loops by itself (a blink, a drift) tells nothing, unless it is a hint.
        if (n.endless && !hint) continue;
        s += n.path + " " + n.picture + (n.motion.pulses ? " p" : "") + (n.motion.sways ? " s" : "");
        if (!n.endless) {
            char box[80];
            std::snprintf(box, sizeof box, " %d,%d,%d,%d", static_cast<int>(std::lround(n.box.origin.x / 2)),
                          static_cast<int>(std::lround(n.box.origin.y / 2)),
                          static_cast<int>(std::lround(n.box.size.width / 2)),
                          static_cast<int>(std::lround(n.box.size.height / 2)));
            s += box;
        }
        s += "\n";
    }
    for (const Hand& h : hands)
        s += "hand " + std::to_string(static_cast<int>(h.tip.x / 40)) + "," +
             std::to_string(static_cast<int>(h.tip.y / 40)) + "\n";
    return s;
}

std::string Sight::stillPicture() const {
    std::string s;
    for (const SeenNode& n : nodes) {
        if (!n.seen || n.endless) continue;
        char line[120];
        std::snprintf(line, sizeof line, " %d,%d,%d,%d %d\n",
                      static_cast<int>(std::lround(n.box.origin.x * 2)),
                      static_cast<int>(std::lround(n.box.origin.y * 2)),
                      static_cast<int>(std::lround(n.box.size.width * 2)),
                      static_cast<int>(std::lround(n.box.size.height * 2)), n.opacity);
        s += n.path + " " + n.picture + line;
    }
    return s;
}

std::string Sight::describe() const {
    std::string out;
    auto add = [&](const std::string& part) { out += (out.empty() ? "" : "; ") + part; };
    for (const Hand& h : hands)
        add("hand " + nodes[h.node].picture + " tip " + number(h.tip.x) + " " + number(h.tip.y));
    for (size_t i : closers) add("close " + nodes[i].picture);
    for (size_t i : swaying) add("swaying " + nodes[i].picture);
    for (size_t i : pulsing) add("pulsing " + nodes[i].picture);
    if (transition) add("a fade runs");
    if (out.empty()) out = "no hand on screen, nothing pulsing or swaying, no action under way";
    return out;
}

int Sight::topmostAt(mt::Vec2 p) const {
    for (size_t i = nodes.size(); i-- > 0;) {
        const SeenNode& n = nodes[i];
        if (!n.seen || handTipOf(n.picture) || n.kind == "menu_item" || n.kind == kStandIn) continue;
        if (n.box.size.width * n.box.size.height > 0.5f * kScreenW * kScreenH) continue;
        if (n.box.containsPoint(p) && !covered(p, i)) return static_cast<int>(i);
    }
    return -1;
}

int Sight::findPath(const std::string& path) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].seen && nodes[i].path == path) return static_cast<int>(i);
    return -1;
}

bool Sight::isSeen(const mt::Node* node) const {
    return std::any_of(nodes.begin(), nodes.end(),
                       [&](const SeenNode& n) { return n.seen && n.node == node; });
}

}  // namespace host
