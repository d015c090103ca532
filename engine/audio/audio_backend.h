// What an audio backend does for AudioEngine. The engine front-end resolves file names, hands
// out effect ids and traces; a backend only makes (or skips) the sound.
#pragma once

#include <string>

namespace mt {

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // `path` is a full path of an existing file. False when it cannot be decoded.
    virtual bool playMusic(const std::string& path, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual bool isMusicPlaying() const = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual bool playEffect(unsigned id, const std::string& path, bool loop, float pitch, float pan,
                            float gain) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;
};

}  // namespace mt
