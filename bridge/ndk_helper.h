// The native half of the message bridge to the app's Java side.
//
// Outgoing: `SendMessageWithParams` hands one JSON text to the Java class's static
// "RecieveCppMessage". Incoming: the Java side calls the native entry (bridge/native_entry.cpp)
// or, on a desktop, the host's stand-in hands the same JSON text to `handleIncoming` (through
// the game session, app/game_session.h); the first callback entry registered under the message's name then
// runs on its target node as a one-shot action, i.e. on the engine thread at the target's next action step.
//
// Ownership: entries hold their target weakly. Scenes are replaced while their entries stay in
// the table until the group is replaced, so a message for a destroyed target is dropped. The
// banner-size report (params holding "bundleid") is the exception: it is known by its params
// alone and handled here, with or without an entry or a living target. A report whose height
// does not fit the screen (`bannerHeightFits`) is dropped with one log line, as a malformed
// message is: nothing is stored, so scenes stay as they are while no banner is known.
//
// Main thread only: the table and the settings store are not locked.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bridge/bridge_value.h"
#include "engine/core/ref.h"

namespace mt {
class Node;
}

// Called with the entry's target and the message's params (a null value when there were none).
using BridgeCallback = std::function<void(mt::Node* target, const BridgeValue& data)>;

struct NDKCallbackNode {
    std::string group;
    std::string name;
    mt::WeakPtr<mt::Node> target;
    BridgeCallback callback;
};

class NDKHelper {
  public:
    static void AddSelector(const std::string& group, const std::string& name, BridgeCallback callback,
                            mt::Node* target);
    static void RemoveSelectorsInGroup(const std::string& group);
    // Empties the table (a new game session starts with none).
    static void RemoveAllSelectors();
    // The table as it stands, oldest entry first.
    static const std::vector<NDKCallbackNode>& selectors() { return selectorList; }

    // One call from the Java side: `json` is {"calling_method_name": text,
    // "calling_method_params": any} as UTF-8. Malformed JSON is reported on stderr; anything
    // else that is not a usable message is dropped quietly.
    static void handleIncoming(const std::string& json);

  private:
    static std::vector<NDKCallbackNode> selectorList;
};

// Whether a banner `heightPx` high leaves room for a scene on a screen `screenHeightPx` high
// (both in pixels): a banner is a strip along the top edge, and a reported height above a
// quarter of the screen is taken for a fault of the report, not a banner to squeeze the scenes
// below. Negative heights never fit.
bool bannerHeightFits(int heightPx, int screenHeightPx);

// Sends `name` with optional params (a null value: no params). An empty name sends nothing;
// a missing Java class or method drops the message.
void SendMessageWithParams(const std::string& name, const BridgeValue& params = BridgeValue());
