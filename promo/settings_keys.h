// The settings keys of the promotion service and its dialogs. The stored names are the persisted
// format and never change, misspellings included.
#pragma once

namespace setting {

// Promotion: the raw text of the two lists ("NULL" when none; "Responce" is the stored spelling).
inline constexpr const char* kRulesMetaResponce = "rulesMetaResponce";
inline constexpr const char* kRulesExitMetaResponce = "rulesExitMetaResponce";
// Promotion: where each downloaded picture is ("NULL" when none) and whether it has arrived.
inline constexpr const char* kExitImagePath = "exitImagePath";
inline constexpr const char* kAdImagePath = "adImagePath";
inline constexpr const char* kNewImagePath = "newImagePath";
inline constexpr const char* kDownloadExitImageComplete = "downloadExitImageComplete";
inline constexpr const char* kDownloadAdImageComplete = "downloadAdImageComplete";
inline constexpr const char* kDownloadThumbImageComplete = "downloadThumbImageComplete";
// Promotion: pictures are being fetched (the stored spelling is "laoding").
inline constexpr const char* kLaodingImages = "laodingImages";
// mainAd: one of the more-games panel's own panels (advertisement, privacy) is up.
inline constexpr const char* kIsAdShowing = "isAdShowing";
// The main menu is the running screen (the main menu sets it; the dialogs keep the banner
// hidden there).
inline constexpr const char* kIsOnMain = "isOnMain";

}  // namespace setting
