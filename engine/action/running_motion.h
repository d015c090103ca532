// What a node's running actions make it do on screen, told apart the way one watching it would:
// a pulse (it keeps growing and shrinking), a bob (it keeps going up and down by small steps),
// a sway (it keeps going left and right by small steps, or slanting to and fro), and whether
// something that will end is under way. Read-only: for observers such as the host's autoplay;
// it looks only at the actions themselves (their `Action::motion()` bits), never at the game.
#pragma once

namespace mt {

class Node;

struct RunningMotion {
    bool pulses = false;   // an endless action that scales
    bool bobs = false;     // an endless action that moves by steps along y only
    bool sways = false;    // an endless action that moves by steps along x only, or skews
    bool loops = false;    // some endless action moves, scales, turns or skews it (a drift too)
    bool endless = false;  // some endless action runs on it (a blink or a looped animation too)
    bool busy = false;     // an action that ends by itself (a sequence, a move, a fade ...) runs
    bool moving = false;   // such an action changes the node's place, size, turn or slant
};

// The node's own actions only (not its children's).
RunningMotion runningMotionOf(const Node* node);

}  // namespace mt
