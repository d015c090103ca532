// One run of the game as a host drives it (the desktop host, the tests' harness): what the game
// needs to know before it starts, the Java side's messages on their way in, and the shutdown
// that lets every process-wide object of the game go, written once.
//
// The session owns no engine setup (view, renderer, files, trace): the host does that around
// it. Construct it before the application is launched; `shutDown` (or the destructor) runs after
// the host has taken down what of its own should not see the shutdown, such as its trace.
// Main thread only.
#pragma once

#include <string>
#include <vector>

class GameSession {
  public:
    struct Config {
        // "scheme://host[:port]" of the promotion server; empty: every list request fails at once.
        std::string promotionServer;
    };

    // Drops what an earlier session may have left (the promotion service, the bridge's callback
    // table) and configures the game for this one.
    explicit GameSession(const Config& config);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // One message from the Java side: the JSON text the native entry receives.
    static void deliverJavaMessage(const std::string& json);

    // The screens' class names in the order the day reaches them: the start-up (Policy, Splash,
    // MainMenu), then the ten mini-game scenes.
    static const std::vector<std::string>& sceneClasses();
    // Hands the screen `className` to the director through the game's own change of scene (the
    // event listeners dropped, a 0.5 s fade), with the settings the way to it leaves: past the
    // main menu the game is no longer on it. For a host that starts at one scene once the
    // start-up has run; false for a name that is no screen.
    static bool changeScene(const std::string& className);

    // Ends the director's scenes, then lets go of the bridge's callbacks, the promotion service,
    // the HTTP client, the settings store (written first), the audio engine and the cached
    // textures. Once only; the destructor does it if nobody has.
    void shutDown();

  private:
    bool down_ = false;
};
