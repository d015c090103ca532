#include "host/monkey.h"

#include <jansson.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/trace.h"
#include "engine/director/director.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "host/node_dump.h"
#include "host/runner.h"
#include "host/script.h"

namespace host {
namespace {

constexpr float kDesignWidth = mt::kDesignSize.width;
constexpr float kDesignHeight = mt::kDesignSize.height;
// Pictures the monkey knows by sight.
constexpr const char* kNextPicture = "next_btn.png";
constexpr const char* kYesPicture = "exitMenu/yes.png";
constexpr const char* kNoPicture = "exitMenu/no.png";
// Touches never begin this close to the "yes" picture (the view's pixel rounding stays far below).
constexpr float kYesMargin = 6.f;
// The end check: how long to wait for the interstitial to go, and for the screen to settle, and
// how many times to look (and press back) before the screen counts as stranded.
constexpr int kInterstitialWaits = 30;
constexpr const char* kSettle = "wait 3";
constexpr int kEndRounds = 4;

const mt::Rect kDesignArea(0.f, 0.f, kDesignWidth, kDesignHeight);

bool overlaps(const mt::Rect& a, const mt::Rect& b) {
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

mt::Rect clipped(const mt::Rect& r, const mt::Rect& to) {
    const float x0 = std::max(r.origin.x, to.origin.x), y0 = std::max(r.origin.y, to.origin.y);
    const float x1 = std::min(r.origin.x + r.size.width, to.origin.x + to.size.width);
    const float y1 = std::min(r.origin.y + r.size.height, to.origin.y + to.size.height);
    return mt::Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
}

std::string format(const char* pattern, double a, double b = 0, double c = 0, double d = 0, double e = 0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b, c, d, e);
    return text;
}

// Messages the Java side sends (or might, broken): the game's callback names, the banner-size
// report, unknown names, wrong types, and texts that are not JSON at all. No '#' (a script
// comment) and no white space at either end, so each survives the trip through a script line.
const char* const kWellFormed[] = {
    R"({"calling_method_name":"onCloseReturn"})",
    R"({"calling_method_name":"onCloseReturn","calling_method_params":{}})",
    R"({"calling_method_name":"returnFromAD","calling_method_params":{"ok":true}})",
    R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"100"}})",
    R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"0"}})",
    R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"700"}})",
    R"({"calling_method_name":"somethingNew","calling_method_params":[1,2,3]})",
};
const char* const kMalformed[] = {
    R"({"calling_method_name":)",
    R"({"calling_method_name":5,"calling_method_params":"x"})",
    R"({"calling_method_params":{"bundleid":7}})",
    R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"-40"}})",
    R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"99999999999999999999"}})",
    R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"abc"}})",
    R"({"calling_method_name":"","calling_method_params":null})",
    R"([["calling_method_name"]])",
    R"(null)",
    R"("onCloseReturn")",
    R"({"calling_method_name":"onCloseReturn"}})",
    R"({"calling_method_name":"on\u0000Close"})",
};
// Characters of made-up garbage.
constexpr char kGarbage[] = "{}[]\":,.-+0123456789eEtrufalsn\\/abcxyz_";

}  // namespace

// A node as drawn now.
struct Monkey::Seen {
    mt::Rect box;         // world box, in design coordinates
    bool shown = false;   // it and every ancestor visible, not fully transparent
    bool button = false;  // a menu item, enabled, in an enabled menu
    bool next = false;    // the next button
    bool yes = false;     // the exit panel's "yes" (shown or not)
    bool no = false;      // the exit panel's "no"
    bool moving = false;  // running actions (hints pulse, sway or run a sequence)
};

Monkey::Monkey(Runner& runner, const MonkeySpec& spec) : runner_(runner), spec_(spec), rng_(spec.seed) {}

