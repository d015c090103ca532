// The runner: plays the phone around the game. It sets up the engine (files, writable folder,
// audio, view, renderer, random seed, promotion server address, Java stand-in, platform hooks,
// trace), launches the application object, then steps frames and carries out script commands.
//
// Frames: one `Director::mainLoop(interval)` each (1/30 s). The run's clock (`clock()`, the "t"
// of the trace, --seconds, the stand-in's timing) counts every frame stepped, like the phone's
// clock: it matches the director's total time while the frame loop runs, and goes on while the
// app is in the background, where the game's own clock stands still (else a wait in the
// background would pass no time and a run left there would never reach --seconds). Headless
// frames run as fast as the machine allows, except that while an HTTP request, a download or a
// screen capture is outstanding the clock advances no faster than real time; a window's frames
// always keep real time. A headless frame is drawn only when its picture is needed (a shot, a
// screen capture) unless --draw-every-frame asks for every one, as a window draws. Between frames the Java
// stand-in hands over its due answers and the screen its input.
//
// Script commands run in order at the current game time; only wait, tap and drag step frames:
//   wait S               round(S / interval) frames
//   tap X Y              down now, one frame, up
//   down / move / up     one touch event now
//   drag X1 Y1 X2 Y2 N   down at 1; N times one frame then a move, evenly spaced to 2; one
//                        frame; up at 2
//   key back|backspace|other, background, foreground, java TEXT, quit: now
//   shot NAME            OUT/NAME.png of the next frame, as drawn (of the frame now if none
//                        follows)
//   dump NAME            OUT/NAME.json: the node dump of the shown scene (node_dump.h)
//   expect ...           checks the shown scene (host/expectations.h); `expect scene` steps
//                        frames until the scene is the one named, 2 s of game time at most. One
//                        that does not hold prints one line saying what was expected and what
//                        was there, and ends the run with status 4.
// With --scene CLASS the start-up runs first as it always does: up to CLASS itself when it is
// one of the start-up's screens, else until the main menu has been entered, when the game's own
// change of scene hands CLASS over (GameSession::changeScene); the script begins once CLASS is
// the shown scene.
// Design points become window pixels through the view and go through the dispatcher's pixel
// entry, as a real touch does. While the stand-in's interstitial is up, touches and keys go to
// it: a game touch that it interrupts is cancelled, and a touch that began on it stays its own;
// a tap on its cross and the back key close it.
// A touch that begins on the shown banner strip is the banner's to its end; a game touch that
// moves over the strip (or under a strip shown meanwhile) stays the game's, as a phone's views
// keep the finger that went down on them.
//
// Trace events of the runner: "scene" / "entered" {class}, "background", "foreground",
// "exit" {status}; the engine and the game report the rest through the trace sink. "exit" is
// the last line: on a phone nothing follows the end of the process, so what the game still does
// on its way out of the call that ended it (the rest of a touch's listeners) is not recorded.
//
// Ownership: one Runner at a time (the engine's singletons are process-wide); its destructor
// shuts the game and the engine down and puts the singletons back, so another may follow.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/input/key_code.h"
#include "engine/platform/platform.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture.h"
#include "host/java_standin.h"
#include "host/options.h"
#include "host/promo_server.h"
#include "host/script.h"
#include "host/shot_writer.h"
#include "host/trace_writer.h"

namespace mt {
class Application;
class GLView;
}  // namespace mt

namespace host {

class Screen;

class Runner : public mt::PlatformHost {
  public:
    // A run that sets no --seconds and has no script plays this much of the start-up (or of the
    // scene --scene starts at).
    static constexpr double kDefaultSeconds = 10.0;
    // The exit status of a run whose script's expectation did not hold.
    static constexpr int kExpectFailedStatus = 4;
    // --scene: game seconds the start-up is given to reach the main menu.
    static constexpr double kStartUpSeconds = 30.0;
    static constexpr int kTouchId = 1;
    enum class TouchPhase { Began, Moved, Ended };

    Runner(const Options& options, Screen& screen);
    ~Runner() override;
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Engine, trace, stand-in and promotion server. False with a message for the user.
    bool setUp(std::string& error);
    // Takes the application object and runs its launch hooks. False when it refuses to launch.
    bool launch(std::unique_ptr<mt::Application> app);

    // Plays `script` (may be null) to its end, or to --seconds, or until the game ends, the
    // user closes the window or `quit`. Returns the exit status. With --autoplay the autoplay
    // plays instead (host/autoplay.h) and its status is the run's.
    int run(const Script* script);

    // --- The pieces `run` is made of (tests drive them one by one)
    void execute(const ScriptCommand& command);
    // The end of a run: a shot still waiting gets the frame as it stands; the trace is flushed.
    void finish();
    // `count` frames (fewer when the run stops meanwhile).
    void frames(long count);
    // Input in window pixels, as the screen reports it. `source`: which finger (the front end's
    // id); the first finger down is the runner's one touch, a further finger at the same time
    // goes straight to the game (unless the interstitial is up).
    void touch(TouchPhase phase, mt::Vec2 pixels, int source = kTouchId);
    // Input at a design point: through the view into window pixels, then as above.
    void touchAt(TouchPhase phase, mt::Vec2 designPoint);
    // A script's point: a design point, or after `space layer` a point of the shown scene's
    // layer, converted to where it is drawn at this moment; then as `touchAt`.
    void scriptTouch(TouchPhase phase, mt::Vec2 point);
    void key(mt::KeyCode code, bool pressed);
    void enterBackground();
    void enterForeground();
    // One frame is the director's frame between these two (the window's front end calls them
    // around the frame it steps): false from beforeFrame when the run has stopped.
    bool beforeFrame();
    void afterFrame();
    // Ends the run after the current step (window closed, `quit`).
    void stop() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

