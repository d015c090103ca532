// The promotion service: fetches the promotion list and the exit list from the promotion server,
// keeps their raw text in the settings store and downloads the three promotion pictures (exit
// sheet, advertisement, thumbnail sheet) into the writable folder. The exit dialogs and the
// more-games panel decide from what it leaves (read through `PromotionState`) whether to show
// promotional content.
//
// One process-wide object (`instance()`), the only game object that outlives scenes. It owns its
// downloader; HTTP and download completions are bound to it and arrive on the main thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/net/http_request.h"

namespace mt {
class Downloader;
}  // namespace mt

class Promotion : public mt::Ref {
  public:
    static constexpr const char* kPromotionListPath =
        "/orchardwix_extra/universal/start_universal_landscape.txt";
    static constexpr const char* kExitListPath = "/orchardwix_extra/universal/back_exit.xml";

    // The largest side of a downloaded picture; a larger one fails its batch when it arrives. A
    // picture's pixel is one design unit wherever the panels draw it (no panel scales it), and
    // the view stretches the 960 x 640 design area over the whole screen, so no screen, however
    // large, shows more of a picture than the design area holds: the advertisement (drawn whole,
    // unscaled, in the more-games panel) is the largest place, at most 960 x 640 in sight; the
    // exit sheet shows 2 x 2 cells of 200 (400 x 400), the thumbnail sheet 2 x 2 of 150
    // (300 x 300). 960 rounded up: 1024, so a picture costs at most 4 MiB of pixels.
    static constexpr int kMaxPictureSide = 1024;
    // A list body larger than this is refused like a malformed one (the lists are a few hundred
    // bytes; the store keeps what arrives, and every change of it is written out).
    static constexpr size_t kMaxListBytes = 64 << 10;

    static Promotion* instance();
    // Drops the service (pending answers and downloads no longer reach it); the next instance()
    // starts a fresh one. Used at shutdown and between tests.
    static void destroyInstance();

    // "scheme://host[:port]" in front of the list paths; empty: every request fails at once.
    // The host passes it in; until then the release address is used.
    static void setServerAddress(const std::string& address);
    static const std::string& serverAddress();
    // The privacy-policy page the more-games panel opens.
    static void setPrivacyPolicyAddress(const std::string& url);
    static const std::string& privacyPolicyAddress();

    // GET of one list (`kPromotionListPath` or `kExitListPath`) on the promotion server, tagged
    // "Get Response", with a 4 s connect timeout; `handler` runs only while `owner` lives. An
    // answer over kMaxListBytes, or an HTML page, reaches it as no answer (status 0, no body),
    // with one log line saying why.
    static void requestList(mt::Ref* owner, const char* path, mt::HttpResponseHandler handler);
    // The server answered a list request: a whole response with status 200 (any other status,
    // another 2xx included, counts as no answer). Null: no answer.
    static bool answered(const mt::HttpResponse* response);

    // Sends the list requests whose results have not arrived yet.
    void callForLinks();
    // Exit list / promotion list answers.
    void onHttpRequestCompleted(mt::HttpClient* client, mt::HttpResponse* response);
    void onHttpRequestCompleted2(mt::HttpClient* client, mt::HttpResponse* response);

    // Each picture is requested at most once per process.
    void downLoadImageExit();
    void downLoadImagePro();
    void downLoadImageThumb();
    void downloadImageFromUrl(const std::vector<std::string>& urls, const std::vector<std::string>& fileNames,
                              const std::string& batchId);

    // Downloader callbacks; `customId` / `batchId` is the batch identifier.
    void successCallback(const std::string& sourceUrl, const std::string& storagePath,
                         const std::string& customId);
    void errorCallback(const std::string& batchId);
    void progressCallback(int64_t total, int64_t done, const std::string& url, const std::string& customId);

    ~Promotion() override;

  private:
    Promotion();
    void downloadPicture(bool& started, const std::string& url, const char* batchId);

    std::shared_ptr<mt::Downloader> downloader;
    int finishedDownloads = 0;
    bool adDownloadStarted = false;
    bool thumbDownloadStarted = false;
    bool exitDownloadStarted = false;
    std::string exitImageUrl;
    int useCase = 0;
    int load = 0;
    int show = 0;
    std::string thumbImageUrl;
    std::string adImageUrl;
};
