#include "promo/promotion.h"

#include <strings.h>

#include <cstring>

#include "base/settings_keys.h"
#include "engine/core/log.h"
#include "engine/net/downloader.h"
#include "engine/net/http_client.h"
#include "engine/net/http_request.h"
#include "engine/net/http_response.h"
#include "engine/render/image_decoder.h"
#include "engine/storage/file_utils.h"
#include "engine/storage/settings.h"
#include "promo/promo_lists.h"
#include "promo/promotion_state.h"
#include "promo/settings_keys.h"

namespace {

// The release build's promotion server and privacy page: https, certificates checked by the
// client. Plain http is used only when the address the host passes in says so.
constexpr const char* kReleaseServerAddress = "https://promo.orchardwix.com";
constexpr const char* kReleasePrivacyPolicyAddress = "https://www.orchardwix.com/privacy-policy";

constexpr int kTimeoutSeconds = 4;

std::string& serverAddressValue() {
    static std::string value = kReleaseServerAddress;
    return value;
}

std::string& privacyPolicyValue() {
    static std::string value = kReleasePrivacyPolicyAddress;
    return value;
}

Promotion*& singleton() {
    static Promotion* object = nullptr;
    return object;
}

// Where each batch's outcome is recorded.
struct BatchKeys {
    const char* batchId;
    const char* fileName;
    const char* pathKey;
    const char* completionKey;
    // Cleared with the completion key when the batch fails; null: a failure writes nothing.
    const char* listKey;
};
constexpr BatchKeys kBatches[] = {
    {"exitLoader", "exitImage.png", setting::kExitImagePath, setting::kDownloadExitImageComplete,
     setting::kRulesExitMetaResponce},
    {"promotionLoader", "adImage.png", setting::kAdImagePath, setting::kDownloadAdImageComplete,
     setting::kRulesMetaResponce},
    // The thumbnail sheet is an extra of the promotion list: its failure keeps the list, and its
    // completion key is still false from the start of the download.
    {"thumbLoader", "newImage.png", setting::kNewImagePath, setting::kDownloadThumbImageComplete, nullptr},
};

const BatchKeys* keysOf(const std::string& batchId) {
    for (const BatchKeys& keys : kBatches) {
        if (batchId == keys.batchId) return &keys;
    }
    return nullptr;
}

// On the download's worker, before the file is put in place: the whole picture is decoded a row
// at a time and thrown away. An error page served with status 200, a picture of another format,
// one larger than the panels can show, and one damaged or cut anywhere fail their batch, so the
// dialogs never load a picture that would not draw.
bool isPictureFile(const std::string& path, std::string& why) {
    return mt::checkPictureFile(path, Promotion::kMaxPictureSide, mt::Downloader::kDefaultMaxFileBytes, &why);
}

std::string bodyOf(mt::HttpResponse* response) {
    const std::vector<char>* data = response->getResponseData();
    return data ? std::string(data->begin(), data->end()) : std::string();
}

// An HTML page where a list belongs (a portal's login page, a server's error page sent with
// status 200): its first non-blank text opens a document type or an html element.
bool looksLikeHtml(const std::vector<char>& body) {
    size_t i = 0;
    if (body.size() >= 3 && body[0] == '\xef' && body[1] == '\xbb' && body[2] == '\xbf') i = 3;  // BOM
    while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\r' || body[i] == '\n')) ++i;
    auto opens = [&](const char* word) {
        const size_t n = std::strlen(word);
        return body.size() - i >= n && strncasecmp(body.data() + i, word, n) == 0;
    };
    return opens("<!doctype") || opens("<html");
}

// Every list answer passes here before its handler: an answer that is no list is refused like
// a failed request (status 0, no body), so the service, the exit dialog and the more-games
// panel all fall back alike, and one line says why. Over-large bodies never get here whole: the
// client ends them at the cap and logs the refusal itself.
void refuseUnfitList(mt::HttpResponse* response) {
    if (!response || response->getResponseCode() != 200) return;
    const std::vector<char>* body = response->getResponseData();
    std::string why;
    if (body && body->size() > Promotion::kMaxListBytes)
        why = "larger than " + std::to_string(Promotion::kMaxListBytes) + " bytes";
    else if (body && looksLikeHtml(*body))
        why = "an HTML page, not a list";
    if (why.empty()) return;
    mt::log("promotion list %s refused: %s", response->getHttpRequest()->getUrl().c_str(), why.c_str());
    response->setResponseCode(0);
    response->setSucceed(false);
    response->setResponseData({});
    response->setErrorBuffer(why);
}

}  // namespace

