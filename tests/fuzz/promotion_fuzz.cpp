// The whole promotion service against a server that says anything: the fuzz input is the
// sequence of answers, one for each request or download in the order the service makes them.
// Each answer is a control byte and a body, answers separated by "\n@@\n". Control byte: bits
// 0-2 the status (200, 200, 200, 404, no answer, 500, 302, 206), bit 3 a cut transfer, bit 4 the
// body in two pieces, bit 5 the body announced with a wrong length. Requests left over when the
// input runs out fail without an answer. Then, once the exit picture is in, the exit dialog's
// promotion panel is built from what the service stored, as a screen builds it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/net/downloader.h"
#include "engine/net/http_client.h"
#include "engine/scene/layer.h"
#include "engine/storage/settings.h"
#include "fuzz_env.h"
#include "promo/exit_panel.h"
#include "promo/promotion.h"
#include "promo/promotion_state.h"

namespace {

std::shared_ptr<fuzz::FakeTransport::Shared> transfers;

std::vector<std::string> split(const std::string& input) {
    static const std::string kSeparator = "\n@@\n";
    std::vector<std::string> answers;
    size_t from = 0;
    while (true) {
        const size_t at = input.find(kSeparator, from);
        answers.push_back(input.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + kSeparator.size();
    }
    return answers;
}

void answer(mt::TransferSpec& spec, const std::string* text) {
    mt::TransferResult result;
    if (!text || text->empty()) {
        result.error = "no answer";
        if (spec.onDone) spec.onDone(result);
        return;
    }
    static const long kStatus[] = {200, 200, 200, 404, 0, 500, 302, 206};
    const unsigned char control = static_cast<unsigned char>((*text)[0]);
    std::string body = text->substr(1);
    result.status = kStatus[control & 7];
    result.complete = result.status != 0 && !(control & 8);
    if (spec.maxBytes > 0 && static_cast<int64_t>(body.size()) > spec.maxBytes) {
        body.resize(static_cast<size_t>(spec.maxBytes));
        result.tooLarge = true;
        result.complete = false;
    }
    const int64_t announced =
        (control & 32) ? static_cast<int64_t>(body.size()) / 2 : static_cast<int64_t>(body.size());
    if (result.status != 0 && spec.onData) {
        const size_t first = (control & 16) ? body.size() / 2 : body.size();
        bool go = spec.onData(body.data(), first, announced);
        if (go && first < body.size()) go = spec.onData(body.data() + first, body.size() - first, announced);
        if (!go) result.complete = false;
    }
    if (!result.complete && result.error.empty()) result.error = "cut";
    if (spec.onDone) spec.onDone(result);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEngine();
    transfers = fuzz::installFakeTransport();
    Promotion::setServerAddress("http://promo.test");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::clearWritable();
    mt::Settings::destroyInstance();
    const std::vector<std::string> answers = split(std::string(reinterpret_cast<const char*>(data), size));
    size_t next = 0;

    Promotion::instance()->callForLinks();
    for (int round = 0; round < 12; ++round) {
        mt::TransferSpec spec;
        while (transfers->take(spec)) {
            answer(spec, next < answers.size() ? &answers[next] : nullptr);
            ++next;
        }
        fuzz::frames(1);
        if (mt::HttpClient::pendingCountOfInstance() == 0 && mt::Downloader::getTotalPendingCount() == 0)
            break;
    }
    fuzz::frames(2);  // the ends of the batches are handed over a frame later

    // What a screen's exit dialog makes of it.
    const PromotionState stored = PromotionState::read();
    if (stored.exitImageReady) {
        mt::RefPtr<mt::Layer> layer = mt::Layer::create();
        ExitPanel panel(layer.get());
        panel.buildPromotion(stored.exitList, stored.exitImagePath);
        panel.chooseRow();
        panel.tileAppId(ExitPanel::Button::Tile0);
        panel.tileAppId(ExitPanel::Button::Tile1);
    }

    Promotion::destroyInstance();
    mt::HttpClient::destroyInstance();
    mt::Settings::destroyInstance();
    fuzz::frames(1);
    return 0;
}
