/*
 * Keeps one temporary folder and one engine per process, and queues network transfers instead of
 * sending them. setUpEngine() has to run first, because it fills the folder string that
 * writable(), writeFile() and clearWritable() build on. Transfers go from start() into a deque
 * shared by the transports and the harness, which pulls them out with take(), each access under
 * the same mutex.
 */
#include "fuzz_env.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/scene/scene.h"
#include "engine/storage/file_utils.h"

namespace fuzz {
namespace {

std::string& writableFolder() {
    static std::string folder;
    return folder;
}

void removeFolder() {
    std::error_code ignored;
    if (!writableFolder().empty()) std::filesystem::remove_all(writableFolder(), ignored);
}

}  // namespace

void setUpEngine() {
    static bool done = false;
    if (done) return;
    done = true;
    // In memory where the machine offers it: the settings store syncs every write to disk.
    std::string pattern =
        access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm/mt-fuzz-XXXXXX" : "/tmp/mt-fuzz-XXXXXX";
    // mkdtemp rewrites the X's in place, so `made` points into `pattern` and is copied below
    // before `pattern` goes away.
    const char* made = mkdtemp(pattern.data());
    if (!made) {
        std::perror("mkdtemp");
        std::abort();
    }
    writableFolder() = std::string(made) + "/";
    // Registered after the folder string is constructed, so at exit the handler runs before that
    // string is destroyed.
    std::atexit(removeFolder);

    mt::setLogEcho(false);
    mt::setLogSink([](const std::string&) {});
    mt::setStderrSink([](const std::string&) {});
    mt::FileUtils* files = mt::FileUtils::getInstance();
    files->setAssetRoot(MT_FUZZ_ASSETS);
    files->setWritablePath(writableFolder());
    mt::AudioEngine::forceNullBackend(true);

    mt::Director* director = mt::Director::getInstance();
    director->reset();
    mt::GLView* view = mt::GLView::create("fuzz");
    view->setFrameSize(960.f, 640.f);
    view->setDesignResolutionSize(960, 640, mt::ResolutionPolicy::EXACT_FIT);
    director->setOpenGLView(view);
    director->runWithScene(mt::Scene::create());
    frames(1);
}

void frames(int count) {
    mt::Director* director = mt::Director::getInstance();
    // Steps by the nominal interval rather than measured time, so slow machines pass the same
    // delta.
    for (int i = 0; i < count; ++i) director->mainLoop(static_cast<float>(director->getAnimationInterval()));
}

const std::string& writable() {
    return writableFolder();
}

std::string writeFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = writableFolder() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // The stream closes on return, so the caller can open the path at once.
    return path;
}

void clearWritable() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(writableFolder(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

void FakeTransport::start(mt::TransferSpec spec) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->pending.emplace_back(this, std::move(spec));
}

void FakeTransport::cancelAll() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    // Drops only this transport's entries, without calling their callbacks; the destructor relies
    // on this so no queued pointer outlives its transport.
    std::erase_if(shared_->pending, [this](const auto& p) { return p.first == this; });
}

bool FakeTransport::Shared::take(mt::TransferSpec& spec) {
    std::lock_guard<std::mutex> lock(mutex);
    // On an empty queue `spec` is left as it was. The lock ends with this call, so answering a
    // transfer may start another without deadlock.
    if (pending.empty()) return false;
    spec = std::move(pending.front().second);
    pending.pop_front();
    return true;
}

std::shared_ptr<FakeTransport::Shared> installFakeTransport() {
    auto shared = std::make_shared<FakeTransport::Shared>();
    mt::setTransportFactory([shared] { return std::make_unique<FakeTransport>(shared); });
    return shared;
}

}  // namespace fuzz
