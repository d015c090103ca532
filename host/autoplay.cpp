#include "host/autoplay.h"

#include <jansson.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "engine/core/trace.h"
#include "engine/director/director.h"
#include "engine/input/key_code.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/node.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/scene.h"
#include "host/node_dump.h"
#include "host/runner.h"

namespace host {

const HandTip kHandTips[2] = {
    {"pointing-hand.png", 0.5f, 0.f},   // points down: the middle of its bottom edge
    {"pointing-hand2.png", 0.f, 0.5f},  // points left: the middle of its left edge
};
const char* const kCloseControls[2] = {"mainAd/cross.png", "exitMenu/no.png"};
const char* const kExitYes = "exitMenu/yes.png";

namespace {

constexpr float kScreenW = mt::kDesignSize.width, kScreenH = mt::kDesignSize.height;
const mt::Rect kScreen(0.f, 0.f, kScreenW, kScreenH);
// A carried thing moves this far a frame (a child's brisk drag); a probe for a hint less.
constexpr float kCarryStep = 16.f;
constexpr float kProbeStep = 8.f;
constexpr int kProbeFrames = 12;
// How long a carry or pour may go on before the finger lets go.
constexpr int kHoldFrames = 12 * 30;
constexpr int kRubFrames = 10 * 30;

const HandTip* handTipOf(const std::string& picture) {
    for (const HandTip& h : kHandTips)
        if (picture == h.picture) return &h;
    return nullptr;
}

bool isCloseControl(const std::string& picture) {
    return std::any_of(std::begin(kCloseControls), std::end(kCloseControls),
                       [&](const char* c) { return picture == c; });
}

bool coversScreen(const mt::Rect& r) {
    return r.getMinX() <= 1.f && r.getMinY() <= 1.f && r.getMaxX() >= kScreenW - 1.f &&
           r.getMaxY() >= kScreenH - 1.f;
}

bool onScreen(const mt::Rect& r) {
    const float w = std::min(r.getMaxX(), kScreenW) - std::max(r.getMinX(), 0.f);
    const float h = std::min(r.getMaxY(), kScreenH) - std::max(r.getMinY(), 0.f);
    return w > 0.5f && h > 0.5f;
}

std::vector<mt::Node*> inDrawingOrder(const mt::Node* node) { return node->getChildrenInDrawingOrder(); }

struct Visited {
    mt::Node* node;
    std::string path;
    bool moving;
    bool loops;
    float globalZ;
};

// Every node in drawing order (children below z 0 before their parent), hidden subtrees left
// out of `drawn` but still looked at for actions under way.
void visit(mt::Node* node, const std::string& path, bool drawnAbove, bool movingAbove, bool loopsAbove,
           std::vector<Visited>& drawn, Sight& sight) {
    const mt::RunningMotion motion = mt::runningMotionOf(node);
    if (motion.busy) {
        sight.busy = true;
        sight.busyPaths.push_back(path);
    }
    const bool drawnHere = drawnAbove && node->isVisible();
    const bool moving = movingAbove || motion.moving;
    const bool loops = loopsAbove || motion.loops;
    const std::vector<mt::Node*> children = inDrawingOrder(node);
    size_t i = 0;
    auto child = [&](size_t k) {
        const std::string childPath = path.empty() ? std::to_string(k) : path + "/" + std::to_string(k);
        visit(children[k], childPath, drawnHere, moving, loops, drawn, sight);
    };
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) child(i);
    if (drawnHere && !path.empty()) drawn.push_back({node, path, moving, loops, node->getGlobalZOrder()});
    for (; i < children.size(); ++i) child(i);
}

bool menuItemEnabled(const mt::Node* node) {
    auto* item = dynamic_cast<const mt::MenuItemImage*>(node);
    if (!item) return true;
    auto* menu = dynamic_cast<const mt::Menu*>(item->getParent());
    return item->isEnabled() && (!menu || menu->isEnabled());
}

float distanceToBox(mt::Vec2 p, const mt::Rect& r) {
    const float dx = std::max({r.getMinX() - p.x, 0.f, p.x - r.getMaxX()});
    const float dy = std::max({r.getMinY() - p.y, 0.f, p.y - r.getMaxY()});
    return std::sqrt(dx * dx + dy * dy);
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

uint64_t fnv1a(const std::string& text, uint64_t seed) {
    uint64_t h = 1469598103934665603ull ^ (seed * 0x9e3779b97f4a7c15ull);
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

// --- Sight

Sight look(mt::Scene* scene) {
    Sight sight;
    sight.scene = scene;
    sight.screen = screenClassName(scene);
    mt::Director* director = mt::Director::getInstance();
    sight.transition = director->isTransitionRunning();
    if (!scene) return sight;

    std::vector<Visited> drawn;
    visit(scene, "", true, false, false, drawn, sight);
    std::stable_sort(drawn.begin(), drawn.end(),
                     [](const Visited& a, const Visited& b) { return a.globalZ < b.globalZ; });

    int cover = -1;
    for (const Visited& v : drawn) {
        mt::Node* node = v.node;
        const std::string kind = node->getKindName();
        std::string picture = node->getPictureName();
        if (kind == "particles" || picture.empty()) continue;
        const mt::Size size = node->getContentSize();
        SeenNode seen;
        seen.path = v.path;
        seen.picture = picture;
        seen.kind = kind;
        mt::Rect content(0.f, 0.f, size.width, size.height);
        // A bar display shows only its filled part.
        if (auto* bar = dynamic_cast<mt::ProgressTimer*>(node)) content = bar->getShownRect();
        seen.box = node->getNodeToWorldTransform().applyToRect(content);
        if (!onScreen(seen.box) || node->getDisplayedOpacity() == 0) continue;
        seen.motion = mt::runningMotionOf(node);
        seen.moving = v.moving;
        seen.loops = v.loops;
        seen.enabled = menuItemEnabled(node);
        seen.order = static_cast<int>(sight.nodes.size());
        if (coversScreen(seen.box) && node->getDisplayedOpacity() >= 200 && kind == "sprite")
            cover = seen.order;
        if (const HandTip* tip = handTipOf(picture)) {
            const mt::Vec2 at =
                node->getNodeToWorldTransform().apply({tip->x * size.width, tip->y * size.height});
            if (kScreen.containsPoint(at)) sight.hands.push_back({sight.nodes.size(), at});
        }
        sight.nodes.push_back(std::move(seen));
    }
    // What a full-screen picture is drawn over is out of sight (the loading panel).
    for (SeenNode& n : sight.nodes)
        if (n.order < cover) n.seen = false;
    sight.hands.erase(std::remove_if(sight.hands.begin(), sight.hands.end(),
                                     [&](const Hand& h) { return !sight.nodes[h.node].seen; }),
                      sight.hands.end());
    for (size_t i = 0; i < sight.nodes.size(); ++i) {
        const SeenNode& n = sight.nodes[i];
        if (!n.seen || handTipOf(n.picture)) continue;
        if (isCloseControl(n.picture)) sight.closers.push_back(i);
        if (n.motion.pulses) sight.pulsing.push_back(i);
        if (n.motion.sways && n.kind == "menu_item") sight.swaying.push_back(i);
    }
    return sight;
}

std::string Sight::signature() const {
    std::string s = screen + (transition ? "|fade" : "") + "\n";
    for (const SeenNode& n : nodes) {
        if (!n.seen) continue;
        s += n.path + " " + n.picture + (n.motion.pulses ? " p" : "") + (n.motion.sways ? " s" : "");
        // What loops keeps moving by itself: its place tells nothing.
        if (!n.loops) {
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
    for (const std::string& p : busyPaths) s += "busy " + p + "\n";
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
    if (busy) add("an action under way");
    if (transition) add("a fade runs");
    if (out.empty()) out = "no hand on screen, nothing pulsing or swaying, no action under way";
    if (interstitial) out = "the interstitial covers the screen (under it: " + out + ")";
    return out;
}

int Sight::topmostAt(mt::Vec2 p) const {
    for (size_t i = nodes.size(); i-- > 0;) {
        const SeenNode& n = nodes[i];
        if (!n.seen || handTipOf(n.picture) || n.kind == "menu_item") continue;
        if (n.box.size.width * n.box.size.height > 0.5f * kScreenW * kScreenH) continue;
        if (n.box.containsPoint(p)) return static_cast<int>(i);
    }
    return -1;
}

int Sight::findPath(const std::string& path) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].seen && nodes[i].path == path) return static_cast<int>(i);
    return -1;
}

// --- Autoplay

Autoplay::Autoplay(Runner& runner, Config config)
    : runner_(runner),
      config_(std::move(config)),
      rng_(static_cast<std::mt19937::result_type>(config_.seed)) {}

void Autoplay::step(long frames) {
    runner_.frames(frames);
}

std::string Autoplay::point(mt::Vec2 p) {
    return number(p.x) + " " + number(p.y);
}

mt::Vec2 Autoplay::clampToScreen(mt::Vec2 p) const {
    return {std::clamp(p.x, 1.f, kScreenW - 1.f), std::clamp(p.y, 1.f, kScreenH - 1.f)};
}

void Autoplay::trace(const std::string& saw, const std::string& did) {
    json_t* fields = json_object();
    json_object_set_new(fields, "saw", json_string(saw.c_str()));
    json_object_set_new(fields, "did", json_string(did.c_str()));
    mt::trace("autoplay", fields);
}

int Autoplay::run() {
    prefix();
    // What the random start went through counts as seen.
    for (const std::string& screen : runner_.summary().scenesEntered) screensSeen_.insert(screen);
    const double start = runner_.clock();
    while (!runner_.isStopped()) {
        Sight sight = look(shownScene());
        sight.interstitial = runner_.standIn().interstitialUp();
        noteScreen(sight);
        if (dayOver_) return 0;
        if (stuckCheck(sight)) return status_;
        if (runner_.clock() - start > config_.giveUpSeconds) {
            std::fprintf(config_.report, "autoplay: the day did not end within %.0f s of game time\n",
                         config_.giveUpSeconds);
            return 1;
        }
        if (sight.transition || sight.interstitial || !sight.scene) {
            step(1);
            continue;
        }
        const std::vector<Candidate> all = candidates(sight);
        const Candidate* c = choose(all, sight);
        if (!c) {
            step(1);
            continue;
        }
        perform(*c, sight);
        quietSince_ = -1;
    }
    if (dayOver_) return 0;
    std::fprintf(config_.report, "autoplay: the run stopped before the day ended\n");
    return 1;
}

void Autoplay::noteScreen(const Sight& sight) {
    const bool newVisit = sight.scene != lastScene_;
    if (newVisit) {
        lastScene_ = sight.scene;
        tried_.clear();
        const bool back = screensSeen_.count(sight.screen) > 0;
        const bool recent = lastActionAt_ >= 0 && runner_.clock() - lastActionAt_ < 5.0;
        const bool end = photoSeen_ && sight.screen == config_.homeScreen;
        if (back && recent && !end && !lastPicture_.empty()) leadsBack_.insert(lastPicture_);
        lastActionAt_ = -1;
        screensSeen_.insert(sight.screen);
        if (sight.screen == config_.photoScreen) photoSeen_ = true;
    }
    if (photoSeen_ && sight.screen == config_.homeScreen && !sight.transition) dayOver_ = true;
}

bool Autoplay::stuckCheck(const Sight& sight) {
    const double now = runner_.clock();
    // An interstitial that stays up covers every hint: the child sees only the advertisement.
    if (!sight.interstitial && (sight.hints() || sight.busy || sight.transition)) {
        quietSince_ = -1;
        return false;
    }
    if (quietSince_ < 0) quietSince_ = now;
    if (now - quietSince_ < config_.stuckSeconds - 1e-6) return false;
    const std::string what = sight.describe();
    std::fprintf(config_.report, "stuck in %s at %.3f: %s\n", sight.screen.c_str(), now, what.c_str());
    std::fflush(config_.report);
    trace(what, "stuck");
    ScriptCommand shot;
    shot.kind = ScriptCommand::Kind::Shot;
    shot.text = "stuck";
    runner_.execute(shot);
    ScriptCommand dump;
    dump.kind = ScriptCommand::Kind::Dump;
    dump.text = "stuck";
    runner_.execute(dump);
    status_ = kStuckStatus;
    return true;
}

std::vector<Autoplay::Candidate> Autoplay::candidates(const Sight& sight) const {
    std::vector<Candidate> out;
    auto add = [&](Gesture g, const std::string& key, const SeenNode& on, mt::Vec2 from, int group,
                   const std::string& saw) {
        if (on.moving || !on.enabled) return;
        Candidate c;
        c.gesture = g;
        c.key = key;
        c.picture = on.picture;
        c.from = clampToScreen(from);
        c.group = group;
        c.saw = saw;
        out.push_back(c);
    };
    // A panel over the game is closed first (a cross that does not answer is tried again only
    // after the rest: a child then taps what else is on the screen).
    for (size_t i : sight.closers) {
        const SeenNode& n = sight.nodes[i];
        add(Gesture::Tap, "close:" + n.path, n, n.centre(), 0, "close " + n.picture);
    }
    for (size_t i : sight.swaying) {
        const SeenNode& n = sight.nodes[i];
        add(Gesture::Tap, "sway:" + n.path, n, n.centre(), 1, "swaying " + n.picture);
    }
    for (const Hand& h : sight.hands) {
        const SeenNode& hand = sight.nodes[h.node];
        const mt::Vec2 tip = clampToScreen(h.tip);
        const int under = sight.topmostAt(tip);
        // Known by what it points at, so that its bobbing does not make it a new hint.
        const std::string at = under >= 0 ? sight.nodes[static_cast<size_t>(under)].path
                                          : std::to_string(static_cast<int>(tip.x / 60)) + "," +
                                                std::to_string(static_cast<int>(tip.y / 60));
        const std::string key = "hand:" + hand.path + ":" + at;
        const std::string saw = "hand " + hand.picture + " tip " + point(tip);
        add(Gesture::Tap, key + ":tap", hand, tip, 2, saw);
        if (under >= 0) {
            const SeenNode& n = sight.nodes[static_cast<size_t>(under)];
            if (distance(n.centre(), tip) > 3.f) {
                add(Gesture::Tap, key + ":on", hand, n.centre(), 2, saw + " on " + n.picture);
                if (!out.empty() && out.back().key == key + ":on") out.back().picture = n.picture;
            }
        }
        // Right beside the tip: what a child aiming at the tip would take it for.
        int beside = -1;
        float best = 60.f;
        for (size_t i = 0; i < sight.nodes.size(); ++i) {
            const SeenNode& n = sight.nodes[i];
            // Buttons are no part of the picture: back and next are pressed only as the rules say.
            if (!n.seen || handTipOf(n.picture) || n.kind == "menu_item" || n.box.containsPoint(tip))
                continue;
            if (n.box.size.width * n.box.size.height > 0.15f * kScreenW * kScreenH) continue;
            const float d = distanceToBox(tip, n.box);
            if (d < best) {
                best = d;
                beside = static_cast<int>(i);
            }
        }
        if (beside >= 0) {
            const SeenNode& n = sight.nodes[static_cast<size_t>(beside)];
            add(Gesture::Tap, key + ":beside", hand, n.centre(), 2, saw + " beside " + n.picture);
            if (!out.empty() && out.back().key == key + ":beside") out.back().picture = n.picture;
        }
        add(Gesture::Carry, key + ":carry", hand, tip, 2, saw + ": carry what lies there");
        for (size_t i : sight.pulsing) {
            const SeenNode& n = sight.nodes[i];
            if (n.box.containsPoint(tip)) continue;
            const size_t before = out.size();
            add(Gesture::Carry, key + ":bring:" + n.path, n, n.centre(), 2, saw + ": bring " + n.picture);
            if (out.size() > before) {
                out.back().hasGoal = true;
                out.back().goal = tip;
            }
        }
    }
    for (size_t i : sight.pulsing) {
        const SeenNode& n = sight.nodes[i];
        const std::string key = "pulse:" + n.path + ":" + n.picture;
        const std::string saw = "pulsing " + n.picture + " at " + point(n.centre());
        add(Gesture::Tap, key + ":tap", n, n.centre(), 3, saw);
        if (n.kind == "menu_item") continue;  // buttons are pressed, not carried
        add(Gesture::Carry, key + ":carry", n, n.centre(), 3, saw + ": carry it");
        add(Gesture::Pour, key + ":pour", n, n.centre(), 3, saw + ": pour along a line");
    }
    return out;
}

const Autoplay::Candidate* Autoplay::choose(const std::vector<Candidate>& all, const Sight&) {
    const Candidate* best = nullptr;
    auto rank = [&](const Candidate& c) {
        const auto t = tried_.find(c.key);
        return std::make_tuple(t == tried_.end() ? 0 : t->second, leadsBack_.count(c.picture) ? 1 : 0,
                               c.group, fnv1a(c.key, static_cast<uint64_t>(config_.seed)));
    };
    for (const Candidate& c : all)
        if (!best || rank(c) < rank(*best)) best = &c;
    return best;
}

void Autoplay::perform(const Candidate& c, const Sight& before) {
    ++tried_[c.key];
    lastPicture_ = c.picture;
    lastActionAt_ = runner_.clock();
    const std::string signature = before.signature();
    if (c.gesture == Gesture::Tap) {
        tap(c);
    } else {
        hold(c);
    }
    awaitReaction(signature);
}

void Autoplay::tap(const Candidate& c) {
    trace(c.saw, "tap " + point(c.from));
    runner_.touchAt(Runner::TouchPhase::Began, c.from);
    step(1);
    if (!runner_.isStopped()) runner_.touchAt(Runner::TouchPhase::Ended, c.from);
}

// Press, then move frame by frame while watching the screen: the thing pressed (the topmost
// node under the finger) is carried towards the hand's tip once a hand shows where it goes, or
// towards the candidate's goal; arrived, it is rubbed to and fro there. A pour goes down and then
// along. The finger lets go when the thing no longer follows it (the game took it), when it is
// gone, or when the time is up.
void Autoplay::hold(const Candidate& c) {
    const bool pour = c.gesture == Gesture::Pour;
    mt::Vec2 finger = c.from;
    trace(c.saw, "down " + point(finger));
    runner_.touchAt(Runner::TouchPhase::Began, finger);
    std::string moves;
    std::string heldPath;
    {
        const Sight pressed = look(shownScene());
        const int under = pressed.topmostAt(finger);
        if (under >= 0) heldPath = pressed.nodes[static_cast<size_t>(under)].path;
    }
    bool hasGoal = c.hasGoal;
    mt::Vec2 goal = c.goal;
    mt::Vec2 heldAt;
    bool heldKnown = false, followed = false;
    int lost = 0, probe = 0, rub = 0, pourLeg = 0;
    const mt::Vec2 towardsMiddle = [&] {
        const mt::Vec2 d(kScreenW / 2 - finger.x, kScreenH / 2 - finger.y);
        const float len = std::hypot(d.x, d.y);
        return len < 1.f ? mt::Vec2(1.f, 0.f) : mt::Vec2(d.x / len, d.y / len);
    }();
    // The line goes down onto the ground aslant, so that what pours moves all along it.
    const mt::Vec2 pourLow(std::min(finger.x + 120.f, kScreenW - 60.f), std::max(60.f, finger.y - 300.f));
    const float pourLeft = std::max(60.f, finger.x - 160.f),
                pourRight = std::min(kScreenW - 60.f, finger.x + 160.f);
    for (int frame = 0; frame < kHoldFrames && !runner_.isStopped(); ++frame) {
        step(1);
        if (runner_.isStopped()) break;
        const Sight now = look(shownScene());
        if (now.scene != lastScene_ || now.transition) break;
        // Is the thing still with the finger?
        const int held = heldPath.empty() ? -1 : now.findPath(heldPath);
        if (!heldPath.empty()) {
            if (held < 0) break;
            const mt::Vec2 at = now.nodes[static_cast<size_t>(held)].centre();
            if (heldKnown && frame > 1) {
                // The game took it when it stays put away from the finger.
                if (distance(at, finger) > 40.f && distance(at, heldAt) < 1.f) {
                    ++lost;
                } else {
                    lost = 0;
                    followed = true;
                }
                if (lost >= 3) break;
            }
            heldAt = at;
            heldKnown = true;
        }
        // Nothing came along with the first moves: the press was all it took (or nothing).
        if (frame >= 4 && !followed) break;
        // A hand that shows up while the thing is held tells where it goes.
        for (const Hand& h : now.hands) {
            const bool onHeld = held >= 0 && now.nodes[static_cast<size_t>(held)].box.containsPoint(h.tip);
            if (onHeld) continue;
            if (!hasGoal || distance(goal, h.tip) > 15.f) {
                hasGoal = true;
                goal = clampToScreen(h.tip);
                rub = 0;
            }
        }
        mt::Vec2 next = finger;
        if (pour) {
            // Down onto the ground, then along it and back twice.
            if (pourLeg > 4) break;
            const mt::Vec2 target =
                pourLeg == 0 ? pourLow : mt::Vec2(pourLeg % 2 ? pourRight : pourLeft, pourLow.y);
            const float d = distance(finger, target);
            if (d <= kCarryStep) {
                next = target;
                ++pourLeg;
            } else {
                next = finger + (target - finger) * (kCarryStep / d);
            }
        } else if (hasGoal) {
            // On the way to the goal; once there, to and fro over it, as a child rubs.
            static const mt::Vec2 kRub[] = {{24, 6}, {-24, -6}, {18, -8}, {-18, 8}};
            const float d = distance(finger, goal);
            if (rub == 0 && d > 4.f) {
                next = d <= kCarryStep ? goal : finger + (goal - finger) * (kCarryStep / d);
            } else if (rub < kRubFrames) {
                next = clampToScreen(goal + kRub[rub % 4]);
                ++rub;
            } else {
                break;
            }
        } else {
            if (++probe > kProbeFrames) break;
            next = clampToScreen(finger + towardsMiddle * kProbeStep);
        }
        finger = next;
        runner_.touchAt(Runner::TouchPhase::Moved, finger);
        moves += (moves.empty() ? "" : "; ") + std::string("wait 0.0333; move ") + point(finger);
    }
    if (!runner_.isStopped()) runner_.touchAt(Runner::TouchPhase::Ended, finger);
    trace(c.saw, moves + (moves.empty() ? "" : "; ") + "up " + point(finger));
}

void Autoplay::awaitReaction(const std::string& before) {
    const long frames = std::lround(config_.reactSeconds * 30.0);
    for (long i = 0; i < frames && !runner_.isStopped(); ++i) {
        step(1);
        const Sight now = look(shownScene());
        if (now.signature() != before) {
            // Let the answer begin before looking for the next hint.
            step(6);
            return;
        }
    }
    // The wait is part of what a replay must do, and tells where the hints were not enough.
    trace("no change on screen", "wait " + number(static_cast<float>(config_.reactSeconds)));
}

// --- The random start

bool Autoplay::prefixPointOk(mt::Vec2 p) {
    const Sight sight = look(shownScene());
    for (const SeenNode& n : sight.nodes) {
        if (n.picture != kExitYes) continue;
        const mt::Rect near(n.box.origin.x - 12.f, n.box.origin.y - 12.f, n.box.size.width + 24.f,
                            n.box.size.height + 24.f);
        if (near.containsPoint(p)) return false;
    }
    return true;
}

void Autoplay::prefix() {
    std::uniform_real_distribution<float> xs(0.f, kScreenW), ys(0.f, kScreenH);
    std::uniform_int_distribution<int> percent(0, 99), pause(0, 45), steps(3, 20);
    auto pick = [&](mt::Vec2& p) {
        for (int tries = 0; tries < 100; ++tries) {
            p = mt::Vec2(std::round(xs(rng_)), std::round(ys(rng_)));
            if (prefixPointOk(p)) return true;
        }
        return false;
    };
    for (int i = 0; i < config_.prefixEvents && !runner_.isStopped(); ++i) {
        step(pause(rng_));
        if (runner_.isStopped()) break;
        const int kind = percent(rng_);
        mt::Vec2 from, to;
        if (kind < 55) {
            if (!pick(from)) continue;
            trace("random start", "tap " + point(from));
            runner_.touchAt(Runner::TouchPhase::Began, from);
            step(1);
            if (!runner_.isStopped()) runner_.touchAt(Runner::TouchPhase::Ended, from);
        } else if (kind < 75) {
            if (!pick(from)) continue;
            to = mt::Vec2(std::round(xs(rng_)), std::round(ys(rng_)));
            const int n = steps(rng_);
            trace("random start", "drag " + point(from) + " " + point(to) + " " + std::to_string(n));
            runner_.touchAt(Runner::TouchPhase::Began, from);
            for (int k = 1; k <= n && !runner_.isStopped(); ++k) {
                step(1);
                const float f = static_cast<float>(k) / static_cast<float>(n);
                if (!runner_.isStopped()) runner_.touchAt(Runner::TouchPhase::Moved, from + (to - from) * f);
            }
            step(1);
            if (!runner_.isStopped()) runner_.touchAt(Runner::TouchPhase::Ended, to);
        } else {
            const char* name = kind < 90 ? "back" : kind < 95 ? "backspace" : "other";
            const mt::KeyCode code = kind < 90   ? mt::KeyCode::KEY_BACK
                                     : kind < 95 ? mt::KeyCode::KEY_BACKSPACE
                                                 : mt::KeyCode::KEY_OTHER;
            trace("random start", std::string("key ") + name);
            runner_.key(code, true);
            runner_.key(code, false);
        }
    }
}

}  // namespace host
