/*
 * Takes one snapshot of the promotion settings: flags, picture paths and list texts come out of
 * the store with defaults that stand for nothing received, and both lists are decoded anew on each
 * call.
 */
#include "promo/promotion_state.h"

#include "engine/storage/settings.h"
#include "promo/settings_keys.h"

PromotionState PromotionState::read() {
    mt::Settings* store = mt::Settings::getInstance();
    PromotionState state;
    state.exitImageReady = store->getBoolForKey(setting::kDownloadExitImageComplete, false);
    state.adImageReady = store->getBoolForKey(setting::kDownloadAdImageComplete, false);
    state.thumbImageReady = store->getBoolForKey(setting::kDownloadThumbImageComplete, false);
    state.loadingImages = store->getBoolForKey(setting::kLaodingImages, false);
    // A missing key reads as "NULL", the same text Promotion::errorCallback() stores after a
    // failed advertisement download, so the two cases look alike to the caller.
    const std::string list = store->getStringForKey(setting::kRulesMetaResponce, "NULL");
    state.promotionListStored = list != "NULL";
    if (state.promotionListStored && !list.empty()) state.promotionList = promo::decodePromotionList(list);
    state.exitList = promo::decodeExitList(store->getStringForKey(setting::kRulesExitMetaResponce, ""));
    state.exitImagePath = store->getStringForKey(setting::kExitImagePath, "NULL");
    state.adImagePath = store->getStringForKey(setting::kAdImagePath, "NULL");
    state.thumbImagePath = store->getStringForKey(setting::kNewImagePath, "NULL");
    return state;
}