bool Promotion::answered(const mt::HttpResponse* response) {
    return response && response->getResponseCode() == 200;
}

Promotion* Promotion::instance() {
    if (!singleton()) singleton() = new Promotion();
    return singleton();
}

void Promotion::destroyInstance() {
    if (Promotion* object = singleton()) {
        singleton() = nullptr;
        object->release();
    }
}

void Promotion::setServerAddress(const std::string& address) {
    serverAddressValue() = address;
}
const std::string& Promotion::serverAddress() {
    return serverAddressValue();
}
void Promotion::setPrivacyPolicyAddress(const std::string& url) {
    privacyPolicyValue() = url;
}
const std::string& Promotion::privacyPolicyAddress() {
    return privacyPolicyValue();
}

Promotion::Promotion() : downloader(std::make_shared<mt::Downloader>()) {
    // The downloader posts its callbacks to the main thread; they are dropped once this object
    // has gone.
    mt::WeakPtr<Promotion> self(this);
    // A failed unit reports its batch id; so does the end of a batch whose units all arrived.
    downloader->onTaskError = [self](const mt::DownloadTask& task, int code, int,
                                     const std::string& message) {
        // One line per failed picture (each is asked for once per process), saying why.
        const bool refused = code == mt::Downloader::kErrorRefused ||
                             code == mt::Downloader::kErrorTooLarge ||
                             code == mt::Downloader::kErrorInvalidUrl;
        mt::log("promotion picture %s %s: %s", task.requestURL.c_str(), refused ? "refused" : "failed",
                message.c_str());
        if (Promotion* p = self.get()) p->errorCallback(task.identifier);
    };
    downloader->onTaskProgress = [self](const mt::DownloadTask& task, int64_t, int64_t done, int64_t total) {
        if (Promotion* p = self.get()) p->progressCallback(total, done, task.requestURL, task.identifier);
    };
    downloader->onFileTaskSuccess = [self](const mt::DownloadTask& task) {
        if (Promotion* p = self.get()) p->successCallback(task.requestURL, task.storagePath, task.identifier);
    };
    downloader->checkFile = isPictureFile;
}

Promotion::~Promotion() = default;

void Promotion::requestList(mt::Ref* owner, const char* path, mt::HttpResponseHandler handler) {
    mt::HttpRequest* request = mt::HttpRequest::create();
    request->setUrl(serverAddress() + path);
    request->setRequestType(mt::HttpRequest::Type::GET);
    request->setTag("Get Response");
    // A larger body ends the transfer as soon as it is over (the client logs that refusal).
    request->setMaxResponseBytes(kMaxListBytes);
    request->setResponseCallback(owner,
                                 [handler = std::move(handler)](mt::HttpClient* c, mt::HttpResponse* r) {
                                     refuseUnfitList(r);
                                     handler(c, r);
                                 });
    mt::HttpClient* client = mt::HttpClient::getInstance();
    // The client reads its timeouts when a request is sent.
    client->setTimeoutForConnect(kTimeoutSeconds);
    client->send(request);
}

void Promotion::callForLinks() {
    const PromotionState stored = PromotionState::read();
    if (!stored.exitImageReady) {
        requestList(this, kExitListPath,
                    [this](mt::HttpClient* c, mt::HttpResponse* r) { onHttpRequestCompleted(c, r); });
    }
    if (!(stored.adImageReady && stored.loadingImages)) {
        requestList(this, kPromotionListPath,
                    [this](mt::HttpClient* c, mt::HttpResponse* r) { onHttpRequestCompleted2(c, r); });
    }
}

