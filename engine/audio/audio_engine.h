// Sound output for the game: one background music track and any number of effects.
//
// The engine picks its backend once, on first use: SDL2_mixer when an audio device can be
// opened, otherwise the null backend (which keeps the same observable state and hands out the
// same ids but makes no sound). The host may force the null backend before first use.
// Files are found through FileUtils; the format (mp3, ogg, wav) is told by the contents.
//
// Effect ids start at 1 and increase with every effect started, whichever backend plays it.
// A file that cannot be found (or decoded) is logged, plays nothing and gives id 0, as does an
// empty name. Trace events: "effect" {file, loop, id}, "stop_effects", "music" {file, loop},
// "music_volume" {volume}.
// Main thread only.
#pragma once

#include <memory>
#include <string>

namespace mt {

class AudioBackend;

class AudioEngine {
  public:
    static AudioEngine* getInstance();
    static void destroyInstance();
    // Must be called before the first getInstance() to take effect (headless runs, tests).
    static void forceNullBackend(bool force);

    // Starts `file` as background music, replacing what played before.
    void playBackgroundMusic(const std::string& file, bool loop = true);
    void stopBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    const std::string& getBackgroundMusicFile() const { return musicFile_; }
    // Clamped to [0, 1].
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return musicVolume_; }

    // pitch 1 = as recorded, pan -1 (left) .. 1 (right), gain 0 .. 1. Returns the effect id, or 0.
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.f, float pan = 0.f,
                        float gain = 1.f);
    void stopAllEffects();

    // The app goes to the background / comes back.
    void pauseAll();
    void resumeAll();

    // "sdl" or "null".
    const char* getBackendName() const;

    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

  private:
    explicit AudioEngine(std::unique_ptr<AudioBackend> backend);
    ~AudioEngine();

    std::unique_ptr<AudioBackend> backend_;
    std::string musicFile_;
    float musicVolume_ = 1.f;
    unsigned nextEffectId_ = 1;
};

}  // namespace mt
