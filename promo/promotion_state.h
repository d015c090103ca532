// What the promotion service has left in the settings store, read in one place. The exit dialogs
// and the more-games panel ask this instead of reading and decoding the store's strings; each
// `read()` looks at the store as it is at that moment (a dialog reads once when it is built and
// again when its list request answers).
#pragma once

#include <optional>
#include <string>

#include "promo/promo_lists.h"

struct PromotionState {
    // The three pictures have arrived.
    bool exitImageReady = false;
    bool adImageReady = false;
    bool thumbImageReady = false;
    // Pictures are being fetched (cleared when a list request fails).
    bool loadingImages = false;
    // A promotion list has been stored: its text is not "NULL" (it may be empty).
    bool promotionListStored = false;
    // The stored promotion list, decoded; absent when its text is "NULL" or empty.
    std::optional<promo::PromotionList> promotionList;
    // The stored exit list, decoded (no text reads as an empty list).
    promo::ExitList exitList;
    // Where each picture is; "NULL" when it has none.
    std::string exitImagePath = "NULL";
    std::string adImagePath = "NULL";
    std::string thumbImagePath = "NULL";

    static PromotionState read();
};
