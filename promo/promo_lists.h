// Decoding of the two text lists the promotion server sends, and the check of the store ids they
// carry before a store page is opened.
//
// The exit list reads "<ids>a,b,c,d</ids><img>URL</img>"; the promotion list is nine "name=value"
// fields separated by "|". Both are decoded with plain, case-sensitive substring search. A list
// shorter than its format reads the missing items as empty; items beyond the format (a tenth field,
// a fifth id) are ignored. These are pure functions: `Promotion`, the exit dialogs and the
// more-games panel all decode the text they find in the settings store through them.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace promo {

// At most this many pieces of the exit list and fields of the promotion list are read.
inline constexpr size_t kMaxListItems = 9;

struct ExitList {
    std::array<std::string, 4> appIds;  // store package ids 1 to 4
    std::string imageUrl;               // the exit picture's URL; empty without "</img>"
};

struct PromotionList {
    bool firstSwitchOn = false;   // field 1 is exactly "on"
    bool secondSwitchOn = false;  // field 2 is exactly "on"
    // Fields 3 to 5; empty when the value does not begin with a number, so the caller keeps what
    // it had (a stray 0 would stop the loading panel from ever closing).
    std::optional<int> useCase, load, show;
    std::array<std::string, 4> newAppIds;  // field 6
    std::string thumbImageUrl;             // field 7
    std::string adAppId;                   // field 8
    std::string adImageUrl;                // field 9
};

ExitList decodeExitList(const std::string& text);
PromotionList decodePromotionList(const std::string& text);

// Decimal integer: optional leading white space and sign, then digits, stopping at the first other
// character. Empty when the text does not begin that way or the number does not fit an int.
std::optional<int> parseLeadingInt(const std::string& text);

// A store package id: non-empty, only ASCII letters, digits, '_' and '.'.
bool isPackageId(const std::string& id);
// "market://details?id=" + id, or empty when `id` is not a package id (the caller logs that).
std::string storeLinkFor(const std::string& id);

}  // namespace promo
