#include "host/java_standin.h"

#include <jansson.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/game_session.h"
#include "engine/platform/java_bridge.h"
#include "engine/storage/file_utils.h"

namespace host {
namespace {

// The game clock adds up float frame intervals; an answer due "now" must not slip a frame.
constexpr double kDueTolerance = 1e-3;
constexpr const char* kCloseReturn = "{\"calling_method_name\":\"onCloseReturn\"}";

std::string methodNameOf(const std::string& message) {
    json_t* root = json_loadb(message.data(), message.size(), 0, nullptr);
    const json_t* name = json_is_object(root) ? json_object_get(root, "calling_method_name") : nullptr;
    std::string out = json_is_string(name) ? json_string_value(name) : "";
    json_decref(root);
    return out;
}

std::string bannerReport(int heightPx) {
    json_t* message = json_pack("{s:s,s:{s:s}}", "calling_method_name", "returnFromBanner",
                                "calling_method_params", "bundleid", std::to_string(heightPx).c_str());
    char* text = json_dumps(message, JSON_COMPACT | JSON_PRESERVE_ORDER);
    std::string out = text;
    std::free(text);
    json_decref(message);
    return out;
}

}  // namespace

JavaStandIn::JavaStandIn(const Config& config, std::function<double()> clock)
    : config_(config), clock_(std::move(clock)) {}

JavaStandIn::~JavaStandIn() {
    uninstall();
}

void JavaStandIn::install() {
    mt::JavaBridge::setStandIn(
        [this](const std::string& className, const std::string& methodName, const std::string& arg) {
            return receive(className, methodName, arg);
        });
}

void JavaStandIn::uninstall() {
    mt::JavaBridge::setStandIn(nullptr);
}

bool JavaStandIn::receive(const std::string& className, const std::string& methodName,
                          const std::string& arg) {
    if (className != kClassName || methodName != kMethodName) return false;
    const std::string name = methodNameOf(arg);
    if (name == "loadAdMobBanner") {
        if (config_.bannerPx > 0) schedule(1.0, Answer::BannerReport);
    } else if (name == "showAd") {
        bannerShown_ = true;
    } else if (name == "hideAd") {
        bannerShown_ = false;
    } else if (name == "loadAdMobInterstitial") {
        // One interstitial at a time, as the advertising SDK shows them.
        if (!interstitialUp_) {
            interstitialUp_ = true;
            if (config_.interstitialSeconds)
                schedule(*config_.interstitialSeconds, Answer::InterstitialClose);
        }
    } else if (name == "savePhoto") {
        savePhoto();
    }
    return true;
}

void JavaStandIn::schedule(double delay, Answer answer) {
    Pending p{clock_() + delay, answer};
    // Kept in order of falling due; equal times keep the order they were asked for.
    auto at = std::upper_bound(pending_.begin(), pending_.end(), p,
                               [](const Pending& a, const Pending& b) { return a.due < b.due; });
    pending_.insert(at, p);
}

bool JavaStandIn::closeInterstitial() {
    if (!interstitialUp_) return false;
    // Its own closing, still pending, is the one just done.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [](const Pending& p) { return p.answer == Answer::InterstitialClose; }),
                   pending_.end());
    interstitialUp_ = false;
    GameSession::deliverJavaMessage(kCloseReturn);
    return true;
}

void JavaStandIn::deliverDue() {
    // An answer may make the game send again (and so schedule more): take one at a time.
    while (!pending_.empty() && pending_.front().due <= clock_() + kDueTolerance) {
        const Answer answer = pending_.front().answer;
        pending_.erase(pending_.begin());
        if (answer == Answer::BannerReport) {
            GameSession::deliverJavaMessage(bannerReport(config_.bannerPx));
        } else {
            interstitialUp_ = false;
            GameSession::deliverJavaMessage(kCloseReturn);
        }
    }
}

void JavaStandIn::savePhoto() {
    namespace fs = std::filesystem;
    const fs::path writable = mt::FileUtils::getInstance()->getWritablePath();
    const fs::path source = writable / kPhotoFile;
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) {
        // The Java side's own complaint: not a line of the engine's log, so not in the trace.
        std::fprintf(stderr, "meadowtale: savePhoto: no %s to save\n", kPhotoFile);
        return;
    }
    const fs::path gallery = writable / "gallery";
    fs::create_directories(gallery, ec);
    fs::path target;
    for (int n = 1;; ++n) {
        target = gallery / ("photo-" + std::to_string(n) + ".png");
        if (!fs::exists(target, ec)) break;
    }
    // Copied beside the target and renamed, so the gallery never holds half a photo.
    fs::path part = target;
    part += ".part";
    bool ok = fs::copy_file(source, part, fs::copy_options::overwrite_existing, ec);
    if (ok) {
        fs::rename(part, target, ec);
        ok = !ec;
    }
    if (!ok) {
        fs::remove(part, ec);
        std::fprintf(stderr, "meadowtale: savePhoto: could not write %s\n", target.c_str());
        return;
    }
    savedPhotos_.push_back(target.string());
}

}  // namespace host
