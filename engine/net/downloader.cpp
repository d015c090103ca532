/*
 * Streams each unit of a batch into a temporary file and reports its end to the owner's callbacks.
 * start registers a unit under a numeric id, opens its file and gives the transport two callbacks.
 * Those run on the worker, use only the captured unit, and post progress and finish back to the
 * main thread by id. finish takes the unit out of units_ and, after the last one of a batch not
 * marked single, queues endBatch. Posted tasks check a shared flag first, so they do nothing once
 * the downloader is gone.
 */
#include "engine/net/downloader.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>

#include "engine/core/main_thread.h"
#include "engine/core/trace.h"
#include "engine/net/transport.h"

namespace mt {
namespace {

// Moves in step with every units_ map: up in start, down in finish and the destructor. A plain
// integer is enough because none of these runs on the worker.
size_t g_totalPending = 0;

bool isHttpUrl(const std::string& url) {
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

}  // namespace

struct Downloader::Batch {
    std::string id;
    std::vector<DownloadUnit> units;
    bool single = false;  // createDownloadFileTask: no separate end-of-batch report
    // Set to the number of units in start and counted down in finish; reaching 0 ends the batch.
    size_t remaining = 0;
    bool allOk = true;
};

// One file in flight. `file` and `writeFailed` belong to the worker until the transfer ends or
// is cancelled, then to the main thread.
struct Downloader::Unit {
    std::shared_ptr<Batch> batch;
    size_t index = 0;
    std::string tempPath;
    std::FILE* file = nullptr;
    bool writeFailed = false;
    // Running total kept by the worker; the main thread gets copies of it inside posted tasks.
    int64_t received = 0;

