/*
 * Opens regular files by path with POSIX calls and hands each out as a reader that owns its
 * descriptor and keeps the size taken at opening.
 */
#include "engine/storage/plain/plain_file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mt {
namespace {

class PlainFileReader : public FileReader {
  public:
    PlainFileReader(int fd, long long size) : fd_(fd), size_(size) {}
    ~PlainFileReader() override { ::close(fd_); }
    // A copy would close the same descriptor twice.
    PlainFileReader(const PlainFileReader&) = delete;
    PlainFileReader& operator=(const PlainFileReader&) = delete;

    long long size() const override { return size_; }

    size_t read(void* buffer, size_t count) override {
        for (;;) {
            // EINTR means a signal came before any byte was read, so the call is repeated; any
            // other error returns 0, just as the end of the file does.
            const ssize_t n = ::read(fd_, buffer, count);
            if (n >= 0) return static_cast<size_t>(n);
            if (errno != EINTR) return 0;
        }
    }

  private:
    int fd_;
    long long size_;
};

class PlainFileSource : public FileSource {
  public:
    const char* name() const override { return "plain"; }

    std::unique_ptr<FileReader> open(const std::string& path) const override {
        if (path.empty()) return nullptr;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat st;
        // A folder opens read-only without error, so the type is checked here, on the descriptor
        // because the path may name another file by now.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<PlainFileReader>(fd, static_cast<long long>(st.st_size));
    }

    bool isFile(const std::string& path) const override {
        struct stat st;
        // stat needs no read permission on the file itself, hence access.
        return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               ::access(path.c_str(), R_OK) == 0;
    }
};

}  // namespace

std::unique_ptr<FileSource> createPlainFileSource() {
    return std::make_unique<PlainFileSource>();
}

}  // namespace mt
