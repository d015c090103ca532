// The two list texts of the promotion server, decoded as the dialogs and the service decode
// them, and the store links made from the ids they carry.
#include <cstdint>
#include <string>

#include "promo/promo_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const promo::ExitList exitList = promo::decodeExitList(text);
    for (const std::string& id : exitList.appIds) promo::storeLinkFor(id);
    const promo::PromotionList list = promo::decodePromotionList(text);
    for (const std::string& id : list.newAppIds) promo::storeLinkFor(id);
    promo::storeLinkFor(list.adAppId);
    promo::parseLeadingInt(text);
    return 0;
}
