/*
 * Turns the server's two delimited texts into structs and checks store ids before they become
 * links. Both decoders split the text first, then strip tags or names from each piece, and missing
 * pieces become empty strings instead of errors. Fields are taken by position, and no state is
 * kept between calls.
 */
#include "promo/promo_lists.h"

#include <cctype>
#include <climits>
#include <vector>

namespace promo {
namespace {

// Splits at every `sep`, keeping at most `limit` items (the rest of the text is dropped).
std::vector<std::string> split(const std::string& text, char sep, size_t limit) {
    std::vector<std::string> items;
    size_t start = 0;
    // Empty items are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty item.
    // With limit 2, "a,b,c" gives "a" and "b".
    while (items.size() < limit) {
        const size_t at = text.find(sep, start);
        if (at == std::string::npos) {
            items.push_back(text.substr(start));
            break;
        }
        items.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return items;
}

std::string itemAt(const std::vector<std::string>& items, size_t index) {
    return index < items.size() ? items[index] : std::string();
}

// Everything up to and including the last `marker` removed (the whole text if it has none).
std::string afterLast(const std::string& text, const std::string& marker) {
    const size_t at = text.rfind(marker);
    return at == std::string::npos ? text : text.substr(at + marker.size());
}

}  // namespace

ExitList decodeExitList(const std::string& text) {
    // For "<ids>a,b,c,d</ids><img>U</img>" the fourth piece is "d</ids><img>U</img>", so it holds
    // both the last id and the picture URL. The URL must hold no comma, as the split would cut it
    // before "</img>" and leave `imageUrl` empty.
    const std::vector<std::string> pieces = split(text, ',', kMaxListItems);
    ExitList list;
    list.appIds[0] = afterLast(itemAt(pieces, 0), "<ids>");
    list.appIds[1] = itemAt(pieces, 1);
    list.appIds[2] = itemAt(pieces, 2);

    std::string last = itemAt(pieces, 3);
    const size_t idsEnd = last.find("</ids>");
    // Taken before the next step removes everything up to "</ids>". Without that tag the fourth id
    // stays empty.
    if (idsEnd != std::string::npos) list.appIds[3] = last.substr(0, idsEnd);
    last = afterLast(last, "</ids>");
    last = afterLast(last, "<img>");
    const size_t imgEnd = last.rfind("</img>");
    if (imgEnd != std::string::npos) list.imageUrl = last.substr(0, imgEnd);
    return list;
}

PromotionList decodePromotionList(const std::string& text) {
    const std::vector<std::string> fields = split(text, '|', kMaxListItems);
    // Names are not checked, only positions: "x=on" as the first field sets the first switch
    // whatever x is.
    auto value = [&](size_t index) { return afterLast(itemAt(fields, index), "="); };

    PromotionList list;
    list.firstSwitchOn = value(0) == "on";
    list.secondSwitchOn = value(1) == "on";
    list.useCase = parseLeadingInt(value(2));
    list.load = parseLeadingInt(value(3));
    list.show = parseLeadingInt(value(4));

    // The text after the last "," is always the fourth id; a fifth and later are ignored.
    const std::string ids = value(5);
    const size_t lastComma = ids.rfind(',');
    const std::vector<std::string> leading =
        lastComma == std::string::npos ? std::vector<std::string>{} : split(ids.substr(0, lastComma), ',', 4);
    // "a,b,c,d" gives a, b, c from the leading part and d from the tail. "a,b,c,d,e" has four
    // leading ids, so d is still the fourth. "a,b" fills the first and fourth slots and leaves the
    // middle two empty.
    for (size_t i = 0; i < leading.size() && i < 3; ++i) list.newAppIds[i] = leading[i];
    list.newAppIds[3] = leading.size() > 3 ? leading[3] : afterLast(ids, ",");

    list.thumbImageUrl = value(6);
    list.adAppId = value(7);
    list.adImageUrl = value(8);
    return list;
}

std::optional<int> parseLeadingInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    long long magnitude = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // One more than INT_MAX is let through because it is the magnitude of INT_MIN; the range
        // check below refuses it without a minus sign. Stopping here also keeps a long row of
        // digits from overflowing `magnitude`.
        if (magnitude > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    }
    const long long v = negative ? -magnitude : magnitude;
    if (v > INT_MAX || v < INT_MIN) return std::nullopt;
    return static_cast<int>(v);
}

bool isPackageId(const std::string& id) {
    if (id.empty()) return false;
    for (char c : id) {
        // Explicit ranges do not depend on the locale. Characters such as '&' or '?' fail, so an
        // id cannot add parts to the link built from it.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string storeLinkFor(const std::string& id) {
    return isPackageId(id) ? "market://details?id=" + id : std::string();
}

}  // namespace promo
