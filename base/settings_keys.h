// The settings keys the base layers own. The stored names are the persisted format and never
// change, misspellings included.
#pragma once

namespace setting {

// Animations: the scene may be touched (the dialogs clear it while they are open).
inline constexpr const char* kTouchState = "touchState";
// Music: background music and sound effects on or off.
inline constexpr const char* kSoundState = "soundState";
inline constexpr const char* kEffectState = "effectState";
// loadBanner: the banner may show at all (the main menu allows it, a fresh install does not).
inline constexpr const char* kBannerAllowed = "bannerAllowed";
// loadAd: the loading panel is up.
inline constexpr const char* kIsOnLoading = "isOnLoading";
// loadAd's pacing, as the promotion list sets it: the panel's kind (3: quick close), the seconds
// the bar takes, the seconds before the interstitial is shown (plus one).
inline constexpr const char* kUseCase = "useCase";
inline constexpr const char* kLoad = "load";
inline constexpr const char* kShow = "show";

}  // namespace setting