    // --- What the run did
    struct Summary {
        unsigned long frames = 0;
        std::vector<std::string> scenesEntered;
        int shotsWritten = 0;
        int dumpsWritten = 0;
        int filesFailed = 0;
        // Drawn on the GPU: the most draw calls a shot's frame took, and which shot that was.
        int heaviestDrawCalls = 0;
        std::string heaviestShot;
    };
    // Shots are encoded on their own threads: the summary counts those settled so far (all of
    // them once the run has finished, or after `settleShots`).
    const Summary& summary() const { return summary_; }
    // Waits for the shots taken so far to be drawn (headless, a shot's frame is drawn once its
    // pictures are decoded) and written, and counts them.
    void settleShots();
    std::string summaryText() const;
    // The exit status so far: 4 when an expectation did not hold; the game's own when it ended
    // the process; 1 when a shot or dump could not be written; else 0.
    int exitStatus() const;
    bool gameExited() const { return gameStatus_.has_value(); }
    // Game seconds since start on the run's clock (see the top of this file).
    double clock() const;
    const JavaStandIn& standIn() const { return *standIn_; }
    const std::string& writablePath() const { return writable_; }
    // Address the game was given ("" with --promo off).
    const std::string& promoAddress() const { return promoAddress_; }

    // --- mt::PlatformHost
    void openURL(const std::string& url) override;
    void exitProcess(int status) override;

  private:
    // The steps of setUp, in order: the trace; the asset root and the writable folder; the
    // promotion server, the game session and the Java stand-in; the view and the renderer.
    bool openTrace(std::string& error);
    bool setUpFiles(std::string& error);
    bool startGame(std::string& error);
    void setUpDirector();
    void frame();
    // Keeps real time while the wall clock matters (a window, or outstanding network work).
    void pace();
    bool inputBlocked();
    // The window point lies on the cross of an interstitial that is up.
    bool onInterstitialCross(mt::Vec2 pixels) const;
    void writeShots();
    // Draws the kept shots, oldest first, while their pictures are decoded or more than `keep`
    // are kept (those wait for their pictures), and hands them to the shot writer.
    void drawKeptShots(size_t keep);
    void writeDump(const std::string& name);
    std::string outPath(const std::string& name, const char* extension);
    void drag(const ScriptCommand& c);
    void expect(const ScriptCommand& c);
    // --scene: the start-up, then the screen asked for (see the top of this file).
    void startAtScene();
    void traceScene(const char* ev, const std::string& className);
    // The start-up check of the pack in use: one line when something is wrong, and the game runs on.
    void reportAssetProblems(const std::string& assets);

    Options options_;
    Screen& screen_;
    std::unique_ptr<TraceWriter> trace_;
    std::unique_ptr<JavaStandIn> standIn_;
    std::unique_ptr<PromoServer> promoServer_;
    std::unique_ptr<mt::Application> app_;
    std::unique_ptr<GameSession> session_;
    std::string writable_;
    bool ownsWritable_ = false;
    std::string promoAddress_;
    bool outReady_ = false;
    std::vector<std::string> pendingShots_;
    // Headless, a shot's frame is kept as its draw list (holding its pictures) and drawn once its
    // pictures are decoded, so that the run goes on while they decode; the list is the whole
    // frame, so the picture is the one the frame would have drawn.
    struct KeptShot {
        mt::DrawList frame;
        std::vector<mt::RefPtr<mt::Texture2D>> pictures;
        std::vector<std::string> paths;
    };
    std::deque<KeptShot> keptShots_;
    ShotWriter shotWriter_;  // encodes the shots taken; finish() waits for them
    // The touch in progress and who has it: the game, or an advertisement (the interstitial over
    // it, or the banner strip it began on).
    bool touchDown_ = false;
    bool touchOnAd_ = false;
    int touchSource_ = kTouchId;
    double gameTimeBefore_ = 0;
    mt::Vec2 lastTouchPixels_;
    mt::Vec2 adTouchBegan_;  // where the touch in progress began (the interstitial's, if it is up)
    bool inBackground_ = false;
    bool stopped_ = false;
    bool layerSpace_ = false;  // script points in the shown layer's space (`space layer`)
    std::optional<double> stopAt_;
    std::optional<int> gameStatus_;
    bool expectFailed_ = false;
    // Seconds stepped while the game's own clock stood still (the app in the background).
    double standstill_ = 0;
    Summary summary_;
    // Real-time pacing: the wall clock and frame count when it began.
    bool pacing_ = false;
    std::chrono::steady_clock::time_point paceStart_;
    unsigned long paceStartFrame_ = 0;
};

}  // namespace host
