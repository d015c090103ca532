#include "engine/storage/file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/storage/file_source.h"
#include "engine/storage/plain/plain_file_source.h"
#include "engine/storage/sdl/sdl_file_source.h"

namespace mt {
namespace {

FileUtils* g_instance = nullptr;
FileUtils::LookupObserver g_lookupObserver;

// The source set by setSource (null: the default). Sources live until the process ends, never
// destroyed: a picture decoder may still be reading while the statics are torn down at exit.
std::atomic<const FileSource*> g_source{nullptr};
std::mutex g_sourceMutex;
auto* const g_sources = new std::vector<std::unique_ptr<FileSource>>();

bool isFile(const std::string& path) {
    return FileUtils::source().isFile(path);
}

std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// A relative folder is taken from the working directory now, not looked up later under the asset
// root (where a relative name is a name of the pack).
std::string absoluteFolder(const std::string& dir) {
    if (dir.empty()) return dir;
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(dir, ec);
    return withSlash(ec ? dir : path.lexically_normal().string());
}

// One line per path for the program's life, written by the main thread at its next frame (a read
// may run on a decoder's thread, and the log belongs to the main thread).
void reportRefusedRead(const std::string& path, size_t maxBytes) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!reported.insert(path).second) return;
    }
    main_thread::post([path, maxBytes] {
        log("file too big to read: %s (over %zu bytes, the most one read takes)", path.c_str(), maxBytes);
    });
}

std::string defaultWritablePath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return withSlash(xdg) + "meadowtale/";
    if (const char* home = std::getenv("HOME"); home && *home)
        return withSlash(home) + ".local/share/meadowtale/";
    return "./meadowtale-data/";
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    // write may accept only part of the data, so the loop continues from what is done. A signal
    // that interrupts it before any byte is written (EINTR) is not a failure.
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    if (!g_instance) g_instance = new FileUtils();
    return g_instance;
}

void FileUtils::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

void FileUtils::setAssetRoot(const std::string& dir) {
    assetRoot_ = withSlash(dir);
}

void FileUtils::addSearchPath(const std::string& path) {
    std::string p = withSlash(path);
    // Compared after the slash is added, so "ui" and "ui/" count as the same path.
    for (const auto& existing : searchPaths_)
        if (existing == p) return;
    searchPaths_.push_back(std::move(p));
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    std::string found = findFile(name);
    if (g_lookupObserver) g_lookupObserver(name, found);
    return found;
}

std::string FileUtils::findFile(const std::string& name) const {
    if (name.empty()) return "";
    if (name.front() == '/') return isFile(name) ? name : "";
    std::string candidate = assetRoot_ + name;
    if (isFile(candidate)) return candidate;
    for (const auto& path : searchPaths_) {
        candidate = path.front() == '/' ? path + name : assetRoot_ + path + name;
        if (isFile(candidate)) return candidate;
    }
    return "";
}

void FileUtils::setLookupObserver(LookupObserver observer) {
    g_lookupObserver = std::move(observer);
}

bool FileUtils::isFileExist(const std::string& name) const {
    return !fullPathForFilename(name).empty();
}

void FileUtils::setWritablePath(const std::string& dir) {
    writablePath_ = absoluteFolder(dir);
    if (!createDirectories(writablePath_)) log("cannot create the writable folder %s", writablePath_.c_str());
}

std::string FileUtils::getWritablePath() const {
    if (writablePath_.empty()) {
        writablePath_ = absoluteFolder(defaultWritablePath());
        if (!createDirectories(writablePath_))
            log("cannot create the writable folder %s", writablePath_.c_str());
    }
    return writablePath_;
}

std::vector<unsigned char> FileUtils::getDataFromFile(const std::string& name) const {
    std::string path = fullPathForFilename(name);
    std::vector<unsigned char> data;
    if (!path.empty()) readFile(path, data);
    return data;
}

const FileSource& FileUtils::source() {
    // Made on first use, on whichever thread comes first (a static's start is thread-safe).
    static const FileSource* const fallback = [] {
        std::unique_ptr<FileSource> sdl = createSdlFileSource();
        std::lock_guard<std::mutex> lock(g_sourceMutex);
        g_sources->push_back(sdl ? std::move(sdl) : createPlainFileSource());
        return g_sources->back().get();
    }();
    const FileSource* chosen = g_source.load(std::memory_order_acquire);
    return chosen ? *chosen : *fallback;
}

void FileUtils::setSource(std::unique_ptr<FileSource> source) {
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    g_source.store(source.get(), std::memory_order_release);
    if (source) g_sources->push_back(std::move(source));
}

FileUtils::ReadResult FileUtils::readFile(const std::string& path, std::vector<unsigned char>& out,
                                          size_t maxBytes) {
    out.clear();
    std::unique_ptr<FileReader> file = source().open(path);
    if (!file) return ReadResult::Missing;
    const long long size = file->size();
    if (size > 0 && static_cast<unsigned long long>(size) > maxBytes) {
        reportRefusedRead(path, maxBytes);
        return ReadResult::TooBig;
    }
    // The size the file gave is read in one go, then one more read must find the end; a source
    // that cannot tell the size is read in steps, never past the bound.
    constexpr size_t kStep = size_t{64} << 10;
    size_t done = 0;
    for (;;) {
        size_t want =
            size >= 0 && done < static_cast<size_t>(size) ? static_cast<size_t>(size) - done : kStep;
        want = std::min(want, maxBytes + 1 - done);
        out.resize(done + want);
        const size_t n = file->read(out.data() + done, want);
        done += n;
        if (n == 0) break;
        if (done > maxBytes) {
            out.clear();
            reportRefusedRead(path, maxBytes);
            return ReadResult::TooBig;
        }
    }
    out.resize(done);
    if (size >= 0 && done != static_cast<size_t>(size)) {
        out.clear();
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

FileUtils::ReadResult FileUtils::readFileStart(const std::string& path, size_t count,
                                               std::vector<unsigned char>& out, long long* size) {
    out.clear();
    if (size) *size = -1;
    std::unique_ptr<FileReader> file = source().open(path);
    if (!file) return ReadResult::Missing;
    if (size) *size = file->size();
    out.resize(count);
    size_t done = 0;
    while (done < count) {
        const size_t n = file->read(out.data() + done, count - done);
        if (n == 0) break;
        done += n;
    }
    out.resize(done);
    return ReadResult::Ok;
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
    std::vector<unsigned char> data = getDataFromFile(name);
    return {data.begin(), data.end()};
}

bool FileUtils::createDirectories(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // create_directories returns false when the folder already exists, so success is judged by
    // whether the folder is there now. The error_code overloads report failure without throwing.
    return std::filesystem::is_directory(dir, ec);
}

bool FileUtils::writeFileAtomically(const std::string& path, const std::string& data) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    // A unique temporary name per process: two writers never share a half-written file.
    std::string temp = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // The data is flushed before the rename, so the final name does not come to point at content
    // that has not reached the disk.
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    // close stands first so that the descriptor is closed even when writing failed.
    ok = (::close(fd) == 0) && ok;
    // On failure the temporary file is removed and any earlier file at path stays as it was. The
    // temporary file sits in the same folder, since rename cannot cross file systems.
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself must reach the disk, or a power cut could bring the old name back.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace mt
