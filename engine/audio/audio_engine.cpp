/*
 * Keeps one engine with its backend and turns file names into full paths before the backend sees
 * them. The backend is picked on the first getInstance(): SDL unless the null one is forced, and
 * the null one too when SDL gives none. A play call looks up the path, then asks the backend, and
 * only success updates the engine's state and leaves a trace. The music volume and the effect ids
 * are held here.
 */
#include "engine/audio/audio_engine.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_backend.h"
#include "engine/audio/null/null_audio_backend.h"
#include "engine/audio/sdl/sdl_audio_backend.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/storage/file_utils.h"

namespace mt {
namespace {

AudioEngine* g_instance = nullptr;
bool g_forceNull = false;

}  // namespace

AudioEngine* AudioEngine::getInstance() {
    if (!g_instance) {
        // The one place the audio backend is chosen.
        std::unique_ptr<AudioBackend> backend = g_forceNull ? nullptr : createSdlAudioBackend();
        if (!backend) backend = createNullAudioBackend();
        g_instance = new AudioEngine(std::move(backend));
    }
    return g_instance;
}

void AudioEngine::destroyInstance() {
    // Does nothing harmful when no engine exists. A later getInstance() builds a new one, and
    // pointers kept from before must not be used.
    delete g_instance;
    g_instance = nullptr;
}

void AudioEngine::forceNullBackend(bool force) {
    // Counts only when the next instance is built; an existing engine keeps its backend.
    g_forceNull = force;
}

AudioEngine::AudioEngine(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {}

AudioEngine::~AudioEngine() = default;

const char* AudioEngine::getBackendName() const {
    return backend_->name();
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) {
        log("music file %s not found", file.c_str());
        return;
    }
    if (!backend_->playMusic(path, loop)) return;
    // Sent again after each start, so a volume set earlier holds for the new music.
    backend_->setMusicVolume(musicVolume_);
    musicFile_ = file;
    json_t* fields = json_object();
    json_object_set_new(fields, "file", json_string(file.c_str()));
    json_object_set_new(fields, "loop", json_boolean(loop));
    trace("music", fields);
}

void AudioEngine::stopBackgroundMusic() {
    backend_->stopMusic();
    musicFile_.clear();
}

bool AudioEngine::isBackgroundMusicPlaying() const {
    return backend_->isMusicPlaying();
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    // NaN needs its own test, since its comparisons are false and clamp would let it through. 1.5
    // becomes 1.
    musicVolume_ = std::isnan(volume) ? 0.f : std::clamp(volume, 0.f, 1.f);
    backend_->setMusicVolume(musicVolume_);
    json_t* fields = json_object();
    json_object_set_new(fields, "volume", json_real(musicVolume_));
    trace("music_volume", fields);
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) {
        log("sound file %s not found", file.c_str());
        return 0;
    }
    // The id is used up only on success; 0 is the return value for a failed play.
    unsigned id = nextEffectId_;
    if (!backend_->playEffect(id, path, loop, pitch, pan, gain)) return 0;
    ++nextEffectId_;
    json_t* fields = json_object();
    json_object_set_new(fields, "file", json_string(file.c_str()));
    json_object_set_new(fields, "loop", json_boolean(loop));
    json_object_set_new(fields, "id", json_integer(id));
    trace("effect", fields);
    return id;
}

void AudioEngine::stopAllEffects() {
    backend_->stopAllEffects();
    trace("stop_effects");
}

void AudioEngine::pauseAll() {
    backend_->pauseAll();
}

void AudioEngine::resumeAll() {
    backend_->resumeAll();
}

}  // namespace mt
