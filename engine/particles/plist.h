// XML property lists as particle files use them, read with pugixml: dict, key, string, real,
// integer, true, false and array (plus the XML declaration, DOCTYPE, comments and CDATA).
// Anything else, an unknown entity, a number that does not fit a double, or nesting deeper than
// 32 is an error with the line it was found on, never a crash.
//
// Values are plain data; a dict keeps its keys in file order.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mt {

struct PlistValue {
    enum class Type { String, Real, Integer, Bool, Dict, Array };
    Type type = Type::String;
    std::string text;               // String
    double number = 0.0;            // Real, Integer (and Bool as 0 / 1)
    std::vector<std::string> keys;  // Dict: keys[i] names items[i]
    std::vector<PlistValue> items;  // Dict and Array

    // Dict lookup; null when this is not a dict or the key is missing.
    const PlistValue* find(const std::string& key) const;
    // Numeric value of a dict entry (real, integer or bool); `fallback` when missing or not a number.
    double numberFor(const std::string& key, double fallback) const;
    // String value of a dict entry; `fallback` when missing or not a string.
    std::string stringFor(const std::string& key, const std::string& fallback = {}) const;
};

// Parses a whole document; the top-level value is the one inside <plist>. On failure returns
// nothing and sets `error` to a message with the line number.
std::optional<PlistValue> parsePlist(const std::string& xml, std::string* error);

}  // namespace mt