std::vector<Monkey::Seen> Monkey::look() const {
    std::vector<Seen> seen;
    struct Walker {
        std::vector<Seen>& out;
        void walk(mt::Node* node, bool shown, bool menuOn) {
            for (mt::Node* child : node->getChildren()) {
                Seen s;
                const mt::Size size = child->getContentSize();
                s.box =
                    child->getNodeToWorldTransform().applyToRect(mt::Rect(0.f, 0.f, size.width, size.height));
                s.shown = shown && child->isVisible() && child->getOpacity() > 0;
                bool childMenuOn = menuOn;
                if (auto* menu = dynamic_cast<mt::Menu*>(child)) childMenuOn = menuOn && menu->isEnabled();
                const std::string picture = child->getPictureName();
                if (auto* item = dynamic_cast<mt::MenuItemImage*>(child))
                    s.button = menuOn && item->isEnabled();
                s.next = picture == kNextPicture;
                s.yes = picture == kYesPicture;
                s.no = picture == kNoPicture;
                s.moving = child->getNumberOfRunningActions() > 0;
                out.push_back(s);
                walk(child, s.shown, childMenuOn);
            }
        }
    } walker{seen};
    if (mt::Scene* scene = shownScene()) walker.walk(scene, true, true);
    return seen;
}

bool Monkey::startAllowed(mt::Vec2 p, const std::vector<Seen>& seen) const {
    for (const Seen& s : seen) {
        if (!s.yes) continue;
        const mt::Rect r = s.box;
        if (p.x >= r.origin.x - kYesMargin && p.x <= r.origin.x + r.size.width + kYesMargin &&
            p.y >= r.origin.y - kYesMargin && p.y <= r.origin.y + r.size.height + kYesMargin)
            return false;
    }
    return true;
}

mt::Vec2 Monkey::pointIn(const mt::Rect& box) {
    const mt::Rect r = clipped(box, kDesignArea);
    return mt::Vec2(static_cast<float>(uniform(r.origin.x, r.origin.x + r.size.width)),
                    static_cast<float>(uniform(r.origin.y, r.origin.y + r.size.height)));
}

mt::Vec2 Monkey::anyPoint() {
    return pointIn(kDesignArea);
}

std::string Monkey::tapOnNode(const std::vector<Seen>& seen) {
    // Weighted: the next button leads through the day; buttons and moving nodes are what a
    // child goes for; any other drawn node now and then.
    std::vector<std::pair<size_t, uint64_t>> weighted;
    uint64_t total = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        const Seen& s = seen[i];
        if (!s.shown || s.yes || !overlaps(s.box, kDesignArea) ||
            clipped(s.box, kDesignArea).size.width < 1.f || clipped(s.box, kDesignArea).size.height < 1.f)
            continue;
        const uint64_t w = s.next && s.button ? 60 : s.button ? 8 : s.moving ? 3 : 1;
        weighted.emplace_back(i, w);
        total += w;
    }
    if (total == 0) return {};
    uint64_t pick = below(total);
    for (const auto& [i, w] : weighted) {
        if (pick >= w) {
            pick -= w;
            continue;
        }
        for (int attempt = 0; attempt < 8; ++attempt) {
            const mt::Vec2 p = pointIn(seen[i].box);
            if (startAllowed(p, seen)) return format("tap %.1f %.1f", p.x, p.y);
        }
        return {};
    }
    return {};
}

std::string Monkey::drag(const std::vector<Seen>& seen) {
    mt::Vec2 from = anyPoint();
    // Most drags start on something drawn (tools, food, clothes are dragged).
    if (below(3) != 0) {
        std::vector<size_t> shown;
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i].shown && !seen[i].yes && overlaps(seen[i].box, kDesignArea)) shown.push_back(i);
        if (!shown.empty()) from = pointIn(seen[shown[below(shown.size())]].box);
    }
    if (!startAllowed(from, seen)) return {};
    const mt::Vec2 to = anyPoint();
    return format("drag %.1f %.1f %.1f %.1f %.0f", from.x, from.y, to.x, to.y,
                  static_cast<double>(1 + below(30)));
}

std::string Monkey::stray(const std::vector<Seen>& seen) {
    const mt::Vec2 p = anyPoint();
    switch (below(3)) {
        case 0:
            if (!startAllowed(p, seen)) return {};
            return format("down %.1f %.1f", p.x, p.y);
        case 1:
            return format("move %.1f %.1f", p.x, p.y);
        default:
            return format("up %.1f %.1f", p.x, p.y);
    }
}

