// The game's persistent key-value store: bools, integers, floats, doubles and strings kept in one
// JSON file ("settings.json") in the writable folder. State that crosses screens and launches
// lives only here.
//
// Durability: a write changes the in-memory store at once and notes the change. At the end of the
// frame (a frame-end hook) the main thread hands the frame's changes (never the whole store) to
// the store's writer thread, which keeps its own copy of the store, applies them, serialises it
// and writes, fsyncs and renames the file; the main thread never serialises the store nor waits
// for the disk there, so its cost of a change does not grow with the store (the price: the store
// is held twice, the writer's copy made when the file is read). A burst of writes in
// one frame is one hand-over, and changes handed over while the writer is busy are written
// together by its next write. `flush()` hands over any change and waits until everything set so
// far is on disk; the platform calls it before the process ends and when the app goes to the
// background. The file is replaced atomically (temporary file in the same folder, fsync, rename,
// fsync of the folder): a process killed at any moment leaves the old or the new store on disk,
// never a mix.
//
// A failing disk (a read-only, full or removed folder): the failure is logged once, the store
// stays dirty and nothing set is dropped; frame ends try again every kRetrySeconds (a flush at
// once), and the first write that works again is logged once.
//
// A missing file is an empty store. An unreadable or corrupt file, and one larger than
// kMaxFileBytes, is logged, moved aside to "settings.json.corrupt" and replaced by an empty store.
//
// Every write is reported as a trace "setting" event {key, value} with the value as stored.
// Main thread only (the writer thread is the store's own and touches only its copy).
#pragma once

#include <jansson.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace mt {

class Settings {
  public:
    static constexpr const char* kFileName = "settings.json";
    // The largest file a start reads. What the game itself stores stays far below it: its own
    // keys take about a kilobyte, and the two list bodies it keeps ("rulesMetaResponce",
    // "rulesExitMetaResponce") are refused past 64 KB each, so at most 768 KB once JSON has
    // escaped every byte of them (a control byte is six: "\u0001"). A larger file was not
    // written by this game's rules (an older build that kept any body, a damaged disk), and
    // reading it would cost its size in memory and time at every start.
    static constexpr size_t kMaxFileBytes = size_t{1} << 20;
    // A failed write is tried again at a frame end once this long has passed (a flush tries at once).
    static constexpr double kRetrySeconds = 5.0;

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

    // Hands over any change and returns once the file holds everything set so far. Returns false
    // when the file could not be written (logged once while the disk keeps failing; the store
    // stays dirty and the next flush, or a frame end after the back-off, tries again).
    bool flush();
    // Returns once the write under way, if any, has ended, and takes its outcome as a frame end
    // would (logging a failure or a recovery); starts no write. For a host or a test that steps
    // frames faster than the disk and wants each frame to see the last one's outcome.
    void waitForWrite();
    // Some change is not handed to the writer yet, or the last write failed.
    bool isDirty() const { return !changes_.empty() || failing_; }
    const std::string& getFilePath() const { return path_; }

    // The clock of the retry back-off, in seconds; null puts back the steady clock (tests step
    // their own).
    static void setClock(std::function<double()> now);

    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

  private:
    explicit Settings(std::string path);
    ~Settings();
    void load();
    void removeStaleTemporaries() const;
    void put(const std::string& key, json_t* value);  // steals value
    json_t* find(const std::string& key) const;
    // Hands the changes noted since the last hand-over to the writer.
    void handOver();
    // The frame end: collects the last write's outcome, hands over the changes and asks for a
    // write when something is not on disk, none is under way and no back-off holds it.
    void frameEnd();
    // Takes the outcome of the write under way if it has finished, and logs a change between
    // failing and working.
    void collectWriteResult();

    std::string path_;
    json_t* values_ = nullptr;
    // Changes not handed over yet, each its own copy for the writer (owned references), by key:
    // a key set twice in a frame is handed over once.
    std::map<std::string, json_t*> changes_;
    // Hand-overs are numbered; `written_` is the last one known to be on disk.
    uint64_t handed_ = 0, written_ = 0;
    bool writing_ = false;  // a write was asked for and its outcome is not collected yet
    bool failing_ = false;  // the last write failed (logged once)
    double retryAt_ = 0;
    class Writer;
    std::unique_ptr<Writer> writer_;
};

}  // namespace mt
