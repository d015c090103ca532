// The settings file as found at start: read, looked up with every getter, written to and saved.
#include <cstdint>
#include <string>

#include "engine/storage/settings.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::clearWritable();
    fuzz::writeFile(mt::Settings::kFileName, data, size);
    mt::Settings* settings = mt::Settings::getInstance();
    for (const char* key : {"adData", "scaleY", "bannerAllowed", "useCase", "load", "show", "isOnLoading",
                            "exitList", "promotionList", "isAdShowing", ""}) {
        settings->getBoolForKey(key);
        settings->getIntegerForKey(key);
        settings->getFloatForKey(key);
        settings->getDoubleForKey(key);
        settings->getStringForKey(key);
    }
    settings->setIntegerForKey("adData", 100);
    settings->setStringForKey("exitList",
                              std::string(reinterpret_cast<const char*>(data), size > 64 ? 64 : size));
    settings->flush();
    mt::Settings::destroyInstance();
    // And read back what was written.
    mt::Settings::getInstance()->getIntegerForKey("adData");
    mt::Settings::destroyInstance();
    return 0;
}