std::string Monkey::javaMessage() {
    const uint64_t kind = below(10);
    if (kind < 6) return std::string("java ") + kWellFormed[below(std::size(kWellFormed))];
    if (kind < 9) return std::string("java ") + kMalformed[below(std::size(kMalformed))];
    std::string garbage;
    const uint64_t length = 1 + below(40);
    for (uint64_t i = 0; i < length; ++i) garbage += kGarbage[below(sizeof kGarbage - 1)];
    return "java " + garbage;
}

std::string Monkey::nextLine() {
    if (!queued_.empty()) {
        std::string line = queued_.front();
        queued_.erase(queued_.begin());
        return line;
    }
    const std::vector<Seen> seen = look();
    std::string line;
    const uint64_t roll = below(100);
    if (roll < 40) {
        line = tapOnNode(seen);
    } else if (roll < 50) {
        const mt::Vec2 p = anyPoint();
        if (startAllowed(p, seen)) line = format("tap %.1f %.1f", p.x, p.y);
    } else if (roll < 60) {
        line = drag(seen);
    } else if (roll < 66) {
        line = stray(seen);
    } else if (roll < 86) {
        // Mostly short pauses; now and then long enough for a sequence or a panel to end.
        line = format("wait %.2f", below(5) == 0 ? uniform(1.5, 6.0) : uniform(0.05, 1.5));
    } else if (roll < 92) {
        const uint64_t k = below(20);
        line = k < 12 ? "key back" : k < 17 ? "key backspace" : "key other";
    } else if (roll < 94) {
        line = "background";
        queued_.push_back(format("wait %.2f", uniform(0.0, 2.0)));
        queued_.push_back("foreground");
    } else {
        line = javaMessage();
    }
    return line.empty() ? format("wait %.2f", uniform(0.05, 0.5)) : line;
}

void Monkey::play(const std::string& line) {
    std::string error;
    const std::optional<Script> parsed = parseScript(line, error);
    // Every line is made here; one that does not parse back is the monkey's own fault.
    if (!parsed || parsed->commands.size() != 1) {
        std::fprintf(stderr, "meadowtale: monkey made an unplayable line \"%s\": %s\n", line.c_str(),
                     error.c_str());
        return;
    }
    json_t* fields = json_object();
    json_object_set_new(fields, "did", json_string(line.c_str()));
    mt::trace("monkey", fields);
    ++played_;
    runner_.execute(parsed->commands.front());
}

bool Monkey::wayOn() {
    auto showing = [](const std::vector<Seen>& seen, bool Seen::*what) {
        return std::any_of(seen.begin(), seen.end(), [&](const Seen& s) {
            return s.*what && s.shown && overlaps(clipped(s.box, kDesignArea), kDesignArea);
        });
    };
    // A screen that is still loading (its panel up, an interstitial coming) is given the time a
    // child would wait; only a screen that offers nothing for all of it is stranded.
    for (int round = 0; round < kEndRounds && !runner_.isStopped(); ++round) {
        for (int i = 0; i < kInterstitialWaits && runner_.standIn().interstitialUp() && !runner_.isStopped();
             ++i)
            play("wait 1");
        play(kSettle);
        const std::vector<Seen> seen = look();
        if (showing(seen, &Seen::no) || showing(seen, &Seen::button)) return true;
        play("key back");
        play(kSettle);
        if (showing(look(), &Seen::no)) return true;
    }
    return runner_.isStopped();
}

int Monkey::run() {
    for (long i = 0; i < spec_.events && !runner_.isStopped(); ++i) play(nextLine());
    // A foreground still owed is part of the last act.
    while (!queued_.empty() && !runner_.isStopped()) play(nextLine());
    if (runner_.isStopped()) return 0;  // the game ended or the run's time is up: no screen to judge
    if (wayOn()) return 0;

    const std::string scene = screenClassName(shownScene());
    std::string error;
    const std::optional<Script> outputs = parseScript("shot stuck\ndump stuck\n", error);
    for (const ScriptCommand& c : outputs->commands) runner_.execute(c);
    std::fprintf(stderr,
                 "monkey: no way on in %s at %.3f: no exit panel after the back key, no button to press\n",
                 scene.c_str(), runner_.clock());
    return kNoWayOnStatus;
}

}  // namespace host
