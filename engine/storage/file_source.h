// Where the engine's reads of files come from. FileUtils finds a file by its name and reads it
// through the one source installed; a source only opens paths, and FileUtils does the rest (the
// lookup, the bound on what a read may take, the log lines).
//
// A phone keeps the game's assets inside the app's package, where only SDL's file layer can open
// them, so the engine reads through the SDL source (engine/storage/sdl) by default: the library,
// the host and every test read the way the phone does. The plain source (engine/storage/plain)
// opens files of the file system directly, for a program that wants no SDL in its reads.
// Writing (settings, downloads, captures) never goes through a source: the writable folder is a
// folder of plain files on every platform.
//
// A source keeps no state between calls and may be used from any thread (the picture decoders
// read on their own threads); a FileReader belongs to the thread that opened it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace mt {

// One open file, read from its start towards its end.
class FileReader {
  public:
    virtual ~FileReader() = default;
    // The file's size in bytes, or -1 when the source cannot tell.
    virtual long long size() const = 0;
    // Reads up to `count` bytes into `buffer` and returns how many it read: 0 at the end of the
    // file, and also on a read error (the caller compares the total with size()).
    virtual size_t read(void* buffer, size_t count) = 0;
};

class FileSource {
  public:
    virtual ~FileSource() = default;
    virtual const char* name() const = 0;
    // Opens `path` (absolute, or relative to the working directory, or on Android a name inside
    // the app's assets) for reading. Null when there is no such file or it cannot be opened; a
    // folder is not a file.
    virtual std::unique_ptr<FileReader> open(const std::string& path) const = 0;
    // True when open(path) would give a file. A lookup asks this of several candidates per name,
    // so a source may answer more cheaply than by opening.
    virtual bool isFile(const std::string& path) const { return open(path) != nullptr; }
};

}  // namespace mt
