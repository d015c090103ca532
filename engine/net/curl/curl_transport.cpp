/*
 * Runs HTTP transfers on one worker thread with libcurl's multi interface. start queues a spec and
 * wakes the worker, whose loop turns each spec into a Job, lets curl move the data and reports the
 * result through onDone. The queue and the stop and cancel state are shared under mutex_, while
 * the jobs belong to the worker alone. Callbacks therefore run on the worker, except for a URL
 * refused in start, which is reported on the caller's thread.
 */
#include "engine/net/curl/curl_transport.h"

#include <curl/curl.h>
#include <strings.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace mt {

// One transfer. Curl holds pointers to the job and its error buffer, so it must stay at one
// address until its handle leaves the multi handle.
struct CurlTransport::Job {
    TransferSpec spec;
    CURL* easy = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    int64_t received = 0;
    bool tooLarge = false;

    ~Job() {
        if (easy) curl_easy_cleanup(easy);
    }
};

namespace {

// Redirects followed before a request is taken for a loop.
constexpr long kMaxRedirects = 5;

bool isHttpUrl(const std::string& url) {
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

// Counts the body and passes it on block by block. With maxBytes 1000 and 900 received, a block of
// 100 passes, but one of 200 is refused whole; maxBytes 0 means no limit. The refusal reaches run
// as a plain write error, so tooLarge records the reason.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<CurlTransport::Job*>(user);
    size_t n = size * count;
    if (job->spec.maxBytes > 0 && job->received + static_cast<int64_t>(n) > job->spec.maxBytes) {
        job->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    job->received += static_cast<int64_t>(n);
    if (job->spec.onData) {
        // Stays -1 when the server announces no length.
        curl_off_t expected = -1;
        curl_easy_getinfo(job->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
        if (!job->spec.onData(data, n, expected)) return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

TransportFactory& transportFactory() {
    static TransportFactory factory;
    return factory;
}

}  // namespace

void setTransportFactory(TransportFactory factory) {
    transportFactory() = std::move(factory);
}

std::unique_ptr<Transport> createTransport() {
    // A factory that is set wins, and curl's global setup is then not run here; an empty one
    // selects the curl transport.
    if (transportFactory()) return transportFactory()();
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return std::make_unique<CurlTransport>();
}

// The worker uses the other members as soon as it starts, so the class must declare them before
// worker_: members are initialised in declaration order, not in the order of this list.
CurlTransport::CurlTransport() : multi_(curl_multi_init()), worker_([this] { run(); }) {}

CurlTransport::~CurlTransport() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    curl_multi_wakeup(multi_);
    // The worker uses multi_ until it returns, so the join must precede the cleanup. Transfers
    // still queued or running are dropped without onDone.
    worker_.join();
    curl_multi_cleanup(multi_);
}

void CurlTransport::start(TransferSpec spec) {
    // Refused here rather than on the worker: the failure is reported before start returns,
    // so it reaches the game at the same frame whatever the worker is doing.
    if (!isHttpUrl(spec.url)) {
        TransferResult refused;
        refused.transportCode = CURLE_UNSUPPORTED_PROTOCOL;
        refused.error = "only http and https URLs are fetched";
        if (spec.onDone) spec.onDone(refused);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        incoming_.push_back(std::move(spec));
    }
    curl_multi_wakeup(multi_);
}

// Returns once the worker has dropped its queued and running transfers. It waits for the worker's
// loop to come round, so it must not be called from a callback on that thread, where it would wait
// forever.
void CurlTransport::cancelAll() {
    std::unique_lock<std::mutex> lock(mutex_);
    unsigned round = cancelRounds_;
    cancelRequested_ = true;
    curl_multi_wakeup(multi_);
    cancelled_.wait(lock, [&] { return cancelRounds_ != round; });
}

void CurlTransport::run() {
    CURLM* multi = static_cast<CURLM*>(multi_);
    std::vector<std::unique_ptr<Job>> jobs;
    auto drop = [&](Job* job) {
        // The handle has to leave the multi handle before the Job's destructor frees it.
        curl_multi_remove_handle(multi, job->easy);
        std::erase_if(jobs, [job](const std::unique_ptr<Job>& j) { return j.get() == job; });
    };
    for (;;) {
        std::deque<TransferSpec> fresh;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) break;
            if (cancelRequested_) {
                // Dropped without a callback: the owner is going away.
                while (!jobs.empty()) drop(jobs.back().get());
                incoming_.clear();
                cancelRequested_ = false;
                ++cancelRounds_;
                cancelled_.notify_all();
            }
            // Takes the whole queue at once, so the lock is not held while curl works.
            fresh.swap(incoming_);
        }
        for (auto& spec : fresh) {
            auto job = std::make_unique<Job>();
            job->spec = std::move(spec);
            CURL* e = job->easy = curl_easy_init();
            curl_easy_setopt(e, CURLOPT_URL, job->spec.url.c_str());
            curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
            // Keeps curl from using signals for timeouts, which is needed off the main thread.
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, job->spec.connectTimeoutSeconds);
            curl_easy_setopt(e, CURLOPT_TIMEOUT, job->spec.totalTimeoutSeconds);
            if (job->spec.minBytesPerSecond > 0 && job->spec.speedWindowSeconds > 0) {
                curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, job->spec.minBytesPerSecond);
                curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, job->spec.speedWindowSeconds);
            }
            // Lets curl refuse a body by its announced length; the count in onBody covers bodies
            // sent without one.
            if (job->spec.maxBytes > 0)
                curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(job->spec.maxBytes));
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
            curl_easy_setopt(e, CURLOPT_WRITEDATA, job.get());
            curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job->error);
            curl_easy_setopt(e, CURLOPT_PRIVATE, job.get());
            curl_multi_add_handle(multi, e);
            jobs.push_back(std::move(job));
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Job* job = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &job);
            TransferResult result;
            // Copied out now because the message is no longer valid once drop removes the handle.
            CURLcode code = msg->data.result;
            curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &result.status);
            result.transportCode = code;
            result.tooLarge = job->tooLarge || code == CURLE_FILESIZE_EXCEEDED;
            // Complete means that the transfer itself worked: a 404 whose body arrived is
            // complete, with status 404.
            result.complete = code == CURLE_OK;
            if (result.tooLarge)
                result.error = "body larger than " + std::to_string(job->spec.maxBytes) + " bytes";
            else if (!result.complete)
                result.error = job->error[0] ? job->error : curl_easy_strerror(code);
            // After a refused redirect the effective URL is the target that was refused.
            const char* last = nullptr;
            curl_easy_getinfo(job->easy, CURLINFO_EFFECTIVE_URL, &last);
            // Copied because the URL's memory belongs to the easy handle, which drop frees.
            const std::string lastUrl = last ? last : "";
            if (result.tooLarge)
                result.refusal = result.error;
            else if (code == CURLE_TOO_MANY_REDIRECTS)
                result.refusal = "redirect loop (more than " + std::to_string(kMaxRedirects) +
                                 " redirects, the last to " + lastUrl + ")";
            else if (code == CURLE_UNSUPPORTED_PROTOCOL && lastUrl != job->spec.url)
                result.refusal = "redirect to " + lastUrl + " (only http and https are followed)";
            // The spec is moved out so that the job can go first. onDone then runs without the
            // lock held and may call start.
            TransferSpec spec = std::move(job->spec);
            drop(job);
            if (spec.onDone) spec.onDone(result);
        }
        // Sleeps until there is socket activity, a wakeup or one second has passed. A wakeup sent
        // before this call makes it return at once, so a request queued meanwhile is not left
        // waiting.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& job : jobs) curl_multi_remove_handle(multi, job->easy);
}

}  // namespace mt
