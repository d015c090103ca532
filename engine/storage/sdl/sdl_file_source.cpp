#include "engine/storage/sdl/sdl_file_source.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mt {
namespace {

class SdlFileReader : public FileReader {
  public:
    explicit SdlFileReader(SDL_RWops* rw) : rw_(rw), size_(SDL_RWsize(rw)) {}
    ~SdlFileReader() override { SDL_RWclose(rw_); }
    SdlFileReader(const SdlFileReader&) = delete;
    SdlFileReader& operator=(const SdlFileReader&) = delete;

    long long size() const override { return size_ < 0 ? -1 : static_cast<long long>(size_); }
    size_t read(void* buffer, size_t count) override { return SDL_RWread(rw_, buffer, 1, count); }

  private:
    SDL_RWops* rw_;
    Sint64 size_;
};

class SdlFileSource : public FileSource {
  public:
    const char* name() const override { return "sdl"; }

    std::unique_ptr<FileReader> open(const std::string& path) const override {
        SDL_RWops* rw = openSdlFile(path);
        if (!rw) return nullptr;
        return std::make_unique<SdlFileReader>(rw);
    }

    // What the file system knows it answers itself (a lookup tries several candidates per name);
    // a name it does not know may still be inside an Android package, which only SDL can open.
    bool isFile(const std::string& path) const override {
        struct stat st;
        if (path.empty()) return false;
        if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
        return FileSource::isFile(path);
    }
};

// SDL keeps per-thread state (the text of its last error) for every thread that calls it, and frees
// it for the threads it did not start only when asked: the picture decoders and the network
// worker read through SDL and would leave it behind when they end.
struct SdlThreadState {
    bool used = false;
    ~SdlThreadState() {
        if (used) SDL_TLSCleanup();
    }
};
thread_local SdlThreadState t_sdlState;

}  // namespace

SDL_RWops* openSdlFile(const std::string& path) {
    if (path.empty()) return nullptr;
    t_sdlState.used = true;
    // SDL opens a folder of the file system as if it were a file (and reads nothing from it); a
    // name inside an Android package has no such entry, so this only turns folders away.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return nullptr;
    return SDL_RWFromFile(path.c_str(), "rb");
}

std::unique_ptr<FileSource> createSdlFileSource() {
    return std::make_unique<SdlFileSource>();
}

}  // namespace mt
