/*
 * Plays music and effects through SDL_mixer. The factory at the end opens the audio subsystem and
 * device before it builds the backend, whose destructor closes them again. One music track is held
 * at a time, while effects come from a cache keyed by path and share a fixed pool of mixer
 * channels.
 */
#include "engine/audio/sdl/sdl_audio_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <unordered_map>

#include "engine/core/log.h"

namespace mt {
namespace {

constexpr int kChannels = 32;

// Adding 0.5 rounds to the nearest step of the mixer's 0 to 128 scale: 0.7 gives 89.6, which
// becomes 90.
int toMixerVolume(float v) { return static_cast<int>(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME + 0.5f); }

class SdlAudioBackend : public AudioBackend {
public:
    ~SdlAudioBackend() override {
        // Playback is halted before its data is freed, and the data is freed while the mixer is
        // still open.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        for (auto& [path, chunk] : chunks_) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    const char* name() const override { return "sdl"; }

    bool playMusic(const std::string& path, bool loop) override {
        // The decoder is picked from the data, so a file's name says nothing about its format.
        Mix_Music* music = Mix_LoadMUS_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
        if (!music) {
            log("cannot decode music %s: %s", path.c_str(), Mix_GetError());
            return false;
        }
        // The old track is dropped only once the new one has loaded, so a file that fails to
        // decode leaves the current music playing.
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        music_ = music;
        return Mix_PlayMusic(music_, loop ? -1 : 1) == 0;
    }

    void stopMusic() override { Mix_HaltMusic(); }
    // Paused music still counts as playing.
    bool isMusicPlaying() const override { return Mix_PlayingMusic() != 0; }
    void setMusicVolume(float volume) override { Mix_VolumeMusic(toMixerVolume(volume)); }

    // SDL_mixer cannot change pitch; the game only ever asks for 1.
    bool playEffect(unsigned, const std::string& path, bool loop, float, float pan, float gain) override {
        Mix_Chunk* chunk = load(path);
        if (!chunk) return false;
        // Channels count repeats, so 0 plays once, while Mix_PlayMusic counts plays and takes 1
        // for that; -1 is endless in both.
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        // With all 32 channels busy no running effect is cut off; the new one is refused and
        // AudioEngine returns 0.
        if (channel < 0) {
            log("no free channel for %s", path.c_str());
            return false;
        }
        Mix_Volume(channel, toMixerVolume(gain));
        float p = std::clamp(pan, -1.f, 1.f);
        // The side away from the pan is turned down and the other stays full: pan 0.5 gives left
        // 127 and right 255.
        Mix_SetPanning(channel, static_cast<Uint8>(255 * std::min(1.f, 1.f - p)),
                       static_cast<Uint8>(255 * std::min(1.f, 1.f + p)));
        return true;
    }

    void stopAllEffects() override { Mix_HaltChannel(-1); }
    void pauseAll() override {
        Mix_Pause(-1);
        Mix_PauseMusic();
    }
    void resumeAll() override {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }

private:
    Mix_Chunk* load(const std::string& path) {
        auto it = chunks_.find(path);
        if (it != chunks_.end()) return it->second;
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
        if (!chunk) {
            log("cannot decode sound %s: %s", path.c_str(), Mix_GetError());
            return nullptr;
        }
        chunks_.emplace(path, chunk);
        return chunk;
    }

    Mix_Music* music_ = nullptr;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
};

}  // namespace

std::unique_ptr<AudioBackend> createSdlAudioBackend() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // The steps already taken are undone here, since no backend will exist whose destructor
        // could do it.
        log("no audio device (%s); sound is off", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    return std::make_unique<SdlAudioBackend>();
}

}  // namespace mt
