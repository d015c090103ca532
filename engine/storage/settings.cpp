#include "engine/storage/settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/trace.h"
#include "engine/storage/file_utils.h"

namespace mt {
namespace {

Settings* g_instance = nullptr;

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
            for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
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

// The store's writer thread: writes the newest snapshot handed over, one at a time. A caller that
// must wait for the disk anyway (flush) writes the newest snapshot itself rather than waiting for
// the thread to wake; writes never overlap and always go oldest to newest.
class Settings::Writer {
  public:
    explicit Writer(std::string path) : path_(std::move(path)), thread_([this] { loop(); }) {}
    ~Writer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    // Replaces any snapshot the writer has not started on.
    void submit(std::string text) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_ = std::move(text);
            hasPending_ = true;
            ++submitted_;
        }
        wake_.notify_one();
    }
    // Returns once every snapshot submitted so far is written (or replaced by a newer one that
    // is), writing the newest one on the calling thread if the writer has not taken it yet.
    void waitWritten() {
        writeOne();
        std::unique_lock<std::mutex> lock(mutex_);
        written_.wait(lock, [this] { return finished_ == submitted_; });
    }
    // The error of the last write if it failed, once.
    bool takeFailure(std::string& error) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failed_) return false;
        failed_ = false;
        error = failure_;
        return true;
    }

  private:
    // Writes the pending snapshot, if any.
    void writeOne() {
        std::lock_guard<std::mutex> writing(writeMutex_);
        std::string text;
        uint64_t upTo;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!hasPending_) return;
            text = std::move(pending_);
            hasPending_ = false;
            upTo = submitted_;
        }
        errno = 0;
        const bool ok = FileUtils::writeFileAtomically(path_, text);
        const std::string error = ok ? std::string() : std::strerror(errno);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failed_ = !ok;
            failure_ = error;
            finished_ = upTo;
        }
        written_.notify_all();
    }
    void loop() {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || hasPending_; });
                if (!hasPending_) return;  // stopping, and nothing is left to write
            }
            writeOne();
        }
    }

    const std::string path_;
    std::mutex writeMutex_;  // held for a whole write, taken before mutex_
    std::mutex mutex_;
    std::condition_variable wake_, written_;
    std::string pending_;
    bool hasPending_ = false;
    uint64_t submitted_ = 0, finished_ = 0;
    bool failed_ = false;
    std::string failure_;
    bool stopping_ = false;
    std::thread thread_;
};

Settings* Settings::getInstance() {
    static bool hookInstalled = false;
    if (!hookInstalled) {
        hookInstalled = true;
        main_thread::addFrameEndHook([] {
            if (!g_instance) return;
            g_instance->collectWriteResult();
            g_instance->handOver();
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

Settings::Settings(std::string path) : path_(std::move(path)) { load(); }

Settings::~Settings() {
    writer_.reset();  // writes what it still holds, then ends
    json_decref(values_);
}

void Settings::load() {
    values_ = json_object();
    removeStaleTemporaries();
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0 && errno == ENOENT) return;
    json_error_t error;
    json_t* root = json_load_file(path_.c_str(), JSON_ALLOW_NUL, &error);
    if (json_is_object(root)) {
        json_decref(values_);
        values_ = root;
        return;
    }
    json_decref(root);
    // Keep the bad file for inspection; the game goes on with its defaults.
    std::string aside = path_ + ".corrupt";
    log("settings file %s is unreadable (%s, line %d); moved to %s, starting empty", path_.c_str(),
        root ? "not an object" : error.text, error.line, aside.c_str());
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

json_t* Settings::find(const std::string& key) const { return json_object_getn(values_, key.data(), key.size()); }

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
    dirty_ = true;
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
    return i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max() ? def : static_cast<int>(i);
}

float Settings::getFloatForKey(const std::string& key, float def) const {
    return static_cast<float>(getDoubleForKey(key, def));
}

double Settings::getDoubleForKey(const std::string& key, double def) const {
    json_t* v = find(key);
    return json_is_number(v) ? json_number_value(v) : def;
}

std::string Settings::getStringForKey(const std::string& key, const std::string& def) const {
    json_t* v = find(key);
    return json_is_string(v) ? std::string(json_string_value(v), json_string_length(v)) : def;
}

void Settings::setBoolForKey(const std::string& key, bool value) { put(key, json_boolean(value)); }

void Settings::setIntegerForKey(const std::string& key, int value) { put(key, json_integer(value)); }

void Settings::setFloatForKey(const std::string& key, float value) { setDoubleForKey(key, value); }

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
    if (!dirty_) return;
    char* text = json_dumps(values_, JSON_COMPACT | JSON_SORT_KEYS);
    if (!text) {
        log("cannot write the settings file %s: out of memory", path_.c_str());
        return;
    }
    if (!writer_) writer_ = std::make_unique<Writer>(path_);
    writer_->submit(text);
    std::free(text);
    dirty_ = false;
}

bool Settings::collectWriteResult() {
    std::string error;
    if (!writer_ || !writer_->takeFailure(error)) return true;
    log("cannot write the settings file %s: %s", path_.c_str(), error.c_str());
    // The snapshot that failed is the newest handed over: the store is dirty again.
    dirty_ = true;
    return false;
}

bool Settings::flush() {
    handOver();
    if (!writer_) return true;
    writer_->waitWritten();
    return collectWriteResult();
}

}  // namespace mt
