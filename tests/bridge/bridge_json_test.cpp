// The JSON form of bridge messages: what leaves for the Java side and what its JSON becomes.
#include "bridge/bridge_json.h"

#include <gtest/gtest.h>

namespace {

// Checks both directions of the bridge's JSON conversion. Encoding is table driven: a name and a
// `BridgeValue` go in, and the exact text is compared, so spacing, key order and escapes count.
// Decoding parses one object holding every JSON kind with Jansson and looks up each converted
// entry, where scalars have become text.
struct EncodeCase {
    const char* label;
    std::string name;
    BridgeValue params;
    std::string expected;
};

TEST(BridgeJson, EncodesCompactAsciiMessages) {
    // The nulls sit inside an array and a dictionary: the three-element list must come out with
    // two, and "skip" must lose its key as well as its value.
    BridgeValue nested = BridgeValue::dictionary({{"list", BridgeValue::array({"a", BridgeValue(), "b"})},
                                                  {"skip", BridgeValue()},
                                                  {"inner", BridgeValue::dictionary({{"k", "v"}})}});
    const EncodeCase cases[] = {
        {"no params", "hideAd", BridgeValue(), R"({"calling_method_name":"hideAd"})"},
        {"dictionary", "loadAdMobBanner", BridgeValue::dictionary({{"bundleid", "loadADMob"}}),
         R"({"calling_method_name":"loadAdMobBanner","calling_method_params":{"bundleid":"loadADMob"}})"},
        {"nulls left out, order kept", "m", nested,
         R"({"calling_method_name":"m","calling_method_params":{"list":["a","b"],"inner":{"k":"v"}}})"},
        {"non-ASCII escaped", "caf\xc3\xa9", BridgeValue("\xe2\x82\xac/\"q\""),
         R"({"calling_method_name":"caf\u00E9","calling_method_params":"\u20AC/\"q\""})"},
        {"empty name sends nothing", "", BridgeValue("x"), ""},
        {"invalid UTF-8 name sends nothing", "\xff", BridgeValue(), ""},
    };
    for (const EncodeCase& c : cases) EXPECT_EQ(encodeBridgeMessage(c.name, c.params), c.expected) << c.label;
}

TEST(BridgeJson, DecodesEveryKindToText) {
    json_error_t error;
    // "big" is 2^53 + 1, which a double can't represent, so its exact digits show that integers
    // aren't converted through floating point.
    json_t* json = json_loads(
        R"({"t":true,"f":false,"i":-42,"big":9007199254740993,"r":0.1,"e":1e20,"s":"x\u00e9","n":null,)"
        R"("a":[1,[2],{"k":2.5}]})",
        0, &error);
    ASSERT_NE(json, nullptr) << error.text;
    BridgeValue v = bridgeValueFromJson(json);
    // The parsed tree is released before the checks, so the converted value must hold its own
    // copies.
    json_decref(json);
    ASSERT_TRUE(v.isDictionary());
    EXPECT_EQ(v.find("t")->text(), "1");
    EXPECT_EQ(v.find("f")->text(), "0");
    EXPECT_EQ(v.find("i")->text(), "-42");
    EXPECT_EQ(v.find("big")->text(), "9007199254740993");
    EXPECT_EQ(v.find("r")->text(), "0.1");
    EXPECT_EQ(v.find("e")->text(), "1e+20");
    EXPECT_EQ(v.find("s")->text(), "x\xc3\xa9");
    // A JSON null is an entry that is found and holds null; a missing key gives a null pointer
    // instead.
    EXPECT_TRUE(v.find("n")->isNull());
    EXPECT_EQ(*v.find("a"),
              BridgeValue::array({"1", BridgeValue::array({"2"}), BridgeValue::dictionary({{"k", "2.5"}})}));
    EXPECT_EQ(v.find("absent"), nullptr);
    EXPECT_TRUE(bridgeValueFromJson(nullptr).isNull());
}

}  // namespace
