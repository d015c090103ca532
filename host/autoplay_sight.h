// What the autoplay sees of the screen at one moment: the shown scene as drawn, with the Java
// side's views over it (the banner strip, the interstitial with its close cross).
//
// A node is seen only where it is drawn and nothing drawn over it hides it: each node's own
// pictures are drawn into a draw list of their own (the pictures the frame would show, where it
// would show them), and a point of a node is in sight where its own picture is not transparent
// and no picture drawn after it is opaque there (its pixels read from the picture itself, so a
// panel's rounded corners or a cut-out hide nothing), nor the banner strip or the interstitial.
// A node counts as seen when a quarter of it is in sight; where a child would touch it is the
// point in sight nearest its middle. Pointing hands hide nothing (they point at what lies
// under their tips), nor do particles.
//
// Nothing of the game's own state is read: no enabled flags, no scene members; the actions of
// a seen node are read only as what they look like (`mt::runningMotionOf`: a pulse, a sway, a
// bob, an endless loop, a move under way).
//
// Ownership: a Sight holds its own copy of what was drawn (the pictures retained), so it can be
// asked about points after later frames; its node pointers are for identity only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/action/running_motion.h"
#include "engine/core/math.h"

namespace mt {
class Node;
class Scene;
}  // namespace mt

namespace host {

// The pointing hands' pictures and where each one's tip is, as fractions of the picture's own
// size (x from the left, y from the bottom): docs/assets.md lists the same.
struct HandTip {
    const char* picture;
    float x, y;
};
extern const HandTip kHandTips[2];
// Pictures of the controls that close a panel over the game (the interstitial's cross is known
// by the name its stand-in node has here).
extern const char* const kCloseControls[3];
extern const char* const kInterstitialCrossPicture;
// The exit dialog's "yes": never touched (it ends the day).
extern const char* const kExitYes;

// What the Java side shows over the game, in design points.
struct PhoneViews {
    float bannerHeight = 0.f;   // the banner strip along the top edge; 0: none shown
    bool interstitial = false;  // the interstitial covers everything, its cross on top
};

// One node as the screen shows it.
struct SeenNode {
    const mt::Node* node = nullptr;  // for telling nodes apart only (null for the Java side's views)
    std::string path;  // as in the node dump ("banner", "interstitial", "interstitial/cross" for
                       // the Java side's views)
    std::string picture;
    std::string kind;
    mt::Rect box;  // world box, design points
    mt::RunningMotion motion;
    bool moving = false;   // it or a node above it is being moved, turned or scaled
    bool endless = false;  // it or a node above it runs an endless action (no steady landmark)
    int opacity = 255;
    float shown = 0.f;                  // the share of where it is drawn that is in sight
    bool seen = false;                  // enough of it in sight to be noticed
    mt::Vec2 aim;                       // the point in sight nearest its middle
    int order = 0;                      // drawing order
    int firstQuad = -1, lastQuad = -1;  // its pictures in the sight's draw list
    mt::Vec2 centre() const { return {box.getMidX(), box.getMidY()}; }
};

struct Hand {
    size_t node;  // index into Sight::nodes
    mt::Vec2 tip;
};

class DrawnPictures;

struct Sight {
    const mt::Scene* scene = nullptr;
    std::string screen;  // the screen's class name
    bool transition = false;
    bool interstitial = false;
    std::vector<SeenNode> nodes;  // drawn nodes with a picture, in drawing order
    std::vector<Hand> hands;
    std::vector<size_t> pulsing, swaying, closers;
    std::shared_ptr<const DrawnPictures> drawn;

    bool hints() const { return !hands.empty() || !pulsing.empty() || !swaying.empty() || !closers.empty(); }
    // What changes when the game answers: what is seen, the places of what stands still, hints.
    std::string signature() const;
    // What is seen standing still (no hints, nothing endless): it changes only when something
    // on the screen moves, grows, fades, drains or changes its picture.
    std::string stillPicture() const;
    // A short text of the hints, for the trace and the stuck report.
    std::string describe() const;
    // The topmost node in sight at `p` (not a hand, a button or a picture of half the screen),
    // or -1.
    int topmostAt(mt::Vec2 p) const;
    // The seen node of that path, or -1.
    int findPath(const std::string& path) const;
    // The node is seen (compared by identity: the node may be gone).
    bool isSeen(const mt::Node* node) const;
    // Something drawn after node `index` (or the Java side's views) hides the point.
    bool covered(mt::Vec2 p, size_t index) const;
};

// Looks at `scene` as drawn now, under `views`.
Sight look(mt::Scene* scene, const PhoneViews& views = {});

}  // namespace host
