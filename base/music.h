// The sound front-end every screen carries: background music and effects through the engine's
// audio engine, each gated by a persisted on/off flag.
//
// The flags are copied from the settings store when the object is built, so a change of
// "soundState" or "effectState" only reaches screens created afterwards. The audio engine is
// process-wide; this object owns nothing of it.
#pragma once

#include <string>

namespace mt {
class Settings;
}  // namespace mt

class Music {
  public:
    // Reads "soundState" and "effectState" (absent: false) and sets the music volume from the
    // first (1 when on, 0 when off).
    explicit Music(mt::Settings* store = nullptr);

    // Starts `file` looping when music is on.
    void playbackGroundMusic(const std::string& file);
    void setbackGroundMusicVolume(float volume);
    // Plays `file` once or looped when effects are on; the effect id, or 0 when they are off.
    unsigned playEffect(const std::string& file, bool loop = false);
    // Stops every playing effect, also those of other screens, whatever the flags.
    void stopAllEffect();

    bool musicOn = false;
    bool effectsOn = false;
};
