/*
 * Builds, fills and compares bridge values; the factories fix the kind, and push and set do
 * nothing on a value of another kind, so a null value never becomes a container by being filled.
 */
#include "bridge/bridge_value.h"

BridgeValue BridgeValue::array() {
    return array(std::vector<BridgeValue>{});
}

BridgeValue BridgeValue::dictionary() {
    return dictionary({});
}

BridgeValue BridgeValue::array(std::vector<BridgeValue> items) {
    BridgeValue v;
    v.kind_ = Kind::Array;
    v.items_ = std::move(items);
    return v;
}

BridgeValue BridgeValue::dictionary(std::initializer_list<std::pair<std::string, BridgeValue>> entries) {
    BridgeValue v;
    v.kind_ = Kind::Dictionary;
    // Going through set gives a repeated key its first place but its last value: a=1, b=2, a=3
    // ends as a=3, b=2.
    for (const auto& [key, value] : entries) v.set(key, value);
    return v;
}

const BridgeValue* BridgeValue::find(const std::string& key) const {
    for (const BridgeEntry& e : entries_)
        if (e.key == key) return &e.value;
    return nullptr;
}

void BridgeValue::push(BridgeValue item) {
    if (kind_ == Kind::Array) items_.push_back(std::move(item));
}

void BridgeValue::set(const std::string& key, BridgeValue value) {
    if (kind_ != Kind::Dictionary) return;
    for (BridgeEntry& e : entries_) {
        if (e.key == key) {
            e.value = std::move(value);
            return;
        }
    }
    entries_.push_back({key, std::move(value)});
}

bool BridgeValue::operator==(const BridgeValue& other) const {
    // Entries compare in order, so dictionaries with equal pairs inserted differently are unequal.
    return kind_ == other.kind_ && text_ == other.text_ && items_ == other.items_ &&
           entries_ == other.entries_;
}
