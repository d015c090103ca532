// The monkey (--monkey SEED[:EVENTS]): random input across the whole day, as a child mashing the
// screen would give it, to shake out crashes and screens that strand the player.
//
// Each act is one script line (host/script.h), chosen from what is drawn now and played through
// the runner exactly as a script would play it: taps, partly on the drawn boxes of visible nodes
// (the next button most of all, so that the run moves through the day, then buttons and nodes
// that are being animated); drags; stray downs, moves and ups; waits; the back, backspace and an
// ignored key; background and foreground; messages from the Java side, well-formed, malformed and
// at any time. Every act is recorded as a trace "monkey" event {did: the line}, written before it
// is played, so the run's monkey lines, played as a script, replay it.
//
// The monkey reads the drawn node tree only (visibility, pictures, world boxes, enabled menus),
// never a scene's state. It never begins a touch on the exit panel's "yes" picture, wherever that
// is drawn (or hidden).
//
// At the end of the events the screen must still have a way on: once the interstitial is gone and
// the screen has settled, the exit panel's "no" is showing, or a visible button of an enabled
// menu is on screen, or the back key opens the exit panel. A screen still loading is looked at a
// few times, 6 s apart (these acts are recorded too). Otherwise the monkey writes a shot and a
// dump named "stuck", prints "monkey: no way on in CLASS at T" and the run fails.
//
// Same seed, same acts: the monkey has its own generator (the game's stays seeded by --seed), and
// the game is deterministic on the virtual clock where no real server's timing enters.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "host/options.h"

namespace host {

class Runner;

class Monkey {
  public:
    // Exit status of a run that ends with no way on.
    static constexpr int kNoWayOnStatus = 3;

    Monkey(Runner& runner, const MonkeySpec& spec);

    // Plays the events and checks the end. Returns 0, or kNoWayOnStatus (message printed).
    int run();
    // Acts played so far, the end check's included.
    long actsPlayed() const { return played_; }

  private:
    struct Seen;
    std::vector<Seen> look() const;
    // The next act as a script line.
    std::string nextLine();
    std::string tapOnNode(const std::vector<Seen>& seen);
    std::string drag(const std::vector<Seen>& seen);
    std::string stray(const std::vector<Seen>& seen);
    std::string javaMessage();
    // Records and plays one line.
    void play(const std::string& line);
    bool wayOn();
    bool startAllowed(mt::Vec2 p, const std::vector<Seen>& seen) const;
    mt::Vec2 pointIn(const mt::Rect& box);
    mt::Vec2 anyPoint();

    uint64_t below(uint64_t n) { return n ? rng_() % n : 0; }
    double uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(rng_() >> 11) * 0x1p-53;
    }

    Runner& runner_;
    MonkeySpec spec_;
    std::mt19937_64 rng_;
    long played_ = 0;
    // Acts queued to follow the one chosen (a foreground after a background).
    std::vector<std::string> queued_;
};

}  // namespace host
