#include "engine/audio/sdl/sdl_audio_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/log.h"
#include "engine/storage/file_utils.h"
#include "engine/storage/sdl/sdl_file_source.h"

namespace mt {
namespace {

constexpr int kChannels = 32;

int toMixerVolume(float v) {
    return static_cast<int>(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME + 0.5f);
}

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
        // Music streams from its file (the mixer reads it as it plays), so no read bound applies.
        Mix_Music* music = Mix_LoadMUS_RW(openSdlFile(path), 1);
        if (!music) {
            log("cannot decode music %s: %s", path.c_str(), Mix_GetError());
            return false;
        }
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
        // An effect is read and decoded whole: a file over the read bound is refused unread.
        SDL_RWops* file = openSdlFile(path);
        if (file && SDL_RWsize(file) > static_cast<Sint64>(FileUtils::kMaxReadBytes)) {
            SDL_RWclose(file);
            if (refused_.insert(path).second)
                log("file too big to read: %s (over %zu bytes, the most one read takes)", path.c_str(),
                    FileUtils::kMaxReadBytes);
            return nullptr;
        }
        Mix_Chunk* chunk = Mix_LoadWAV_RW(file, 1);
        if (!chunk) {
            log("cannot decode sound %s: %s", path.c_str(), Mix_GetError());
            return nullptr;
        }
        chunks_.emplace(path, chunk);
        return chunk;
    }

    Mix_Music* music_ = nullptr;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
    std::unordered_set<std::string> refused_;  // logged once each
};

// Runs `open` with the standard error stream caught in a temporary file: the system's sound
// libraries print their complaints straight onto it (ALSA a dozen lines when there is no card),
// and they belong in the log, not on the player's terminal.
template <typename F>
bool withStderrCaught(std::vector<std::string>& lines, F open) {
    std::fflush(stderr);
    std::FILE* sink = std::tmpfile();
    const int saved = sink ? ::dup(STDERR_FILENO) : -1;
    if (saved < 0 || ::dup2(::fileno(sink), STDERR_FILENO) < 0) {
        if (saved >= 0) ::close(saved);
        if (sink) std::fclose(sink);
        return open();
    }
    const bool ok = open();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::rewind(sink);
    char line[512];
    while (std::fgets(line, sizeof line, sink)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (!text.empty()) lines.push_back(text);
    }
    std::fclose(sink);
    return ok;
}

bool openMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) return true;
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

}  // namespace

std::unique_ptr<AudioBackend> createSdlAudioBackend() {
    std::vector<std::string> chatter;
    const bool opened = withStderrCaught(chatter, openMixer);
    for (const std::string& line : chatter) log("audio: %s", line.c_str());
    if (!opened) {
        // Without a sound device the game runs on SDL's dummy driver, which plays silently but
        // keeps the mixer's behaviour (music that ends, channels that run out).
        log("no audio device (%s); sound is off", SDL_GetError());
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        const bool dummy = openMixer();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        // The one line the player sees (the log reaches the terminal only when asked for).
        std::fprintf(stderr, "meadowtale: no sound device; sound is off\n");
        if (!dummy) return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    return std::make_unique<SdlAudioBackend>();
}

}  // namespace mt
