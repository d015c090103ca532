/*
 * Reduces the whole backend to one flag: playMusic sets it, stopMusic clears it and isMusicPlaying
 * reads it back. No track ever ends by itself here, so music started with loop false still counts
 * as playing until it is stopped.
 */
#include "engine/audio/null/null_audio_backend.h"

namespace mt {
namespace {

class NullAudioBackend : public AudioBackend {
  public:
    const char* name() const override { return "null"; }
    bool playMusic(const std::string&, bool) override {
        musicPlaying_ = true;
        return true;
    }
    void stopMusic() override { musicPlaying_ = false; }
    bool isMusicPlaying() const override { return musicPlaying_; }
    void setMusicVolume(float) override {}
    bool playEffect(unsigned, const std::string&, bool, float, float, float) override { return true; }
    void stopAllEffects() override {}
    void pauseAll() override {}
    void resumeAll() override {}

  private:
    bool musicPlaying_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> createNullAudioBackend() {
    return std::make_unique<NullAudioBackend>();
}

}  // namespace mt
