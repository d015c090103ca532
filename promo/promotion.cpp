#include "promo/promotion.h"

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

// On the download's worker: only the header is read. An error page served with status 200, a
// picture of another format or one too large to show fails its batch.
bool isPictureFile(const std::string& path, std::string& why) {
    const mt::PictureHeader header = mt::readPictureHeaderFile(path, mt::kMaxOutsidePictureSide);
    why = header.detail;
    return header.ok();
}

std::string bodyOf(mt::HttpResponse* response) {
    const std::vector<char>* data = response->getResponseData();
    return data ? std::string(data->begin(), data->end()) : std::string();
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

void Promotion::setServerAddress(const std::string& address) { serverAddressValue() = address; }
const std::string& Promotion::serverAddress() { return serverAddressValue(); }
void Promotion::setPrivacyPolicyAddress(const std::string& url) { privacyPolicyValue() = url; }
const std::string& Promotion::privacyPolicyAddress() { return privacyPolicyValue(); }

Promotion::Promotion() : downloader(std::make_shared<mt::Downloader>()) {
    // The downloader posts its callbacks to the main thread; they are dropped once this object
    // has gone.
    mt::WeakPtr<Promotion> self(this);
    // A failed unit reports its batch id; so does the end of a batch whose units all arrived.
    downloader->onTaskError = [self](const mt::DownloadTask& task, int code, int, const std::string& message) {
        if (code == mt::Downloader::kErrorRefused)
            mt::log("promotion picture %s refused: %s", task.requestURL.c_str(), message.c_str());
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
    request->setResponseCallback(owner, std::move(handler));
    mt::HttpClient* client = mt::HttpClient::getInstance();
    // The client reads its timeouts when a request is sent.
    client->setTimeoutForConnect(kTimeoutSeconds);
    client->send(request);
}

void Promotion::callForLinks() {
    const PromotionState stored = PromotionState::read();
    if (!stored.exitImageReady) {
        requestList(this, kExitListPath, [this](mt::HttpClient* c, mt::HttpResponse* r) { onHttpRequestCompleted(c, r); });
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

void Promotion::downLoadImageExit() { downloadPicture(exitDownloadStarted, exitImageUrl, "exitLoader"); }
void Promotion::downLoadImagePro() { downloadPicture(adDownloadStarted, adImageUrl, "promotionLoader"); }
void Promotion::downLoadImageThumb() { downloadPicture(thumbDownloadStarted, thumbImageUrl, "thumbLoader"); }

void Promotion::downloadPicture(bool& started, const std::string& url, const char* batchId) {
    if (started) return;
    started = true;
    const BatchKeys& keys = *keysOf(batchId);
    mt::Settings* settings = mt::Settings::getInstance();
    settings->setBoolForKey(keys.completionKey, false);
    settings->setStringForKey(keys.pathKey, mt::FileUtils::getInstance()->getWritablePath() + keys.fileName);
    downloadImageFromUrl({url}, {keys.fileName}, batchId);
}

void Promotion::downloadImageFromUrl(const std::vector<std::string>& urls, const std::vector<std::string>& fileNames,
                                     const std::string& batchId) {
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
