#include "engine/storage/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/trace.h"
#include "engine/storage/file_utils.h"

namespace mt {
namespace {

Settings* g_instance = nullptr;
std::function<double()> g_clock;  // null: the steady clock

double now() {
    if (g_clock) return g_clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Jansson only holds valid UTF-8; text from outside (a server's body) may not be. Invalid bytes
// become U+FFFD so that the write is kept and the file stays loadable.
std::string validUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + len <= text.size();
        for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (ok && len > 1) {
            // Reject overlong forms, surrogates and code points past U+10FFFF, as Jansson does.
            uint32_t cp = c & (0x7F >> len);
            for (size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(text, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

}  // namespace

// The store's writer thread: it keeps its own copy of the store (it shares no value with the main
// thread), applies the changes handed over and, when asked, serialises and writes the whole copy.
// A caller that must wait for the disk anyway (flush) does the asked-for write itself rather than
// waiting for the thread to wake; writes never overlap. The thread starts at the first write.
class Settings::Writer {
  public:
    using Changes = std::map<std::string, json_t*>;

    Writer(std::string path, json_t* store) : path_(std::move(path)), store_(store) {}
    ~Writer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();  // it writes what it was asked to first
        for (auto& [key, value] : incoming_) json_decref(value);
        json_decref(store_);
    }

    // Takes the changes (their references too) of hand-over number `number`; a change of a key
    // that is still waiting replaces it.
    void handOver(Changes& changes, uint64_t number) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (incoming_.empty()) {
            incoming_.swap(changes);
        } else {
            for (auto& [key, value] : changes) {
                json_t*& slot = incoming_[key];
                json_decref(slot);
                slot = value;
            }
            changes.clear();
        }
        handedOver_ = number;
    }
    void requestWrite() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requested_ = true;
            if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
        }
        wake_.notify_one();
    }
    // Returns once no write is asked for or under way, doing an asked-for one on this thread.
    void waitIdle() {
        writeOne();
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return !requested_ && !busy_; });
    }

    struct Outcome {
        bool ok = false;
        uint64_t covers = 0;  // the last hand-over the write held
        std::string error;
    };
    // The outcome of the last write, once.
    bool takeOutcome(Outcome& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!outcome_) return false;
        out = std::move(*outcome_);
        outcome_.reset();
        return true;
    }

  private:
    // Does the asked-for write, if any.
    void writeOne() {
        std::lock_guard<std::mutex> writing(writeMutex_);
        Changes changes;
        uint64_t covers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!requested_) return;
            requested_ = false;
            busy_ = true;
            changes.swap(incoming_);
            covers = handedOver_;
        }
        for (auto& [key, value] : changes) json_object_setn_new(store_, key.data(), key.size(), value);
        Outcome outcome;
        outcome.covers = covers;
        char* text = json_dumps(store_, JSON_COMPACT | JSON_SORT_KEYS);
        if (!text) {
            outcome.error = "out of memory";
        } else {
            errno = 0;
            outcome.ok = FileUtils::writeFileAtomically(path_, text);
            if (!outcome.ok) outcome.error = std::strerror(errno);
            std::free(text);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            outcome_ = std::move(outcome);
            busy_ = false;
        }
        done_.notify_all();
    }
    void loop() {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || requested_; });
                if (!requested_) return;  // stopping, and nothing is left to write
            }
            writeOne();
        }
    }

    const std::string path_;
    std::mutex writeMutex_;  // held for a whole write (and so guards store_), taken before mutex_
    json_t* store_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    Changes incoming_;
    uint64_t handedOver_ = 0;
    bool requested_ = false, busy_ = false, stopping_ = false;
    std::optional<Outcome> outcome_;
    std::thread thread_;
};

Settings* Settings::getInstance() {
    static bool hookInstalled = false;
    if (!hookInstalled) {
        hookInstalled = true;
        main_thread::addFrameEndHook([] {
            if (g_instance) g_instance->frameEnd();
        });
    }
    if (!g_instance) g_instance = new Settings(FileUtils::getInstance()->getWritablePath() + kFileName);
    return g_instance;
}

void Settings::destroyInstance() {
    if (g_instance) g_instance->flush();
    delete g_instance;
    g_instance = nullptr;
}

void Settings::setClock(std::function<double()> now) {
    g_clock = std::move(now);
}

Settings::Settings(std::string path) : path_(std::move(path)) {
    load();
    // The writer's copy is made here, where reading the file has cost as much already, so that
    // no change ever costs the size of the store.
    writer_ = std::make_unique<Writer>(path_, json_deep_copy(values_));
}

Settings::~Settings() {
    writer_.reset();  // writes what it was asked to, then ends
    for (auto& [key, value] : changes_) json_decref(value);
    json_decref(values_);
}

