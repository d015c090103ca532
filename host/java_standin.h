// The app's Java side as the desktop plays it: it receives every message the game sends through
// mt::JavaBridge and answers as the phone's Java class would, only through the native entry
// (GameSession::deliverJavaMessage), never around the bridge.
//
// Answers, by the message's "calling_method_name":
//   "loadAdMobBanner"          1 s later: the banner-size report, params {"bundleid": "<height>"}
//                              (never when the height is 0);
//   "showAd" / "hideAd"        the banner strip of that height at the top is shown / hidden
//                              (the window draws it; its state is kept here always); while it
//                              is shown, a touch that begins inside it is the banner's, as on a
//                              phone, where the banner is a view of its own over the game;
//   "requestAdMobInterstitial" nothing visible;
//   "loadAdMobInterstitial"    an interstitial covers the screen for the configured time, then
//                              "onCloseReturn" is called (never, without a time); while it is up
//                              the host hands touches and keys to it instead of the game. Like a
//                              real one it has a close cross (`kInterstitialCross`, top right):
//                              a tap on it, or the back key, closes it at once, with the same
//                              "onCloseReturn" (`closeInterstitial`);
//   "savePhoto"                WRITABLE/GalleryImageName.png is copied to WRITABLE/gallery/
//                              under a new name ("photo-1.png", "photo-2.png", ...).
// Anything else is accepted and ignored, as the Java class does with messages it does not know.
//
// Timing runs on the game clock. Answers are never given from inside the outgoing call: they are
// queued and handed over by `deliverDue()`, which the host calls between frames, as the phone's
// Java side posts to the game's thread.
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host {

class JavaStandIn {
  public:
    struct Config {
        int bannerPx = 100;                               // 0: the banner size is never reported
        std::optional<double> interstitialSeconds = 2.0;  // nullopt: it never closes
    };
    static constexpr const char* kClassName = "com/orchardwix/Meadowtale/AndroidNDKHelper";
    static constexpr const char* kMethodName = "RecieveCppMessage";
    static constexpr const char* kPhotoFile = "GalleryImageName.png";
    // A box in design points (origin bottom left, y up).
    struct Box {
        float x, y, width, height;
        constexpr bool contains(float px, float py) const {
            return px >= x && px <= x + width && py >= y && py <= y + height;
        }
    };
    // The interstitial's close cross: where the window draws it and where a tap closes it.
    static constexpr Box kInterstitialCross{860.f, 560.f, 60.f, 60.f};

    // `clock` gives the game time in seconds.
    JavaStandIn(const Config& config, std::function<double()> clock);
    ~JavaStandIn();
    JavaStandIn(const JavaStandIn&) = delete;
    JavaStandIn& operator=(const JavaStandIn&) = delete;

    // Becomes / stops being mt::JavaBridge's stand-in.
    void install();
    void uninstall();

    // One outgoing call of the game. False for a class or method the Java side does not have.
    bool receive(const std::string& className, const std::string& methodName, const std::string& arg);
    // Hands over every answer that is due by now, in the order they fell due.
    void deliverDue();

    bool bannerShown() const { return bannerShown_; }
    int bannerHeight() const { return config_.bannerPx; }
    // True when a touch beginning at this window pixel (origin top left) lands on the banner.
    bool bannerTakes(float windowY) const {
        return bannerShown_ && windowY < static_cast<float>(config_.bannerPx);
    }
    bool interstitialUp() const { return interstitialUp_; }
    // The child closes the interstitial (its cross or the back key): it goes now and the game
    // hears "onCloseReturn" at once, as when it closes by itself. False when none is up.
    bool closeInterstitial();
    // Files written into WRITABLE/gallery/ so far, full paths.
    const std::vector<std::string>& savedPhotos() const { return savedPhotos_; }

  private:
    enum class Answer { BannerReport, InterstitialClose };
    struct Pending {
        double due;
        Answer answer;
    };
    void schedule(double delay, Answer answer);
    void savePhoto();

    Config config_;
    std::function<double()> clock_;
    std::vector<Pending> pending_;
    bool bannerShown_ = false;
    bool interstitialUp_ = false;
    std::vector<std::string> savedPhotos_;
};

}  // namespace host
