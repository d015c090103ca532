// A headless game for tests: real engine, real bridge, null audio, no renderer, on the virtual
// clock. It points FileUtils at the built asset pack and a fresh writable folder, sizes the
// window, stands in for the Java side (recording every outgoing message) and records the trace
// events, log lines, stderr lines and scene changes ("scene" / "entered" with the layer's class
// name) the game produces, each with its game time.
//
// Time only moves through advance()/tap(): frames of the director's interval (1/30 s); nothing
// sleeps. One harness at a time (the engine's singletons are process-wide); the destructor puts
// them back.
#pragma once

#include <jansson.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "engine/core/math.h"
#include "engine/input/key_code.h"
#include "support/temp_dir.h"

namespace mt {
class Layer;
class Node;
class Scene;
}  // namespace mt

class GameHarness {
  public:
    struct Event {
        double t;
        std::string ev;
        std::string fields;  // the event's fields as compact JSON
    };
    struct Options {
        float windowWidth = 960.f;
        float windowHeight = 640.f;
        // Answers the stand-in gives: returns false to play a missing Java method.
        std::function<bool(const std::string& json)> javaSide;
    };

    GameHarness() : GameHarness(Options()) {}
    explicit GameHarness(const Options& options);
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    // Starts the game as the Java activity would (GameApp's launch).
    void launch();
    // Runs `scene` as the first scene (no transition), with the view set up as at launch.
    void runScene(mt::Scene* scene);

    // Whole frames covering `seconds` of game time.
    void advance(double seconds);
    // A touch at a design point: begins, one frame later ends there.
    void tap(float x, float y);
    void key(mt::KeyCode code);
    // The Java side calls the native entry with `json`.
    void sendJava(const std::string& json);

    double now() const;
    const std::string& writablePath() const { return writable_; }

    // The running screen (the incoming one during a fade), its layer and the layer's class name.
    mt::Scene* scene() const;
    mt::Layer* layer() const;
    std::string screen() const;
    template <class T>
    T* layerAs() const {
        return dynamic_cast<T*>(layer());
    }

    // First node of the running screen's tree (depth first) showing `picture`, or null.
    mt::Node* findByPicture(const std::string& picture) const;
    // Every node of the tree showing `picture`.
    std::vector<mt::Node*> findAllByPicture(const std::string& picture) const;

    // What was recorded, in order. `ev` empty: every event.
    std::vector<Event> events(const std::string& ev = "") const;
    // The texts handed to the Java side, with their times.
    std::vector<Event> bridgeOut() const { return events("bridge_out"); }
    // A field of a recorded event: the text of a string, the compact JSON of anything else, ""
    // when absent.
    static std::string field(const Event& event, const char* key);
    // Names of the messages sent to the Java side since `from` (game time).
    std::vector<std::string> sentNames(double from = 0.0) const;
    // Files of the sound effects started since `from` (game time), in order.
    std::vector<std::string> effectsSince(double from = 0.0) const;
    std::vector<Event> logLines() const { return events("log"); }
    // True when a log line equal to `text` was recorded.
    bool logged(const std::string& text) const;
    void clearEvents() { events_.clear(); }

  private:
    std::unique_ptr<GameSession> session_;
    mt::test::TempDir folder_{"mt-game"};  // the writable folder
    std::string writable_ = folder_.str() + "/";
    std::vector<Event> events_;
};
