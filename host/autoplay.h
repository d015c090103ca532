// The autoplay: plays the day the way a child who follows the hints would, from start-up to
// the photo and home again, acting only on what the screen shows.
//
// What it looks at is the shown scene's node tree as drawn (`look`): which pictures are on the
// screen and where (world boxes in design points), visibility and opacity, which nodes pulse,
// bob or sway (`mt::runningMotionOf`), whether some action that ends by itself is under way,
// and whether the Java stand-in's interstitial covers the game. It never reads a scene's own
// state and has no script per scene; it knows the game's gestures, not the scenes:
//   - a panel's close control (`kCloseControls`) is tapped before anything else;
//   - a button that sways (the next button after the completion cue) is tapped;
//   - the pointing hand (`kHandTips`): a tap where its tip points, a tap on what lies there or
//     right beside it, or a carry of the thing under the tip or of a pulsing thing to it;
//   - a pulsing thing: a tap, a carry (press, move, and follow the hand that shows up while it
//     is held, rubbing it over what the tip points at once there), or a pour along a line.
// Candidates are tried in turn, the least tried first, ties broken by a fixed order seeded by
// SEED; after each try it waits until something changes on screen, a few seconds at most.
// A candidate that led back to a screen seen before (home, back) is tried after the others.
//
// The stuck detector: when for 10 s of game time nothing hints (no hand on screen, nothing
// pulsing or swaying, no action under way) and no transition runs, it prints "stuck in CLASS at
// T: ...", writes the shot and the dump `stuck` and ends the run with status 3. It never reaches
// into the game to get out.
//
// With `prefixEvents` K it first makes K random touches, drags and key presses (never a touch
// on the exit dialog's "yes"). Every action goes into the trace as an `autoplay` event {saw,
// did}; `did` holds script lines (joined by "; "), so a run can be replayed.
//
// Ownership: borrows the runner for the length of `run`; keeps no pointer into the game
// between frames other than for comparing what it saw (never dereferenced after a frame).
#pragma once

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/action/running_motion.h"
#include "engine/core/math.h"

namespace mt {
class Node;
class Scene;
}  // namespace mt

namespace host {

class Runner;

// The pointing hands' pictures and where each one's tip is, as fractions of the picture's own
// size (x from the left, y from the bottom): docs/assets.md lists the same.
struct HandTip {
    const char* picture;
    float x, y;
};
extern const HandTip kHandTips[2];
// Pictures of the controls that close a panel over the game.
extern const char* const kCloseControls[2];
// The exit dialog's "yes": the random prefix never touches it.
extern const char* const kExitYes;

// One node as the screen shows it.
struct SeenNode {
    std::string path;  // as in the node dump
    std::string picture;
    std::string kind;
    mt::Rect box;  // world box, design points
    mt::RunningMotion motion;
    bool moving = false;  // it or a node above it is being moved, turned or scaled
    bool loops = false;   // it runs an endless action (its box is no steady landmark)
    bool enabled = true;  // menu items: the item and its menu accept touches
    bool seen = true;     // drawn, opaque enough, on the screen and not under a full cover
    int order = 0;        // drawing order
    mt::Vec2 centre() const { return {box.getMidX(), box.getMidY()}; }
};

struct Hand {
    size_t node;  // index into Sight::nodes
    mt::Vec2 tip;
};

// What the screen shows at one moment.
struct Sight {
    const mt::Scene* scene = nullptr;
    std::string screen;  // the screen's class name
    bool transition = false;
    bool interstitial = false;
    std::vector<SeenNode> nodes;  // drawn nodes with a picture, in drawing order
    std::vector<Hand> hands;
    std::vector<size_t> pulsing, swaying, closers;
    bool busy = false;  // some action that ends by itself runs somewhere in the scene
    std::vector<std::string> busyPaths;

    bool hints() const { return !hands.empty() || !pulsing.empty() || !swaying.empty() || !closers.empty(); }
    // What changes when the game answers: pictures, places of what stands still, hints, actions.
    std::string signature() const;
    // A short text of the hints, for the trace and the stuck report.
    std::string describe() const;
    // The topmost seen node (not a hand, a button or a full-screen picture) whose box holds `p`,
    // or -1.
    int topmostAt(mt::Vec2 p) const;
    int findPath(const std::string& path) const;
};

// Looks at `scene` as drawn now.
Sight look(mt::Scene* scene);

class Autoplay {
  public:
    struct Config {
        long seed = 1;
        int prefixEvents = 0;
        double reactSeconds = 3.0;
        double stuckSeconds = 10.0;
        // A day that has not ended after this much game time ends the run (status 1).
        double giveUpSeconds = 3600.0;
        // Where the stuck report goes.
        std::FILE* report = stdout;
        // The screens that end the day: the photo, then home.
        std::string photoScreen = "GamePlaySceneSnapShot";
        std::string homeScreen = "MainMenu";
    };
    static constexpr int kStuckStatus = 3;

    Autoplay(Runner& runner, Config config);
    // 0: the day ended at home after the photo; 3: stuck; 1: the run stopped or gave up first.
    int run();

  private:
    enum class Gesture { Tap, Carry, Pour };
    struct Candidate {
        Gesture gesture;
        std::string key;      // what it is, for counting tries
        std::string picture;  // of the thing acted on, for remembering where it led
        mt::Vec2 from;
        bool hasGoal = false;
        mt::Vec2 goal;
        int group = 0;
        std::string saw;
    };

    void prefix();
    bool prefixPointOk(mt::Vec2 p);
    std::vector<Candidate> candidates(const Sight& sight) const;
    const Candidate* choose(const std::vector<Candidate>& all, const Sight& sight);
    void perform(const Candidate& c, const Sight& before);
    void tap(const Candidate& c);
    void hold(const Candidate& c);
    void awaitReaction(const std::string& before);
    void noteScreen(const Sight& sight);
    bool stuckCheck(const Sight& sight);
    void trace(const std::string& saw, const std::string& did);
    void step(long frames);
    mt::Vec2 clampToScreen(mt::Vec2 p) const;
    static std::string point(mt::Vec2 p);

    Runner& runner_;
    Config config_;
    std::mt19937 rng_;
    // Tries per candidate on this visit of a screen.
    std::map<std::string, int> tried_;
    // Pictures whose candidates led back to a screen seen before.
    std::set<std::string> leadsBack_;
    std::set<std::string> screensSeen_;
    const mt::Scene* lastScene_ = nullptr;
    std::string lastPicture_;
    double lastActionAt_ = -1;
    bool photoSeen_ = false;
    bool dayOver_ = false;
    double quietSince_ = -1;
    int status_ = 0;
};

}  // namespace host