void Settings::load() {
    values_ = json_object();
    removeStaleTemporaries();
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return;
    // Read at most one byte past the bound: a larger file costs no more than that to refuse.
    std::string text, problem;
    struct stat st;
    if (fd < 0) {
        problem = std::string("unreadable (") + std::strerror(errno) + ")";
    } else if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
               static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
        problem = std::to_string(st.st_size) + " bytes, over the limit of " + std::to_string(kMaxFileBytes);
    } else {
        char buffer[65536];
        ssize_t n = 0;
        while (text.size() <= kMaxFileBytes && (n = ::read(fd, buffer, sizeof buffer)) != 0) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        if (n < 0)
            problem = std::string("unreadable (") + std::strerror(errno) + ")";
        else if (text.size() > kMaxFileBytes)
            problem = "over the limit of " + std::to_string(kMaxFileBytes) + " bytes";
    }
    if (fd >= 0) ::close(fd);
    if (problem.empty()) {
        json_error_t error;
        json_t* root = json_loadb(text.data(), text.size(), JSON_ALLOW_NUL, &error);
        if (json_is_object(root)) {
            json_decref(values_);
            values_ = root;
            return;
        }
        problem = std::string("unreadable (") + (root ? "not an object" : error.text) + ", line " +
                  std::to_string(error.line) + ")";
        json_decref(root);
    }
    // Keep the bad file for inspection; the game goes on with its defaults.
    std::string aside = path_ + ".corrupt";
    log("settings file %s is %s; moved to %s, starting empty", path_.c_str(), problem.c_str(), aside.c_str());
    if (std::rename(path_.c_str(), aside.c_str()) != 0)
        log("cannot move %s aside: %s", path_.c_str(), std::strerror(errno));
}

// A writer killed between creating its temporary file and the rename leaves that file behind.
void Settings::removeStaleTemporaries() const {
    std::filesystem::path file(path_);
    std::string prefix = file.filename().string() + ".tmp";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) std::filesystem::remove(entry.path(), ec);
}

json_t* Settings::find(const std::string& key) const {
    return json_object_getn(values_, key.data(), key.size());
}

void Settings::put(const std::string& key, json_t* value) {
    // Jansson writes such a key but refuses it when reading, so the next launch would throw the
    // whole file away as corrupt.
    if (key.find('\0') != std::string::npos) {
        log("setting with a NUL character in its key not stored");
        json_decref(value);
        return;
    }
    if (json_object_setn_new(values_, key.data(), key.size(), value) != 0) {
        log("setting with an invalid key not stored");
        return;
    }
    // The writer's own copy: it shares no value with this thread.
    json_t*& change = changes_[key];
    json_decref(change);
    change = json_deep_copy(value);
    json_t* fields = json_object();
    json_object_set_new(fields, "key", json_stringn(key.data(), key.size()));
    json_object_set(fields, "value", value);
    trace("setting", fields);
}

bool Settings::getBoolForKey(const std::string& key, bool def) const {
    json_t* v = find(key);
    return json_is_boolean(v) ? json_is_true(v) : def;
}

int Settings::getIntegerForKey(const std::string& key, int def) const {
    json_t* v = find(key);
    if (!json_is_integer(v)) return def;
    json_int_t i = json_integer_value(v);
    return i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max() ? def
                                                                                      : static_cast<int>(i);
}

float Settings::getFloatForKey(const std::string& key, float def) const {
    return static_cast<float>(getDoubleForKey(key, def));
}

double Settings::getDoubleForKey(const std::string& key, double def) const {
    json_t* v = find(key);
    // Integers are accepted too, so a stored 3 reads as 3.0. The reverse fails: getIntegerForKey()
    // gives its default for a stored 3.0.
    return json_is_number(v) ? json_number_value(v) : def;
}

std::string Settings::getStringForKey(const std::string& key, const std::string& def) const {
    json_t* v = find(key);
    return json_is_string(v) ? std::string(json_string_value(v), json_string_length(v)) : def;
}

void Settings::setBoolForKey(const std::string& key, bool value) {
    put(key, json_boolean(value));
}

void Settings::setIntegerForKey(const std::string& key, int value) {
    put(key, json_integer(value));
}

void Settings::setFloatForKey(const std::string& key, float value) {
    setDoubleForKey(key, value);
}

void Settings::setDoubleForKey(const std::string& key, double value) {
    // JSON has no NaN or infinity; storing one would make the whole file unreadable.
    if (!std::isfinite(value)) {
        log("setting %s: %f is not a finite number, not stored", key.c_str(), value);
        return;
    }
    put(key, json_real(value));
}

void Settings::setStringForKey(const std::string& key, const std::string& value) {
    std::string text = validUtf8(value);
    if (text != value) log("setting %s: invalid UTF-8 replaced", key.c_str());
    put(key, json_stringn(text.data(), text.size()));
}

void Settings::handOver() {
    if (changes_.empty()) return;
    writer_->handOver(changes_, ++handed_);
}

void Settings::frameEnd() {
    collectWriteResult();
    handOver();
    if (handed_ == written_ || writing_ || (failing_ && now() < retryAt_)) return;
    writer_->requestWrite();
    writing_ = true;
}

void Settings::collectWriteResult() {
    Writer::Outcome outcome;
    if (!writing_ || !writer_->takeOutcome(outcome)) return;
    writing_ = false;
    if (outcome.ok) {
        written_ = outcome.covers;
        if (failing_) log("settings file %s written again", path_.c_str());
        failing_ = false;
        return;
    }
    // Logged when the disk begins to fail, not at every try: a read-only folder stays so all day.
    if (!failing_) log("cannot write the settings file %s: %s", path_.c_str(), outcome.error.c_str());
    failing_ = true;
    retryAt_ = now() + kRetrySeconds;
}

void Settings::waitForWrite() {
    if (!writing_) return;
    writer_->waitIdle();  // does the write on this thread if the writer has not begun it
    collectWriteResult();
}

bool Settings::flush() {
    collectWriteResult();
    handOver();
    // A write under way may hold less than everything handed over: then one more, back-off or not.
    waitForWrite();
    if (handed_ != written_) {
        writer_->requestWrite();
        writing_ = true;
        waitForWrite();
    }
    return handed_ == written_;
}

}  // namespace mt
