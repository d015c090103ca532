// The sound front-end: flags copied at construction gate music and effects.
#include "base/music.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_engine.h"
#include "engine/storage/settings.h"
#include "support/game_harness.h"

namespace {

// Checks that a `Music` object takes its on/off state from the settings when it is constructed and
// keeps it. The table test stores the two flags, builds the object, then reads the harness's event
// log to see which calls reached the audio engine. Settings therefore have to be written before
// construction. The second test changes a flag between two constructions to show that existing
// objects don't follow it.
struct Flags {
    const char* label;
    int soundState;  // -1: absent
    int effectState;
    bool musicOn;
    bool effectsOn;
};

TEST(Music, FlagsReadAtConstructionGateMusicAndEffects) {
    const Flags cases[] = {
        {"absent keys read as off", -1, -1, false, false},
        {"both on", 1, 1, true, true},
        {"music off", 0, 1, false, true},
        {"effects off", 1, 0, true, false},
    };
    for (const Flags& c : cases) {
        GameHarness game;
        mt::Settings* settings = mt::Settings::getInstance();
        // A state of -1 skips the write, so the first case really runs without the keys; 0 and 1
        // are stored as false and true.
        if (c.soundState >= 0) settings->setBoolForKey("soundState", c.soundState);
        if (c.effectState >= 0) settings->setBoolForKey("effectState", c.effectState);
        Music music;
        EXPECT_EQ(music.musicOn, c.musicOn) << c.label;
        EXPECT_EQ(music.effectsOn, c.effectsOn) << c.label;
        EXPECT_FLOAT_EQ(mt::AudioEngine::getInstance()->getBackgroundMusicVolume(), c.musicOn ? 1.f : 0.f)
            << c.label;

        // Clears what set-up and construction recorded, so the counts below belong to the calls
        // that follow.
        game.clearEvents();
        music.playbackGroundMusic("sounds/bg.mp3");
        const unsigned id = music.playEffect("sounds/selection.mp3", true);
        EXPECT_EQ(game.events("music").size(), c.musicOn ? 1u : 0u) << c.label;
        if (c.effectsOn) {
            ASSERT_EQ(game.events("effect").size(), 1u) << c.label;
            EXPECT_NE(id, 0u);
            EXPECT_EQ(GameHarness::field(game.events("effect")[0], "loop"), "true");
        } else {
            // Id 0 means that nothing was played.
            EXPECT_EQ(id, 0u) << c.label;
            EXPECT_TRUE(game.events("effect").empty()) << c.label;
        }
        music.stopAllEffect();
        EXPECT_EQ(game.events("stop_effects").size(), 1u) << "stopping works whatever the flags: " << c.label;
    }
}

TEST(Music, LaterChangesOfTheSettingsReachOnlyNewObjects) {
    GameHarness game;
    mt::Settings::getInstance()->setBoolForKey("effectState", false);
    Music before;
    mt::Settings::getInstance()->setBoolForKey("effectState", true);
    Music after;
    // `before` stays silent although the stored flag is now true.
    EXPECT_EQ(before.playEffect("sounds/selection.mp3"), 0u);
    EXPECT_NE(after.playEffect("sounds/selection.mp3"), 0u);
}

}  // namespace
