/*
 * Converts between BridgeValue trees and Jansson JSON, recursing through arrays and dictionaries
 * in both directions. Outgoing, a method name and its parameters become one compact JSON object as
 * text; incoming, parsed JSON becomes a BridgeValue. The two directions are not symmetric: numbers
 * and booleans arrive as strings, so they would go out again as JSON strings.
 */
#include "bridge/bridge_json.h"

#include <cstdio>

namespace {

// New reference, or null for a value that is left out (null, or text Jansson rejects).
json_t* toJson(const BridgeValue& value) {
    switch (value.kind()) {
        case BridgeValue::Kind::String:
            return json_stringn(value.text().data(), value.text().size());
        case BridgeValue::Kind::Array: {
            json_t* array = json_array();
            // Left-out items leave no gap: "a", null, "b" goes out as ["a","b"], so later indexes
            // shift.
            for (const BridgeValue& item : value.items())
                if (json_t* j = toJson(item)) json_array_append_new(array, j);
            return array;
        }
        case BridgeValue::Kind::Dictionary: {
            json_t* object = json_object();
            // The _new call takes over j even when it fails, so an entry whose key is not valid
            // UTF-8 is dropped without a leak.
            for (const BridgeEntry& e : value.entries())
                if (json_t* j = toJson(e.value)) json_object_setn_new(object, e.key.data(), e.key.size(), j);
            return object;
        }
        case BridgeValue::Kind::Null:
            break;
    }
    return nullptr;
}

}  // namespace

std::string encodeBridgeMessage(const std::string& name, const BridgeValue& params) {
    // An empty name, or one that is not valid UTF-8, yields an empty string instead of a message.
    json_t* jname = name.empty() ? nullptr : json_stringn(name.data(), name.size());
    if (!jname) return {};
    json_t* message = json_object();
    json_object_set_new(message, "calling_method_name", jname);
    if (!params.isNull()) {
        if (json_t* jparams = toJson(params)) json_object_set_new(message, "calling_method_params", jparams);
    }
    char* text = json_dumps(message, JSON_COMPACT | JSON_ENSURE_ASCII);
    // The message owns the name and parameters, so this one release frees the whole tree; the
    // dumped text is a separate allocation.
    json_decref(message);
    std::string out = text ? text : "";
    free(text);
    return out;
}

BridgeValue bridgeValueFromJson(const json_t* json) {
    char number[32];
    // A null pointer is handled like a JSON null.
    switch (json ? json_typeof(json) : JSON_NULL) {
        case JSON_OBJECT: {
            BridgeValue dict = BridgeValue::dictionary();
            const char* key;
            json_t* item;
            // The macro wants a non-const object; it only reads it.
            json_object_foreach(const_cast<json_t*>(json), key, item)
                dict.set(key, bridgeValueFromJson(item));
            return dict;
        }
        case JSON_ARRAY: {
            BridgeValue array = BridgeValue::array();
            for (size_t i = 0; i < json_array_size(json); ++i)
                array.push(bridgeValueFromJson(json_array_get(json, i)));
            return array;
        }
        case JSON_STRING:
            return BridgeValue(std::string(json_string_value(json), json_string_length(json)));
        case JSON_INTEGER:
            std::snprintf(number, sizeof number, "%" JSON_INTEGER_FORMAT, json_integer_value(json));
            return BridgeValue(number);
        case JSON_REAL:
            // %g keeps six significant digits: 1234567.5 becomes "1.23457e+06".
            std::snprintf(number, sizeof number, "%g", json_real_value(json));
            return BridgeValue(number);
        case JSON_TRUE:
            return BridgeValue("1");
        case JSON_FALSE:
            return BridgeValue("0");
        case JSON_NULL:
            break;
    }
    return {};
}
