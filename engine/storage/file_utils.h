// Finding the game's files and the app's writable folder.
//
// Lookup of a relative name: first <asset root>/<name>, then <asset root>/<path>/<name> for each
// search path in the order they were added. Absolute names are used as they are. The asset root
// is set by the host; the game appends its own search paths at start-up.
//
// The writable folder (settings file, downloads, captures) is created when it is set or first
// asked for, and its path always ends in '/'. Default: $XDG_DATA_HOME/meadowtale/ (or
// ~/.local/share/meadowtale/).
// Main thread only (the HTTP and download workers never call it).
#pragma once

#include <functional>
#include <string>
#include <vector>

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

    // Whole contents of a file (looked up as above); empty when missing or unreadable.
    std::vector<unsigned char> getDataFromFile(const std::string& name) const;
    std::string getStringFromFile(const std::string& name) const;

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
