// The autoplay: plays the day the way a child who follows the hints would, from start-up to
// the photo and home again, acting only on what the screen shows.
//
// What it looks at is the screen as drawn (host/autoplay_sight.h): what is in sight of the shown
// scene's pictures, under the banner strip and the interstitial that the Java side shows over
// the game, which nodes pulse, bob or sway. It never reads a scene's own state, nor whether a
// button is enabled (a press that does nothing shows nothing), and has no script per scene; it
// knows the game's gestures, not the scenes:
//   - a close control (`kCloseControls`: a panel's cross, the exit dialog's "no", the
//     interstitial's cross once the interstitial has been up for 3 s) is tapped before
//     anything else;
//   - a button that sways (the next button after the completion cue) is tapped;
//   - the pointing hand (`kHandTips`): a tap where its tip points, a tap on what lies there or
//     right beside it, or a carry of the thing under the tip or of a pulsing thing to it;
//   - a pulsing thing: a tap, a carry (press, move, and take to where the press points: a hand
//     that shows up while it is held, or else a thing the press itself brought into sight; once
//     there, rub it over that place), or a pour along a line.
// Candidates are tried in turn, the least tried first, ties broken by a fixed order seeded by
// SEED; after each try it waits until something changes on screen, a few seconds at most.
// A candidate that led back to a screen seen before (home, back) is tried after the others.
//
// The stuck detector: when for 10 s of game time nothing hints (no hand in sight, nothing
// pulsing or swaying) and nothing in sight moves, grows, fades or changes its picture (a timer
// or a hidden node's action is no sign of life), and no transition runs, it prints "stuck in
// CLASS at T: ...", writes the shot and the dump `stuck` and ends the run with status 3. An
// interstitial that stays up counts as stuck too, whatever is tapped on it. It never reaches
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

#include "engine/core/math.h"
#include "host/autoplay_sight.h"

namespace host {

class Runner;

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

    enum class Gesture { Tap, Carry, Pour };
    // One thing to try.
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

  private:
    void prefix();
    bool prefixPointOk(mt::Vec2 p);
    std::vector<Candidate> candidates(const Sight& sight) const;
    void handCandidates(const Sight& sight, const Hand& hand, std::vector<Candidate>& out) const;
    void pulseCandidates(const Sight& sight, size_t index, std::vector<Candidate>& out) const;
    const Candidate* choose(const std::vector<Candidate>& all);
    void perform(const Candidate& c, const Sight& before);
    void tap(const Candidate& c);
    void hold(const Candidate& c, const Sight& before);
    void awaitReaction(const std::string& before);
    // The screen now, with the Java side's views over the game (or without the interstitial).
    Sight lookNow(bool withInterstitial = true) const;
    void noteScreen(const Sight& sight);
    bool stuckCheck(const Sight& sight);
    void reportStuck(const Sight& sight);
    void trace(const std::string& saw, const std::string& did);
    void step(long frames);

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
    // When the interstitial that is up came up.
    double interstitialSince_ = -1;
    // What stood still in sight at the last look: life is a change of it.
    std::string lastStill_;
    int status_ = 0;
};

}  // namespace host