void Promotion::onHttpRequestCompleted(mt::HttpClient*, mt::HttpResponse* response) {
    mt::Settings* settings = mt::Settings::getInstance();
    if (!answered(response)) {
        settings->setBoolForKey(setting::kLaodingImages, false);
        return;
    }
    settings->setStringForKey(setting::kRulesExitMetaResponce, bodyOf(response));
    exitImageUrl = promo::decodeExitList(settings->getStringForKey(setting::kRulesExitMetaResponce)).imageUrl;
    downLoadImageExit();
}

void Promotion::onHttpRequestCompleted2(mt::HttpClient*, mt::HttpResponse* response) {
    mt::Settings* settings = mt::Settings::getInstance();
    if (!answered(response)) {
        settings->setBoolForKey(setting::kLaodingImages, false);
        return;
    }
    settings->setStringForKey(setting::kRulesMetaResponce, bodyOf(response));
    const promo::PromotionList list =
        promo::decodePromotionList(settings->getStringForKey(setting::kRulesMetaResponce));
    // A value that is no number leaves the pacing as it was.
    if (list.useCase) settings->setIntegerForKey(setting::kUseCase, useCase = *list.useCase);
    if (list.load) settings->setIntegerForKey(setting::kLoad, load = *list.load);
    if (list.show) settings->setIntegerForKey(setting::kShow, show = *list.show);
    thumbImageUrl = list.thumbImageUrl;
    if (!thumbImageUrl.empty()) downLoadImageThumb();
    adImageUrl = list.adImageUrl;
    if (!adImageUrl.empty()) downLoadImagePro();
}

void Promotion::downLoadImageExit() {
    downloadPicture(exitDownloadStarted, exitImageUrl, "exitLoader");
}
void Promotion::downLoadImagePro() {
    downloadPicture(adDownloadStarted, adImageUrl, "promotionLoader");
}
void Promotion::downLoadImageThumb() {
    downloadPicture(thumbDownloadStarted, thumbImageUrl, "thumbLoader");
}

void Promotion::downloadPicture(bool& started, const std::string& url, const char* batchId) {
    if (started) return;
    started = true;
    const BatchKeys& keys = *keysOf(batchId);
    mt::Settings* settings = mt::Settings::getInstance();
    settings->setBoolForKey(keys.completionKey, false);
    settings->setStringForKey(keys.pathKey, mt::FileUtils::getInstance()->getWritablePath() + keys.fileName);
    downloadImageFromUrl({url}, {keys.fileName}, batchId);
}

void Promotion::downloadImageFromUrl(const std::vector<std::string>& urls,
                                     const std::vector<std::string>& fileNames, const std::string& batchId) {
    if (!downloader) return;
    mt::Settings::getInstance()->setBoolForKey(setting::kLaodingImages, true);
    const std::string folder = mt::FileUtils::getInstance()->getWritablePath();
    std::vector<mt::DownloadUnit> units;
    // The URLs come from the server's lists; the downloader refuses anything but http and https
    // and reports it as a failed unit of the batch.
    for (size_t i = 0; i < urls.size() && i < fileNames.size(); ++i) {
        units.push_back(mt::DownloadUnit{urls[i], folder + fileNames[i], urls[i]});
    }
    downloader->setConnectionTimeout(kTimeoutSeconds);
    downloader->batchDownloadAsync(units, batchId);
}

void Promotion::successCallback(const std::string&, const std::string&, const std::string& customId) {
    // Only the end of a batch carries a batch id; the report of each unit is not counted.
    const BatchKeys* keys = keysOf(customId);
    if (!keys) return;
    mt::Settings* settings = mt::Settings::getInstance();
    ++finishedDownloads;
    settings->setBoolForKey(keys->completionKey, true);
}

void Promotion::errorCallback(const std::string& batchId) {
    ++finishedDownloads;
    const BatchKeys* keys = keysOf(batchId);
    if (!keys || !keys->listKey) return;
    mt::Settings* settings = mt::Settings::getInstance();
    settings->setStringForKey(keys->listKey, "NULL");
    settings->setBoolForKey(keys->completionKey, false);
}

void Promotion::progressCallback(int64_t, int64_t, const std::string&, const std::string&) {}
