/*
 * Routes JSON messages between the Java side and callbacks held in one static table. An incoming
 * text is parsed and matched by name against the table, then either recorded as a banner height in
 * the settings or converted to a bridge value and handed to the entry's target node as a one-shot
 * action. Outgoing messages are encoded, traced and passed to a static Java method. An entry must
 * be registered before its message arrives, since an unmatched name is dropped.
 */
#include "bridge/ndk_helper.h"

#include <jansson.h>

#include <algorithm>
#include <climits>

#include "bridge/bridge_json.h"
#include "bridge/settings_keys.h"
#include "engine/action/action_instant.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/platform/java_bridge.h"
#include "engine/scene/node.h"
#include "engine/storage/settings.h"

std::vector<NDKCallbackNode> NDKHelper::selectorList;

namespace {

const char* const kJavaClass = "com/orchardwix/Meadowtale/AndroidNDKHelper";
const char* const kJavaMethod = "RecieveCppMessage";
// Resolved when the VM loads the library, through the loader of the app's classes, and kept: any
// thread then finds the class, not only one whose Java caller sees the app's class loader.
[[maybe_unused]] const bool kJavaClassKept = (mt::JavaBridge::keepClass(kJavaClass), true);

void traceJson(const char* ev, const std::string& text) {
    json_t* fields = json_object();
    // For text that is not valid UTF-8, json_stringn returns null and the set call adds nothing,
    // leaving the fields object empty.
    json_object_set_new(fields, "json", json_stringn(text.data(), text.size()));
    mt::trace(ev, fields);
}

// Leading decimal digits as a banner height; 0 when there are none, saturating on overflow.
int parseHeight(const std::string& text) {
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        // Clamping at each digit keeps the next multiplication far from overflowing; "120px" gives
        // 120, and a digit run beyond INT_MAX stays at INT_MAX.
        value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
    }
    return static_cast<int>(value);
}

void bannerSizeReport(int height) {
    mt::Director* director = mt::Director::getInstance();
    const float viewScale = director->getOpenGLView() ? director->getOpenGLView()->getScaleY() : 1.f;
    const int sceneHeight = static_cast<int>(viewScale * director->getWinSizeInPixels().height);
    // Passing this check also means sceneHeight is above zero, which the division in the last
    // scale log relies on.
    if (!bannerHeightFits(height, sceneHeight)) {
        mt::log("banner height %d is more than a quarter of the screen height %d, not used", height,
                sceneHeight);
        return;
    }
    mt::Settings* settings = mt::Settings::getInstance();
    settings->setIntegerForKey(setting::kAdData, height);
    settings->setBoolForKey(setting::kScaleY, true);
    SendMessageWithParams("hideAd");
    mt::log("ad size form java %f", static_cast<double>(height));
    mt::log("device scene height %d", sceneHeight);
    mt::log("scale of scene %f", 1.0 - static_cast<double>(height) / sceneHeight);
    mt::log("breaked here");
}

}  // namespace

void NDKHelper::AddSelector(const std::string& group, const std::string& name, BridgeCallback callback,
                            mt::Node* target) {
    // Duplicate names are kept, but lookup takes the oldest, so a later one runs only after the
    // earlier is removed.
    selectorList.push_back({group, name, mt::WeakPtr<mt::Node>(target), std::move(callback)});
}

void NDKHelper::RemoveSelectorsInGroup(const std::string& group) {
    std::erase_if(selectorList, [&](const NDKCallbackNode& e) { return e.group == group; });
}

void NDKHelper::RemoveAllSelectors() {
    selectorList.clear();
}

void NDKHelper::handleIncoming(const std::string& text) {
    traceJson("bridge_in", text);
    json_error_t error;
    // JSON_DECODE_ANY lets a bare value such as 5 parse; it is then dropped quietly below instead
    // of being reported as malformed.
    json_t* root = json_loadb(text.data(), text.size(), JSON_DECODE_ANY, &error);
    if (!root) {
        mt::printStderr("error: on line %d: %s\n", error.line, error.text);
        return;
    }
    // Both pointers are borrowed from root, so root is released only after their last use, on
    // every return path.
    const json_t* name = json_is_object(root) ? json_object_get(root, "calling_method_name") : nullptr;
    const json_t* params = json_is_object(root) ? json_object_get(root, "calling_method_params") : nullptr;
    if (!json_is_string(name)) {
        json_decref(root);
        return;
    }
    auto entry = std::find_if(selectorList.begin(), selectorList.end(),
                              [&](const NDKCallbackNode& e) { return e.name == json_string_value(name); });
    if (entry == selectorList.end()) {
        json_decref(root);
        return;
    }
    // The banner-size report runs no callback, so it needs no living target: the layer that asked
    // for the banner has usually been replaced by the time the answer comes.
    if (const json_t* bundleid = json_is_object(params) ? json_object_get(params, "bundleid") : nullptr) {
        if (json_is_string(bundleid)) bannerSizeReport(parseHeight(json_string_value(bundleid)));
        json_decref(root);
        return;
    }
    BridgeValue data = bridgeValueFromJson(params);
    json_decref(root);
    mt::Node* target = entry->target.get();
    if (!target) return;
    // The action runs later, when the table may have changed, so it captures copies instead of the
    // entry, and checks again that the node is alive.
    mt::WeakPtr<mt::Node> weak = entry->target;
    BridgeCallback callback = entry->callback;
    target->runAction(mt::CallFunc::create([weak, callback, data] {
        if (mt::Node* node = weak.get()) callback(node, data);
    }));
}

bool bannerHeightFits(int heightPx, int screenHeightPx) {
    // The 64-bit product keeps a height saturated at INT_MAX from overflowing. On a 1080 pixel
    // screen 270 fits (1080 <= 1080) and 271 does not (1084).
    return heightPx >= 0 && screenHeightPx > 0 && 4LL * heightPx <= screenHeightPx;
}

void SendMessageWithParams(const std::string& name, const BridgeValue& params) {
    std::string text = encodeBridgeMessage(name, params);
    if (text.empty()) return;
    traceJson("bridge_out", text);
    mt::JavaBridge::callStaticVoidMethod(kJavaClass, kJavaMethod, text);
}