    // The reference stays valid because the batch's units are not changed once start has run.
    const DownloadUnit& unit() const { return batch->units[index]; }
};

struct Downloader::Outcome {
    int error = 0;  // 0 = the file is in place
    int internal = 0;
    std::string message;
};

Downloader::Downloader() : transport_(createTransport()), alive_(std::make_shared<bool>(true)) {}

Downloader::~Downloader() {
    *alive_ = false;
    // Must come before the files are touched: once it returns, no worker callback can still be
    // writing to or closing them.
    transport_->cancelAll();
    // Transfers cut short by the shutdown leave nothing behind.
    for (auto& [id, unit] : units_) {
        // Null when the worker has already closed the file but finish has not run yet.
        if (unit->file) std::fclose(unit->file);
        ::unlink(unit->tempPath.c_str());
    }
    g_totalPending -= units_.size();
}

size_t Downloader::getTotalPendingCount() {
    return g_totalPending;
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& srcUrl,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier) {
    auto batch = std::make_shared<Batch>();
    batch->id = identifier;
    batch->single = true;
    batch->units.push_back({srcUrl, storagePath, identifier});
    start(batch);
    return std::make_shared<const DownloadTask>(DownloadTask{identifier, srcUrl, storagePath});
}

void Downloader::batchDownloadAsync(const std::vector<DownloadUnit>& units, const std::string& batchId) {
    auto batch = std::make_shared<Batch>();
    batch->id = batchId;
    batch->units = units;
    start(batch);
}

// The flag is checked on the main thread, where the destructor also runs, so the downloader cannot
// vanish between the check and the task. If no shared_ptr owns it, `keep` is simply null and the
// task still runs.
Downloader::Poster Downloader::makePoster() {
    return [this, alive = alive_, weak = weak_from_this()](std::function<void(Downloader*)> task) {
        main_thread::post([this, alive, weak, task = std::move(task)] {
            if (!*alive) return;
            // A shared-owned downloader stays alive while its callback runs, even if the callback
            // drops the last handle to it.
            std::shared_ptr<Downloader> keep = weak.lock();
            task(this);
        });
    };
}

void Downloader::start(const std::shared_ptr<Batch>& batch) {
    Poster post = makePoster();
    batch->remaining = batch->units.size();
    // With no units, finish would never run to end the batch, so its end is queued here; allOk is
    // still true, so it counts as a success.
    if (batch->units.empty()) post([batch](Downloader* self) { self->endBatch(*batch); });

    for (size_t i = 0; i < batch->units.size(); ++i) {
        const DownloadUnit& u = batch->units[i];
        json_t* fields = json_object();
        json_object_set_new(fields, "url", json_string(u.srcUrl.c_str()));
        json_object_set_new(fields, "path", json_string(u.storagePath.c_str()));
        json_object_set_new(fields, "batch", json_string(batch->id.c_str()));
        trace("download", fields);

        uint64_t id = nextUnitId_++;
        auto unit = std::make_shared<Unit>();
        unit->batch = batch;
        unit->index = i;
        unit->tempPath = u.storagePath + ".part";
        units_.emplace(id, unit);
        ++g_totalPending;

        Outcome refused;
        // The URL is tested first so that a refused one never creates a temporary file.
        if (!isHttpUrl(u.srcUrl))
            refused = {kErrorInvalidUrl, 0, "only http and https URLs are downloaded: '" + u.srcUrl + "'"};
        else if (u.storagePath.empty() || !(unit->file = std::fopen(unit->tempPath.c_str(), "wb")))
            refused = {kErrorFile, 0, "cannot write '" + unit->tempPath + "'"};
        if (refused.error) {
            // Reported like any other failure: later, on the main thread.
            post([id, refused](Downloader* self) { self->finish(id, refused); });
            continue;
        }

        TransferSpec spec;
        spec.url = u.srcUrl;
        spec.connectTimeoutSeconds = connectTimeout_;
        spec.totalTimeoutSeconds = kDeadlineSeconds;
        spec.minBytesPerSecond = kMinBytesPerSecond;
        spec.speedWindowSeconds = kSpeedWindowSeconds;
        spec.maxBytes = maxBytes_;
        spec.onData = [post, id, unit](const char* data, size_t size, int64_t expected) {
            // A short write, such as on a full disk, stops the transfer; the flag lets onDone tell
            // this from a network failure.
            if (std::fwrite(data, 1, size, unit->file) != size) {
                unit->writeFailed = true;
                return false;
            }
            unit->received += static_cast<int64_t>(size);
            // Pieces of 1000 and then 500 bytes post (1000, 1000) and (500, 1500) as delta and
            // total.
            post([id, delta = static_cast<int64_t>(size), total = unit->received,
                  expected](Downloader* self) { self->progress(id, delta, total, expected); });
            return true;
        };
        spec.onDone = [post, id, unit, check = checkFile](const TransferResult& result) {
            // On the worker: the file is complete and in place before anyone hears of it.
            bool flushed = std::fflush(unit->file) == 0 && ::fsync(fileno(unit->file)) == 0;
            // fclose stands on the left so that it runs even when the flush failed.
            flushed = std::fclose(unit->file) == 0 && flushed;
            unit->file = nullptr;
            Outcome outcome;
            std::string why;
            const std::string& destination = unit->unit().storagePath;
            // The order picks the most specific cause. A failed write also leaves the transfer
            // incomplete, and a body over the cap also carries a refusal text, so both are tested
            // early. The check sees only complete 2xx bodies, and the rename comes last, so
            // nothing unverified reaches the destination.
            if (unit->writeFailed || !flushed)
                outcome = {kErrorFile, 0, "cannot write '" + unit->tempPath + "'"};
            else if (result.tooLarge)
                outcome = {kErrorTooLarge, result.transportCode, result.error};
            else if (!result.refusal.empty())
                outcome = {kErrorRefused, result.transportCode, result.refusal};
            else if (!result.complete)
                outcome = {kErrorNetwork, result.transportCode, result.error};
            else if (result.status < 200 || result.status >= 300)
                outcome = {kErrorHttpStatus, static_cast<int>(result.status),
                           "HTTP status " + std::to_string(result.status)};
            else if (check && !check(unit->tempPath, why))
                outcome = {kErrorRefused, 0, why};
            else if (std::rename(unit->tempPath.c_str(), destination.c_str()) != 0)
                outcome = {kErrorFile, 0, "cannot rename into '" + destination + "'"};
            if (outcome.error) ::unlink(unit->tempPath.c_str());
            post([id, outcome](Downloader* self) { self->finish(id, outcome); });
        };
        transport_->start(std::move(spec));
    }
}

void Downloader::progress(uint64_t unitId, int64_t delta, int64_t received, int64_t expected) {
    auto it = units_.find(unitId);
    if (it == units_.end() || !onTaskProgress) return;
    const DownloadUnit& u = it->second->unit();
    auto callback = onTaskProgress;  // a copy: the callback may replace it
    callback(DownloadTask{u.customId, u.srcUrl, u.storagePath}, delta, received, expected);
}

void Downloader::finish(uint64_t unitId, const Outcome& outcome) {
    auto it = units_.find(unitId);
    if (it == units_.end()) return;
    // Keeps the unit, and the `u` taken from it, valid after the map entry is erased.
    std::shared_ptr<Unit> unit = it->second;
    units_.erase(it);
    --g_totalPending;
    std::shared_ptr<Batch> batch = unit->batch;
    const DownloadUnit& u = unit->unit();
    // Queued before the callbacks below, since one of them may destroy this downloader; from there
    // on only locals are used. allOk may still change here, as endBatch reads it later.
    if (--batch->remaining == 0 && !batch->single)
        makePoster()([batch](Downloader* self) { self->endBatch(*batch); });
    if (outcome.error) {
        batch->allOk = false;
        if (auto callback = onTaskError)
            callback(DownloadTask{batch->id, u.srcUrl, u.storagePath}, outcome.error, outcome.internal,
                     outcome.message);
    } else if (auto callback = onFileTaskSuccess) {
        callback(DownloadTask{u.customId, u.srcUrl, u.storagePath});
    }
    if (batch->single) {
        json_t* fields = json_object();
        json_object_set_new(fields, "batch", json_string(batch->id.c_str()));
        json_object_set_new(fields, "ok", json_boolean(!outcome.error));
        trace("download_done", fields);
    }
}

// A batch has ended once each of its units has been reported; a separate main-thread task, so
// that a shutdown in a unit's callback also silences the batch's end.
void Downloader::endBatch(const Batch& batch) {
    json_t* fields = json_object();
    json_object_set_new(fields, "batch", json_string(batch.id.c_str()));
    json_object_set_new(fields, "ok", json_boolean(batch.allOk));
    trace("download_done", fields);
    // Each failed unit has already been reported through onTaskError, so a failed batch adds only
    // the trace.
    if (!batch.allOk) return;
    if (auto callback = onFileTaskSuccess) callback(DownloadTask{batch.id, "", ""});
}

}  // namespace mt
