/*
 * Requests queue up until frameDrawn takes the whole batch, reads the pixels back once and shares
 * that one buffer among them. Each request then moves through the encoder's single thread and back
 * to deliver on the main thread. A failed read skips the encoder but still ends in deliver, so
 * g_pending falls for failures too. The queue and both counters have no lock: only main-thread
 * code touches them.
 */
#include "engine/render/capture.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/ref.h"
#include "engine/core/trace.h"
#include "engine/render/png_writer.h"
#include "engine/render/renderer.h"
#include "engine/render/worker_pool.h"
#include "engine/storage/file_utils.h"

namespace mt::capture {
namespace {

struct Request {
    // Tells a request made without an owner from one whose owner has died; the weak pointer is
    // null in both cases.
    bool hasOwner = false;
    WeakPtr<Ref> owner;
    std::function<void(bool, const std::string&)> done;
    std::string path;
};

std::vector<Request>& waiting() {
    static std::vector<Request> requests;
    return requests;
}

size_t g_pending = 0;  // main thread only: requests not yet delivered
unsigned g_tempCounter = 0;

WorkerPool& encoder() {
    static WorkerPool pool(1);
    return pool;
}

// Runs on the main thread: the owner may be gone by now.
void deliver(const Request& request, bool ok) {
    // Counted off before the owner check and the callback, so a dropped request does not stay
    // pending and `done` no longer sees its own.
    --g_pending;
    if (!ok) log("screen capture failed: %s", request.path.c_str());
    trace("capture", json_pack("{s:s, s:b}", "file", request.path.c_str(), "ok", ok));
    if (request.hasOwner && !request.owner) return;
    if (request.done) request.done(ok, request.path);
}

void finishLater(Request request, bool ok) {
    main_thread::post([request = std::move(request), ok] { deliver(request, ok); });
}

}  // namespace

void captureScreen(Ref* owner, std::function<void(bool, const std::string&)> done, const std::string& file) {
    Request r;
    r.hasOwner = owner != nullptr;
    r.owner = owner;
    r.done = std::move(done);
    r.path = !file.empty() && file[0] == '/' ? file : FileUtils::getInstance()->getWritablePath() + file;
    ++g_pending;
    waiting().push_back(std::move(r));
}

bool wantsFrame() {
    return !waiting().empty();
}

void frameDrawn(Renderer& renderer) {
    if (waiting().empty()) return;
    std::vector<Request> requests;
    // Empties the queue first; a capture asked for from here on waits for the next frame.
    requests.swap(waiting());
    auto frame = std::make_shared<PixelBuffer>();
    if (!renderer.readPixels(*frame)) {
        log("screen capture: the frame could not be read");
        for (auto& r : requests) finishLater(std::move(r), false);
        return;
    }
    for (auto& r : requests) {
        // Unique beside the target, so the rename stays within one file system.
        std::string temp = r.path + ".part" + std::to_string(++g_tempCounter);
        // `temp` is built before `r` is moved away; two captures of a.png write a.png.part1 and
        // a.png.part2, say.
        encoder().submit([r = std::move(r), frame, temp]() mutable {
            bool ok = writePng(temp, *frame, true) && std::rename(temp.c_str(), r.path.c_str()) == 0;
            if (!ok) std::remove(temp.c_str());
            finishLater(std::move(r), ok);
        });
    }
}

size_t pendingCount() {
    return g_pending;
}

}  // namespace mt::capture
