#include "host/autoplay.h"

#include <jansson.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <tuple>

#include "engine/core/trace.h"
#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/input/key_code.h"
#include "engine/scene/scene.h"
#include "host/node_dump.h"
#include "host/runner.h"

namespace host {
namespace {

constexpr float kScreenW = mt::kDesignSize.width, kScreenH = mt::kDesignSize.height;
// A carried thing moves this far a frame (a child's brisk drag); a probe for a hint less.
constexpr float kCarryStep = 16.f;
constexpr float kProbeStep = 8.f;
constexpr int kProbeFrames = 12;
// How long a carry or pour may go on before the finger lets go.
constexpr int kHoldFrames = 12 * 30;
constexpr int kRubFrames = 10 * 30;
// A child looks at an interstitial for a while before finding its cross (the stand-in's own
// default closes it sooner).
constexpr double kInterstitialPatience = 3.0;
// To and fro over the goal, as a child rubs.
const mt::Vec2 kRub[] = {{24, 6}, {-24, -6}, {18, -8}, {-18, 8}};

bool isHand(const std::string& picture) {
    return std::any_of(std::begin(kHandTips), std::end(kHandTips),
                       [&](const HandTip& h) { return picture == h.picture; });
}

float distanceToBox(mt::Vec2 p, const mt::Rect& r) {
    const float dx = std::max({r.getMinX() - p.x, 0.f, p.x - r.getMaxX()});
    const float dy = std::max({r.getMinY() - p.y, 0.f, p.y - r.getMaxY()});
    return std::sqrt(dx * dx + dy * dy);
}

float distance(mt::Vec2 a, mt::Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

float area(const mt::Rect& r) {
    return r.size.width * r.size.height;
}

mt::Vec2 clampToScreen(mt::Vec2 p) {
    return {std::clamp(p.x, 1.f, kScreenW - 1.f), std::clamp(p.y, 1.f, kScreenH - 1.f)};
}

std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
    std::string s = text;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

std::string point(mt::Vec2 p) {
    return number(p.x) + " " + number(p.y);
}

uint64_t fnv1a(const std::string& text, uint64_t seed) {
    uint64_t h = 1469598103934665603ull ^ (seed * 0x9e3779b97f4a7c15ull);
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The way a finger goes: legs walked one after the other, each at most `step` a frame.
class Route {
  public:
    void clear() {
        legs_.clear();
        next_ = 0;
    }
    void add(mt::Vec2 to, float step) { legs_.push_back({to, step}); }
    // Where the finger is a frame later, or none once the way is walked.
    std::optional<mt::Vec2> advance(mt::Vec2 from) {
        if (next_ >= legs_.size()) return std::nullopt;
        const Leg& leg = legs_[next_];
        const float d = distance(from, leg.to);
        if (d <= leg.step) {
            ++next_;
            return leg.to;
        }
        return from + (leg.to - from) * (leg.step / d);
    }

  private:
    struct Leg {
        mt::Vec2 to;
        float step;
    };
    std::vector<Leg> legs_;
    size_t next_ = 0;
};

// A press held and moved frame by frame: what the finger holds, where it takes it and how.
// A carry goes to its goal and rubs there; the goal is where a hand that shows up while the
// thing is held points, or else a thing the press brought into sight; without one it probes
// towards the middle of the screen. A pour goes down onto the ground aslant, then along it and
// back twice, whatever shows up. The finger lets go when the thing no longer follows it (the
// game took it), when it is gone, or when the way is walked.
class Stroke {
  public:
    Stroke(bool pour, mt::Vec2 from, const std::optional<mt::Vec2>& goal) : pour_(pour), finger_(from) {
        if (pour_) {
            planPour();
        } else if (goal) {
            goTo(*goal);
        } else {
            planProbe();
        }
    }

    mt::Vec2 finger() const { return finger_; }

    // Right after the press: what it took, and what it showed (not the thing pressed itself,
    // which may only have come to the front).
    void pressed(const Sight& before, const Sight& after) {
        const int under = after.topmostAt(finger_);
        if (under >= 0) heldPath_ = after.nodes[static_cast<size_t>(under)].path;
        if (pour_ || goal_) return;
        for (size_t i = after.nodes.size(); i-- > 0;) {
            const SeenNode& n = after.nodes[i];
            if (!n.seen || before.isSeen(n.node) || n.box.containsPoint(finger_) || isHand(n.picture) ||
                n.kind == "menu_item" || n.kind == "stand-in" || area(n.box) > 0.15f * kScreenW * kScreenH)
                continue;
            goTo(n.aim);
            return;
        }
    }

    // This frame's screen: false when the finger lets go.
    bool watch(const Sight& now, int frame) {
        int held = -1;
        if (!heldPath_.empty()) {
            held = now.findPath(heldPath_);
            if (held < 0) return false;
            if (!stillFollows(now.nodes[static_cast<size_t>(held)].centre(), frame)) return false;
        }
        // Nothing came along with the first moves: the press was all it took (or nothing).
        if (frame >= 4 && !followed_) return false;
        if (!pour_) followHands(now, held);
        return true;
    }

    // The finger's next point, or none when the way is walked.
    std::optional<mt::Vec2> next() {
        const std::optional<mt::Vec2> to = route_.advance(finger_);
        if (to) finger_ = clampToScreen(*to);
        return to ? std::optional<mt::Vec2>(finger_) : std::nullopt;
    }

  private:
    // The game took the thing when it stays put away from the finger.
    bool stillFollows(mt::Vec2 at, int frame) {
        if (heldKnown_ && frame > 1) {
            if (distance(at, finger_) > 40.f && distance(at, heldAt_) < 1.f) {
                ++lost_;
            } else {
                lost_ = 0;
                followed_ = true;
            }
            if (lost_ >= 3) return false;
        }
        heldAt_ = at;
        heldKnown_ = true;
        return true;
    }

    // A hand that shows up while the thing is held tells where it goes.
    void followHands(const Sight& now, int held) {
        for (const Hand& h : now.hands) {
            if (held >= 0 && now.nodes[static_cast<size_t>(held)].box.containsPoint(h.tip)) continue;
            if (!goal_ || distance(*goal_, h.tip) > 15.f) goTo(clampToScreen(h.tip));
        }
    }

    void goTo(mt::Vec2 goal) {
        goal_ = goal;
        route_.clear();
        route_.add(goal, kCarryStep);
        // Reached in one frame each: the rub's strokes.
        for (int i = 0; i < kRubFrames; ++i) route_.add(clampToScreen(goal + kRub[i % 4]), kScreenW);
    }

    void planProbe() {
        const mt::Vec2 d(kScreenW / 2 - finger_.x, kScreenH / 2 - finger_.y);
        const float len = std::hypot(d.x, d.y);
        const mt::Vec2 towardsMiddle = len < 1.f ? mt::Vec2(1.f, 0.f) : mt::Vec2(d.x / len, d.y / len);
        route_.add(finger_ + towardsMiddle * (kProbeStep * kProbeFrames), kProbeStep);
    }

    void planPour() {
        // Down onto the ground aslant, so that what pours moves all along the line.
        const mt::Vec2 low(std::min(finger_.x + 120.f, kScreenW - 60.f), std::max(60.f, finger_.y - 300.f));
        const float left = std::max(60.f, finger_.x - 160.f),
                    right = std::min(kScreenW - 60.f, finger_.x + 160.f);
        route_.add(low, kCarryStep);
        for (int leg = 1; leg <= 4; ++leg) route_.add({leg % 2 ? right : left, low.y}, kCarryStep);
    }

    const bool pour_;
    mt::Vec2 finger_;
    std::optional<mt::Vec2> goal_;
    Route route_;
    // The thing held (by its path) and how it followed the finger so far.
    std::string heldPath_;
    mt::Vec2 heldAt_;
    bool heldKnown_ = false, followed_ = false;
    int lost_ = 0;
};

// A list of candidates being made: nothing under way (moved by the game) is acted on.
struct Offers {
    std::vector<Autoplay::Candidate>& out;
    Autoplay::Candidate* add(Autoplay::Gesture g, const std::string& key, const SeenNode& on, mt::Vec2 from,
                             int group, const std::string& saw) {
        if (on.moving) return nullptr;
        Autoplay::Candidate c;
        c.gesture = g;
        c.key = key;
        c.picture = on.picture;
        c.from = clampToScreen(from);
        c.group = group;
        c.saw = saw;
        out.push_back(c);
        return &out.back();
    }
};

}  // namespace

// --- Autoplay

Autoplay::Autoplay(Runner& runner, Config config)
    : runner_(runner),
      config_(std::move(config)),
      rng_(static_cast<std::mt19937::result_type>(config_.seed)) {}

void Autoplay::step(long frames) {
    runner_.frames(frames);
}

Sight Autoplay::lookNow(bool withInterstitial) const {
    const JavaStandIn& java = runner_.standIn();
    PhoneViews views;
    views.interstitial = withInterstitial && java.interstitialUp();
    if (java.bannerShown() && java.bannerHeight() > 0) {
        // The strip is as high in window pixels as the banner reports, over the whole design area.
        const float pixelsHigh = mt::Director::getInstance()->getOpenGLView()->getFrameSize().height;
        if (pixelsHigh > 0.f)
            views.bannerHeight =
                std::min(kScreenH, static_cast<float>(java.bannerHeight()) * kScreenH / pixelsHigh);
    }
    return look(shownScene(), views);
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
        const Sight sight = lookNow();
        if (!sight.interstitial) {
            interstitialSince_ = -1;
        } else if (interstitialSince_ < 0) {
            interstitialSince_ = runner_.clock();
        }
        noteScreen(sight);
        if (dayOver_) return 0;
        if (stuckCheck(sight)) return status_;
        if (runner_.clock() - start > config_.giveUpSeconds) {
            std::fprintf(config_.report, "autoplay: the day did not end within %.0f s of game time\n",
                         config_.giveUpSeconds);
            return 1;
        }
        const std::vector<Candidate> all =
            sight.transition || !sight.scene ? std::vector<Candidate>() : candidates(sight);
        const Candidate* c = choose(all);
        if (!c) {
            step(1);
            continue;
        }
        perform(*c, sight);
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
    const std::string still = sight.stillPicture();
    const bool moved = still != lastStill_;
    lastStill_ = still;
    // An interstitial that stays up covers the game: neither its cross nor what lies under it
    // is a way on while it is there.
    if (!sight.interstitial && (sight.hints() || moved || sight.transition)) {
        quietSince_ = -1;
        return false;
    }
    const double now = runner_.clock();
    if (quietSince_ < 0) quietSince_ = now;
    if (now - quietSince_ < config_.stuckSeconds - 1e-6) return false;
    reportStuck(sight);
    return true;
}

void Autoplay::reportStuck(const Sight& sight) {
    std::string what = sight.describe();
    if (sight.interstitial)
        what = "the interstitial covers the screen (under it: " + lookNow(false).describe() + ")";
    std::fprintf(config_.report, "stuck in %s at %.3f: %s\n", sight.screen.c_str(), runner_.clock(),
                 what.c_str());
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
}

// --- What to try

std::vector<Autoplay::Candidate> Autoplay::candidates(const Sight& sight) const {
    std::vector<Candidate> out;
    Offers offers{out};
    // A panel over the game is closed first (a cross that does not answer is tried again only
    // after the rest: a child then taps what else is on the screen).
    for (size_t i : sight.closers) {
        const SeenNode& n = sight.nodes[i];
        if (n.picture == kInterstitialCrossPicture &&
            runner_.clock() - interstitialSince_ < kInterstitialPatience)
            continue;
        offers.add(Gesture::Tap, "close:" + n.path, n, n.aim, 0, "close " + n.picture);
    }
    for (size_t i : sight.swaying) {
        const SeenNode& n = sight.nodes[i];
        offers.add(Gesture::Tap, "sway:" + n.path, n, n.aim, 1, "swaying " + n.picture);
    }
    for (const Hand& h : sight.hands) handCandidates(sight, h, out);
    for (size_t i : sight.pulsing) pulseCandidates(sight, i, out);
    return out;
}

void Autoplay::handCandidates(const Sight& sight, const Hand& h, std::vector<Candidate>& out) const {
    Offers offers{out};
    const SeenNode& hand = sight.nodes[h.node];
    const mt::Vec2 tip = clampToScreen(h.tip);
    const int under = sight.topmostAt(tip);
    // Known by what it points at, so that its bobbing does not make it a new hint.
    const std::string at = under >= 0 ? sight.nodes[static_cast<size_t>(under)].path
                                      : std::to_string(static_cast<int>(tip.x / 60)) + "," +
                                            std::to_string(static_cast<int>(tip.y / 60));
    const std::string key = "hand:" + hand.path + ":" + at;
    const std::string saw = "hand " + hand.picture + " tip " + point(tip);
    offers.add(Gesture::Tap, key + ":tap", hand, tip, 2, saw);
    // What it points at, and what lies right beside the tip (what a child aiming at the tip
    // would take it for); never "yes", which ends the day.
    auto tapOn = [&](int index, const char* how) {
        const SeenNode& n = sight.nodes[static_cast<size_t>(index)];
        if (n.picture == kExitYes) return;
        if (Candidate* c =
                offers.add(Gesture::Tap, key + ":" + how, hand, n.aim, 2, saw + " " + how + " " + n.picture))
            c->picture = n.picture;
    };
    if (under >= 0 && distance(sight.nodes[static_cast<size_t>(under)].aim, tip) > 3.f) tapOn(under, "on");
    int beside = -1;
    float best = 60.f;
    for (size_t i = 0; i < sight.nodes.size(); ++i) {
        const SeenNode& n = sight.nodes[i];
        // Buttons are no part of the picture: back and next are pressed only as the rules say.
        if (!n.seen || isHand(n.picture) || n.kind == "menu_item" || n.kind == "stand-in" ||
            n.box.containsPoint(tip) || area(n.box) > 0.15f * kScreenW * kScreenH)
            continue;
        const float d = distanceToBox(tip, n.box);
        if (d < best) {
            best = d;
            beside = static_cast<int>(i);
        }
    }
    if (beside >= 0) tapOn(beside, "beside");
    offers.add(Gesture::Carry, key + ":carry", hand, tip, 2, saw + ": carry what lies there");
    for (size_t i : sight.pulsing) {
        const SeenNode& n = sight.nodes[i];
        if (n.box.containsPoint(tip)) continue;
        if (Candidate* c = offers.add(Gesture::Carry, key + ":bring:" + n.path, n, n.aim, 2,
                                      saw + ": bring " + n.picture)) {
            c->hasGoal = true;
            c->goal = tip;
        }
    }
}

void Autoplay::pulseCandidates(const Sight& sight, size_t index, std::vector<Candidate>& out) const {
    Offers offers{out};
    const SeenNode& n = sight.nodes[index];
    const std::string key = "pulse:" + n.path + ":" + n.picture;
    const std::string saw = "pulsing " + n.picture + " at " + point(n.aim);
    offers.add(Gesture::Tap, key + ":tap", n, n.aim, 3, saw);
    if (n.kind == "menu_item") return;  // buttons are pressed, not carried
    offers.add(Gesture::Carry, key + ":carry", n, n.aim, 3, saw + ": carry it");
    offers.add(Gesture::Pour, key + ":pour", n, n.aim, 3, saw + ": pour along a line");
}

const Autoplay::Candidate* Autoplay::choose(const std::vector<Candidate>& all) {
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

// --- Gestures

void Autoplay::perform(const Candidate& c, const Sight& before) {
    ++tried_[c.key];
    lastPicture_ = c.picture;
    lastActionAt_ = runner_.clock();
    const std::string signature = before.signature();
    if (c.gesture == Gesture::Tap) {
        tap(c);
    } else {
        hold(c, before);
    }
    awaitReaction(signature);
}

void Autoplay::tap(const Candidate& c) {
    trace(c.saw, "tap " + point(c.from));
    runner_.touchAt(Runner::TouchPhase::Began, c.from);
    step(1);
    if (!runner_.isStopped()) runner_.touchAt(Runner::TouchPhase::Ended, c.from);
}

void Autoplay::hold(const Candidate& c, const Sight& before) {
    Stroke stroke(c.gesture == Gesture::Pour, c.from,
                  c.hasGoal ? std::optional<mt::Vec2>(c.goal) : std::nullopt);
    trace(c.saw, "down " + point(c.from));
    runner_.touchAt(Runner::TouchPhase::Began, c.from);
    stroke.pressed(before, lookNow());
    std::string moves;
    for (int frame = 0; frame < kHoldFrames && !runner_.isStopped(); ++frame) {
        step(1);
        if (runner_.isStopped()) break;
        const Sight now = lookNow();
        if (now.scene != lastScene_ || now.transition || !stroke.watch(now, frame)) break;
        const std::optional<mt::Vec2> to = stroke.next();
        if (!to) break;
        runner_.touchAt(Runner::TouchPhase::Moved, *to);
        moves += (moves.empty() ? "" : "; ") + std::string("wait 0.0333; move ") + point(*to);
    }
    if (!runner_.isStopped()) runner_.touchAt(Runner::TouchPhase::Ended, stroke.finger());
    trace(c.saw, moves + (moves.empty() ? "" : "; ") + "up " + point(stroke.finger()));
}

void Autoplay::awaitReaction(const std::string& before) {
    const long frames = std::lround(config_.reactSeconds * 30.0);
    for (long i = 0; i < frames && !runner_.isStopped(); ++i) {
        step(1);
        if (lookNow().signature() != before) {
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
    const Sight sight = lookNow();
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
