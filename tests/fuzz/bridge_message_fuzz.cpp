// Messages from the Java side through the native entry's handler: any text, with callback
// entries registered under the names the game listens for (and their targets alive), so that
// parsed messages reach a callback, which reads every part of the params it is given.
#include <cstdint>
#include <string>

#include "bridge/ndk_helper.h"
#include "engine/director/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "fuzz_env.h"

namespace {

size_t walk(const BridgeValue& v) {
    size_t n = v.text().size();
    for (const BridgeValue& item : v.items()) n += walk(item);
    for (const BridgeEntry& entry : v.entries()) n += entry.key.size() + walk(entry.value);
    if (const BridgeValue* found = v.find("bundleid")) n += found->text().size();
    return n;
}

mt::Node* target = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEngine();
    target = mt::Node::create();
    mt::Director::getInstance()->getRunningScene()->addChild(target);
    NDKHelper::RemoveAllSelectors();
    for (const char* name : {"returnFromBanner", "returnFromAD", "onCloseReturn", "fuzz"})
        NDKHelper::AddSelector(
            "fuzz", name, [](mt::Node*, const BridgeValue& data) { (void)walk(data); }, target);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NDKHelper::handleIncoming(std::string(reinterpret_cast<const char*>(data), size));
    fuzz::frames(1);  // the callback runs as an action on its target
    return 0;
}
