/*
 * Passes sound requests on to the shared audio engine, with playbackGroundMusic and playEffect
 * first checking the flags that the constructor read once, while volume changes and stopAllEffect
 * go through unchecked.
 */
#include "base/music.h"

#include "base/settings_keys.h"
#include "engine/audio/audio_engine.h"
#include "engine/storage/settings.h"

Music::Music(mt::Settings* store) {
    if (!store) store = mt::Settings::getInstance();
    musicOn = store->getBoolForKey(setting::kSoundState, false);
    effectsOn = store->getBoolForKey(setting::kEffectState, false);
    // The engine is shared, so building a screen with music off also silences a track that is
    // already playing.
    setbackGroundMusicVolume(musicOn ? 1.f : 0.f);
}

void Music::playbackGroundMusic(const std::string& file) {
    if (musicOn) mt::AudioEngine::getInstance()->playBackgroundMusic(file, true);
}

void Music::setbackGroundMusicVolume(float volume) {
    mt::AudioEngine::getInstance()->setBackgroundMusicVolume(volume);
}

unsigned Music::playEffect(const std::string& file, bool loop) {
    if (!effectsOn) return 0;
    return mt::AudioEngine::getInstance()->playEffect(file, loop, 1.f, 0.f, 1.f);
}

void Music::stopAllEffect() {
    mt::AudioEngine::getInstance()->stopAllEffects();
}
