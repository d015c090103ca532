// The game's persistent key-value store: bools, integers, floats, doubles and strings kept in one
// JSON file ("settings.json") in the writable folder. State that crosses screens and launches
// lives only here.
//
// Durability: a write changes the in-memory store at once and marks it dirty. At the end of the
// frame (a frame-end hook) the main thread takes a snapshot of a dirty store (its JSON text) and
// hands it to the store's writer thread, which writes, fsyncs and renames it; the main thread
// never waits for the disk there. A burst of writes in one frame costs one snapshot, and
// snapshots handed over while the writer is busy replace each other: only the newest is written.
// `flush()` hands over any change and waits until everything handed over is on disk; the platform
// calls it before the process ends and when the app goes to the background. The file is replaced
// atomically (temporary file in the same folder, fsync, rename, fsync of the folder): a process
// killed at any moment leaves the old or the new store on disk, never a mix. A failed write is
// logged on the main thread (at the next frame end or flush) and the store is dirty again, so the
// next frame end tries again.
//
// A missing file is an empty store. An unreadable or corrupt file is logged, moved aside to
// "settings.json.corrupt" and replaced by an empty store.
//
// Every write is reported as a trace "setting" event {key, value} with the value as stored.
// Main thread only (the writer thread is the store's own and touches only its snapshots).
#pragma once

#include <jansson.h>

#include <memory>
#include <string>

namespace mt {

class Settings {
public:
    static constexpr const char* kFileName = "settings.json";

    // Created on first use from the file in FileUtils' writable folder.
    static Settings* getInstance();
    // Writes pending changes and drops the instance; the next getInstance() reads the file again.
    static void destroyInstance();

    // Absent keys, and keys holding a value of another kind, give `def`.
    bool getBoolForKey(const std::string& key, bool def = false) const;
    int getIntegerForKey(const std::string& key, int def = 0) const;
    float getFloatForKey(const std::string& key, float def = 0.f) const;
    double getDoubleForKey(const std::string& key, double def = 0.0) const;
    std::string getStringForKey(const std::string& key, const std::string& def = "") const;

    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setDoubleForKey(const std::string& key, double value);
    void setStringForKey(const std::string& key, const std::string& value);

    // Hands over any change and returns once the file holds everything handed over so far.
    // Returns false when the file could not be written (logged; the store stays dirty and the
    // next flush or frame end tries again).
    bool flush();
    // Changes not yet handed to the writer.
    bool isDirty() const { return dirty_; }
    const std::string& getFilePath() const { return path_; }

    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

private:
    explicit Settings(std::string path);
    ~Settings();
    void load();
    void removeStaleTemporaries() const;
    void put(const std::string& key, json_t* value);  // steals value
    json_t* find(const std::string& key) const;
    // Hands a snapshot of the store to the writer if it is dirty (starting the writer on first use).
    void handOver();
    // Logs what the writer reported since the last call; false when its last write failed.
    bool collectWriteResult();

    std::string path_;
    json_t* values_ = nullptr;
    bool dirty_ = false;
    class Writer;
    std::unique_ptr<Writer> writer_;
};

}  // namespace mt
