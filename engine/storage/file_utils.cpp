#include "engine/storage/file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"

namespace mt {
namespace {

FileUtils* g_instance = nullptr;
FileUtils::LookupObserver g_lookupObserver;

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

std::string defaultWritablePath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return withSlash(xdg) + "meadowtale/";
    if (const char* home = std::getenv("HOME"); home && *home) return withSlash(home) + ".local/share/meadowtale/";
    return "./meadowtale-data/";
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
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

void FileUtils::setAssetRoot(const std::string& dir) { assetRoot_ = withSlash(dir); }

void FileUtils::addSearchPath(const std::string& path) {
    std::string p = withSlash(path);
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
    if (name.front() == '/') return isRegularFile(name) ? name : "";
    std::string candidate = assetRoot_ + name;
    if (isRegularFile(candidate)) return candidate;
    for (const auto& path : searchPaths_) {
        candidate = path.front() == '/' ? path + name : assetRoot_ + path + name;
        if (isRegularFile(candidate)) return candidate;
    }
    return "";
}

void FileUtils::setLookupObserver(LookupObserver observer) { g_lookupObserver = std::move(observer); }

bool FileUtils::isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }

void FileUtils::setWritablePath(const std::string& dir) {
    writablePath_ = withSlash(dir);
    if (!createDirectories(writablePath_)) log("cannot create the writable folder %s", writablePath_.c_str());
}

std::string FileUtils::getWritablePath() const {
    if (writablePath_.empty()) {
        writablePath_ = defaultWritablePath();
        if (!createDirectories(writablePath_)) log("cannot create the writable folder %s", writablePath_.c_str());
    }
    return writablePath_;
}

std::vector<unsigned char> FileUtils::getDataFromFile(const std::string& name) const {
    std::string path = fullPathForFilename(name);
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
    std::vector<unsigned char> data = getDataFromFile(name);
    return {data.begin(), data.end()};
}

bool FileUtils::createDirectories(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return std::filesystem::is_directory(dir, ec);
}

bool FileUtils::writeFileAtomically(const std::string& path, const std::string& data) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    // A unique temporary name per process: two writers never share a half-written file.
    std::string temp = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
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
