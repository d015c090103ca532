// Downloading files into the writable folder, one at a time or in batches.
//
// Each unit is streamed into "<destination>.part" and renamed into place only when the whole
// body arrived with a 2xx status: a failed, refused or cut download never leaves a file at the
// destination (nor a stale temporary file). Only http and https (redirects followed within
// those), a size cap (default 8 MiB), a connection timeout (default 4 s), an overall deadline
// (kDeadlineSeconds) and a minimum speed (kMinBytesPerSecond on average over
// kSpeedWindowSeconds): a download that is cut, slow or never ends fails its unit, and with it
// its batch, like any other failed download.
//
// Callbacks run on the main thread, and only while the Downloader is alive: destroying it aborts
// its transfers and no callback runs afterwards.
//  - `onFileTaskSuccess(task)`: a unit arrived (task.identifier = the unit's custom id); when a
//    batch ends with every unit arrived, once more with task.identifier = the batch id and empty
//    URL and path.
//  - `onTaskError(task, errorCode, errorCodeInternal, message)`: a unit failed; task.identifier is
//    the batch id (the unit's custom id for createDownloadFileTask), URL and path are the unit's.
//    errorCodeInternal is the HTTP status for kErrorHttpStatus, else the transport's code.
//  - `onTaskProgress(task, bytesReceived, totalReceived, totalExpected)`: optional.
// `checkFile`, when set, looks at each unit's file once its whole body has arrived, on the
// transfer's worker thread and before the file is moved into place; a file it refuses fails the
// unit (kErrorRefused, its reason as the message) and is removed. It must not touch anything
// main-thread only. Set it before starting downloads: each unit keeps the check it started with.
// Trace events: "download" {url, path, batch} for each unit when a batch starts,
// "download_done" {batch, ok} when it ends. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace mt {

class Transport;

struct DownloadTask {
    std::string identifier;
    std::string requestURL;
    std::string storagePath;
};

struct DownloadUnit {
    std::string srcUrl;
    std::string storagePath;
    std::string customId;
};

class Downloader : public std::enable_shared_from_this<Downloader> {
  public:
    enum ErrorCode : int {
        kErrorNetwork = 1,     // no connection, timeout, cut transfer
        kErrorHttpStatus = 2,  // an answer other than 2xx
        kErrorTooLarge = 3,    // over the size cap
        kErrorFile = 4,        // the temporary file could not be written or renamed
        kErrorInvalidUrl = 5,  // empty URL or a scheme other than http/https
        kErrorRefused = 6,     // refused: a redirect loop or to another scheme, or `checkFile`
                               // refused the whole file (the message says which and why)
    };
    static constexpr int64_t kDefaultMaxFileBytes = 8 << 20;
    // A download's whole time, connection included: a picture within the cap takes 10 s on a
    // link of 100 KB/s, so 60 s leaves room for a poor one and still ends a server that sends
    // just above the minimum speed.
    static constexpr long kDeadlineSeconds = 60;
    // The minimum speed: below 1 KiB/s on average over 5 s the link is as good as gone (the
    // pictures are optional, the game shows its plain panels without them). A server that
    // drips a byte a second is cut after 5 s instead of taking weeks.
    static constexpr long kMinBytesPerSecond = 1024;
    static constexpr long kSpeedWindowSeconds = 5;

    Downloader();
    ~Downloader();

    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal,
                       const std::string& message)>
        onTaskError;
    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalReceived,
                       int64_t totalExpected)>
        onTaskProgress;
    std::function<void(const DownloadTask& task)> onFileTaskSuccess;
    // (path of the arrived file, reason to fill in) -> keep it.
    std::function<bool(const std::string& path, std::string& why)> checkFile;

    // One file on its own: a batch of one unit whose id is `identifier`.
    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string& srcUrl,
                                                               const std::string& storagePath,
                                                               const std::string& identifier = "");
    void batchDownloadAsync(const std::vector<DownloadUnit>& units, const std::string& batchId);

    // Applies to units started afterwards.
    void setConnectionTimeout(int seconds) { connectTimeout_ = seconds; }
    int getConnectionTimeout() const { return connectTimeout_; }
    void setMaxFileSize(int64_t bytes) { maxBytes_ = bytes; }

    // Units started and not yet reported.
    size_t getPendingCount() const { return units_.size(); }
    // Over every live Downloader (the host keeps its clock at real speed while non-zero).
    static size_t getTotalPendingCount();

    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

  private:
    struct Batch;
    struct Unit;
    struct Outcome;
    using Poster = std::function<void(std::function<void(Downloader*)>)>;
    // Runs a task on the main thread if this downloader is still alive then (any thread).
    Poster makePoster();
    void start(const std::shared_ptr<Batch>& batch);
    void finish(uint64_t unitId, const Outcome& outcome);
    void endBatch(const Batch& batch);
    void progress(uint64_t unitId, int64_t delta, int64_t received, int64_t expected);

    std::unique_ptr<Transport> transport_;
    // Shared with posted callbacks: false once this downloader is gone.
    std::shared_ptr<bool> alive_;
    int connectTimeout_ = 4;
    int64_t maxBytes_ = kDefaultMaxFileBytes;
    uint64_t nextUnitId_ = 1;
    // Units in flight (main thread); the worker sees each through its own shared pointer.
    std::unordered_map<uint64_t, std::shared_ptr<Unit>> units_;
};

}  // namespace mt
