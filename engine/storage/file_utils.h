// Finding the game's files and the app's writable folder.
//
// Lookup of a relative name: first <asset root>/<name>, then <asset root>/<path>/<name> for each
// search path in the order they were added. Absolute names are used as they are. The asset root
// is set by the host; the game appends its own search paths at start-up.
//
// Every read goes through the process's file source (engine/storage/file_source.h): SDL's file
// layer by default, which on a phone opens the assets inside the app's package. A candidate
// exists when the source can open it as a file. One read takes at most kMaxReadBytes into memory:
// a bigger file is refused unread, with one log line per file for the program's life.
//
// The writable folder (settings file, downloads, captures) is created when it is set or first
// asked for; its path is absolute (a relative one is taken from the working directory when it is
// set) and always ends in '/'. Default: $XDG_DATA_HOME/meadowtale/ (or ~/.local/share/meadowtale/).
// Main thread only (the HTTP and download workers never call it), except the static reads, which
// any thread may call.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/file_source.h"

namespace mt {

class FileUtils {
  public:
    static FileUtils* getInstance();
    // Forgets root, search paths and writable folder (tests).
    static void destroyInstance();

    void setAssetRoot(const std::string& dir);
    const std::string& getAssetRoot() const { return assetRoot_; }
    // Appended after those already present; a path already present is not added twice.
    void addSearchPath(const std::string& path);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // The full path of an existing file, or "" when no candidate exists.
    std::string fullPathForFilename(const std::string& name) const;
    // Sees every lookup: the name asked for and the full path found ("" when none). The host's
    // tests record with it which files a run loads. Empty function: none. Process-wide.
    using LookupObserver = std::function<void(const std::string& name, const std::string& found)>;
    static void setLookupObserver(LookupObserver observer);
    // True for an existing regular file (relative names are looked up as above).
    bool isFileExist(const std::string& name) const;

    void setWritablePath(const std::string& dir);
    std::string getWritablePath() const;

    // Whole contents of a file (looked up as above); empty when missing, unreadable or over the
    // bound.
    std::vector<unsigned char> getDataFromFile(const std::string& name) const;
    std::string getStringFromFile(const std::string& name) const;

    // The most one read takes into memory: 64 MiB (the pack's largest picture is a small fraction
    // of it; downloads are held to 8 MiB by the downloader). Four picture decoders reading at once
    // hold at most four times this.
    static constexpr size_t kMaxReadBytes = size_t{64} << 20;
    enum class ReadResult {
        Ok,
        Missing,  // the source cannot open it as a file
        TooBig,   // over the bound: refused before anything was read (logged once per path)
        Failed,   // opened, but the read ended before the size the file gave
    };
    // The whole file at `path` (a full path, as fullPathForFilename gives, or a path in the
    // writable folder) into `out`, through the file source; `out` is empty unless Ok. The refusal
    // of a file over `maxBytes` is logged on the main thread at its next frame. Any thread.
    static ReadResult readFile(const std::string& path, std::vector<unsigned char>& out,
                               size_t maxBytes = kMaxReadBytes);
    // At most `count` bytes from the start of `path` (fewer when the file is shorter), and the
    // file's size in `size` when asked for (-1 when the source cannot tell). Missing or Ok. Any
    // thread.
    static ReadResult readFileStart(const std::string& path, size_t count, std::vector<unsigned char>& out,
                                    long long* size = nullptr);
    // The source every read goes through. The first use picks the SDL source (the plain one where
    // SDL's cannot be made); setSource replaces it for the whole process (null: back to that
    // default). Set it only while nothing reads (at start, or in a test); every source stays
    // alive until the process ends, so a read already under way finishes on it.
    static const FileSource& source();
    static void setSource(std::unique_ptr<FileSource> source);

    // Replaces `path` with `data` so that a crash at any moment leaves either the old or the new
    // contents: temporary file in the same folder, fsync, rename, fsync of the folder.
    static bool writeFileAtomically(const std::string& path, const std::string& data);
    static bool createDirectories(const std::string& dir);

  private:
    std::string findFile(const std::string& name) const;

    std::string assetRoot_;
    std::vector<std::string> searchPaths_;
    mutable std::string writablePath_;
};

}  // namespace mt
