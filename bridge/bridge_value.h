// The values that travel over the message bridge: what the Java side sends as JSON arrives as
// one of these, and outgoing message parameters are built from them.
//
// A value is null, a text, an array of values or a dictionary of named values. Numbers and
// booleans never survive the crossing as such: incoming ones become their text form, so the
// callbacks only ever see these four kinds. Dictionaries keep their entries in insertion order
// (the order in which they are written out as JSON). Plain value type, copied freely.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

struct BridgeEntry;

class BridgeValue {
  public:
    enum class Kind { Null, String, Array, Dictionary };

    // Defined below BridgeEntry: the members' vector of entries needs the complete type wherever
    // a constructor is instantiated (clang checks this where GCC lets it pass).
    BridgeValue();
    BridgeValue(std::string text);  // NOLINT
    BridgeValue(const char* text);  // NOLINT
    BridgeValue(const BridgeValue&);
    BridgeValue(BridgeValue&&) noexcept;
    BridgeValue& operator=(const BridgeValue&);
    BridgeValue& operator=(BridgeValue&&) noexcept;
    ~BridgeValue();

    static BridgeValue array();
    static BridgeValue array(std::vector<BridgeValue> items);
    static BridgeValue dictionary();
    static BridgeValue dictionary(std::initializer_list<std::pair<std::string, BridgeValue>> entries);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isString() const { return kind_ == Kind::String; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isDictionary() const { return kind_ == Kind::Dictionary; }

    // The text of a string value; empty for the other kinds.
    const std::string& text() const { return text_; }
    // The items of an array value; empty for the other kinds.
    const std::vector<BridgeValue>& items() const { return items_; }
    const std::vector<BridgeEntry>& entries() const { return entries_; }
    // The value stored under `key` in a dictionary, or null when absent (or not a dictionary).
    const BridgeValue* find(const std::string& key) const;

    // Arrays: appends. Dictionaries: sets `key` (replacing an earlier value under it).
    void push(BridgeValue item);
    void set(const std::string& key, BridgeValue value);

    bool operator==(const BridgeValue& other) const;

  private:
    Kind kind_ = Kind::Null;
    std::string text_;
    std::vector<BridgeValue> items_;
    std::vector<BridgeEntry> entries_;
};

struct BridgeEntry {
    std::string key;
    BridgeValue value;
    bool operator==(const BridgeEntry&) const = default;
};

inline BridgeValue::BridgeValue() = default;
inline BridgeValue::BridgeValue(std::string text) : kind_(Kind::String), text_(std::move(text)) {}
inline BridgeValue::BridgeValue(const char* text) : BridgeValue(std::string(text)) {}
inline BridgeValue::BridgeValue(const BridgeValue&) = default;
inline BridgeValue::BridgeValue(BridgeValue&&) noexcept = default;
inline BridgeValue& BridgeValue::operator=(const BridgeValue&) = default;
inline BridgeValue& BridgeValue::operator=(BridgeValue&&) noexcept = default;
inline BridgeValue::~BridgeValue() = default;
