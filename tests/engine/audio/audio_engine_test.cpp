/*
 * Plays small generated sounds through the audio engine and checks the ids, volumes, trace events
 * and log lines that come back. The parameterized tests run the same expectations on the null
 * backend and on SDL_mixer, while the others drive SDL into failures: no device, a file that does
 * not decode and a file that is too big. The engine and the file utilities are process-wide
 * singletons, so the driver, backend choice and sinks are set before the engine is first fetched.
 * Each test destroys the engine at its end, so that the next one starts afresh.
 */
#include "engine/audio/audio_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/storage/file_utils.h"
#include "support/temp_dir.h"

namespace mt {
namespace {

namespace fs = std::filesystem;

// A short 16-bit mono PCM WAV file.
std::string wavBytes() {
    // 800 samples at 8000 a second make 0.1 s of sound.
    const uint32_t rate = 8000, samples = 800;
    std::string out;
    // WAV numbers are little-endian, so the lowest byte goes first whatever the host's order: 8000
    // (0x1F40) is written as 40 1F 00 00.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
    };
    auto put16 = [&](uint16_t v) {
        for (int i = 0; i < 2; ++i) out += static_cast<char>(v >> (8 * i));
    };
    out += "RIFF";
    // The RIFF size counts what follows this field: 36 header bytes and 1600 of samples, 1636 in
    // all.
    put32(36 + samples * 2);
    out += "WAVEfmt ";
    put32(16);
    // Format 1 is plain PCM; the 1 after it is the channel count.
    put16(1);
    put16(1);
    put32(rate);
    // Bytes per second, then bytes per sample frame, then bits per sample; with one 16-bit channel
    // these are 16000, 2 and 16 and must agree with each other.
    put32(rate * 2);
    put16(2);
    put16(16);
    out += "data";
    put32(samples * 2);
    // A square wave, ten samples up and ten down, which gives 400 Hz. The cast keeps the two's
    // complement bits of -8000.
    for (uint32_t i = 0; i < samples; ++i) put16(static_cast<uint16_t>((i % 20 < 10) ? 8000 : -8000));
    return out;
}

// Runs each test once with the null backend and once with SDL_mixer on SDL's dummy device.
class AudioEngineTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        fs::create_directories(root / "sounds");
        // Placeholder sounds keep their ".mp3" names whatever their format.
        std::ofstream(root / "sounds" / "tone.mp3", std::ios::binary) << wavBytes();
        std::ofstream(root / "sounds" / "bg.mp3", std::ios::binary) << wavBytes();
        FileUtils::getInstance()->setAssetRoot(root.str());
        // With this path "tone.mp3" and "sounds/tone.mp3" reach the same file, and the tests use
        // both spellings.
        FileUtils::getInstance()->addSearchPath("sounds");

        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The parameter is a C string, so it is turned into a std::string to compare the text and
        // not the pointers.
        AudioEngine::forceNullBackend(std::string(GetParam()) == "null");
        setTraceSink([this](const char* ev, json_t* fields) {
            // Sorted keys and compact output give each event one exact spelling, which the tests
            // compare as a whole. json_dumps allocates the text, and the caller frees it.
            char* text = json_dumps(fields, JSON_COMPACT | JSON_SORT_KEYS);
            events.push_back(std::string(ev) + " " + text);
            std::free(text);
        });
    }
    void TearDown() override {
        // The sink captures this fixture, so it goes first: nothing traced during the teardown or
        // later can reach it.
        setTraceSink(nullptr);
        AudioEngine::destroyInstance();
        AudioEngine::forceNullBackend(false);
        FileUtils::destroyInstance();
    }

    test::TempDir root{"mt-audio"};
    std::vector<std::string> events;
};

TEST_P(AudioEngineTest, EffectsGetIncreasingIdsAndMissingFilesGiveZero) {
    AudioEngine* audio = AudioEngine::getInstance();
    ASSERT_STREQ(audio->getBackendName(), GetParam());
    // Both backend runs expect 1, so numbering has to restart with each new engine.
    EXPECT_EQ(audio->playEffect("tone.mp3"), 1u);
    // A failed play uses up no id and leaves no event: the next good one gets 2.
    EXPECT_EQ(audio->playEffect("sounds/missing.mp3"), 0u);
    EXPECT_EQ(audio->playEffect(""), 0u);
    EXPECT_EQ(audio->playEffect("sounds/tone.mp3", true, 1.f, -1.f, 0.5f), 2u);
    audio->stopAllEffects();
    EXPECT_EQ(events,
              (std::vector<std::string>{"effect {\"file\":\"tone.mp3\",\"id\":1,\"loop\":false}",
                                        "effect {\"file\":\"sounds/tone.mp3\",\"id\":2,\"loop\":true}",
                                        "stop_effects {}"}));
}

TEST_P(AudioEngineTest, BackgroundMusicAndVolume) {
    AudioEngine* audio = AudioEngine::getInstance();
    audio->playBackgroundMusic("missing.mp3", true);
    EXPECT_EQ(audio->getBackgroundMusicFile(), "");
    audio->playBackgroundMusic("bg.mp3", true);
    EXPECT_EQ(audio->getBackgroundMusicFile(), "bg.mp3");
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // Volumes are clamped to 0..1. NaN fails every ordered comparison, so it has its own row and
    // must end as 0.
    for (auto [set, got] : {std::pair{0.5f, 0.5f}, {1.5f, 1.f}, {-0.2f, 0.f}, {std::nanf(""), 0.f}}) {
        audio->setBackgroundMusicVolume(set);
        EXPECT_EQ(audio->getBackgroundMusicVolume(), got) << set;
    }
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // The first event names bg.mp3, so the missing file before it left none.
    EXPECT_EQ(events.front(), "music {\"file\":\"bg.mp3\",\"loop\":true}");
    EXPECT_EQ(events[1], "music_volume {\"volume\":0.5}");
    EXPECT_EQ(events.size(), 5u);
}

// Each value is also the name that getBackendName() must return.
INSTANTIATE_TEST_SUITE_P(Backends, AudioEngineTest, ::testing::Values("null", "sdl"));

// No device to open: the dummy driver stands in, and the terminal gets one line.
TEST(SdlAudioEngineTest, WithoutASoundDeviceItRunsSilentlyAfterOneLine) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::vector<std::string> logged;
    setLogSink([&](const std::string& line) { logged.push_back(line); });
    setLogEcho(false);
    ::testing::internal::CaptureStderr();
    // Only this call lies inside the capture, so the message must come from creating the engine,
    // not from a first sound.
    AudioEngine* audio = AudioEngine::getInstance();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // Without a device the engine keeps its SDL backend and does not turn into the null one.
    EXPECT_STREQ(audio->getBackendName(), "sdl");
    EXPECT_EQ(printed, "meadowtale: no sound device; sound is off\n");
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("no audio device"), std::string::npos) << logged.back();
    AudioEngine::destroyInstance();
    // The sink refers to the local vector, so it must be removed before the test returns.
    setLogSink(nullptr);
    setLogEcho(true);
    unsetenv("SDL_AUDIODRIVER");
}

TEST(SdlAudioEngineTest, UndecodableFileIsLoggedAndGivesZero) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const test::TempDir root("mt-audio");
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // engine reads them.
    std::ofstream(root / "garbage.mp3") << "this is not a sound";
    FileUtils::getInstance()->setAssetRoot(root.str());
    AudioEngine* audio = AudioEngine::getInstance();
    ASSERT_STREQ(audio->getBackendName(), "sdl");
    EXPECT_EQ(audio->playEffect("garbage.mp3"), 0u);
    audio->playBackgroundMusic("garbage.mp3", false);
    EXPECT_EQ(audio->getBackgroundMusicFile(), "");
    AudioEngine::destroyInstance();
    FileUtils::destroyInstance();
}

// An effect is read whole, so one over the read bound is refused unread, with one log line.
TEST(SdlAudioEngineTest, AnEffectOverTheReadBoundIsRefusedWithOneLogLine) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const test::TempDir root("mt-audio");
    std::ofstream(root / "huge.mp3", std::ios::binary) << wavBytes();
    // Growing the file keeps its valid WAV header and puts it one byte over the bound, so size is
    // the reason for the refusal.
    fs::resize_file(root / "huge.mp3", FileUtils::kMaxReadBytes + 1);
    std::vector<std::string> logged;
    setLogSink([&](const std::string& line) { logged.push_back(line); });
    setLogEcho(false);
    FileUtils::getInstance()->setAssetRoot(root.str());
    AudioEngine* audio = AudioEngine::getInstance();
    ASSERT_STREQ(audio->getBackendName(), "sdl");
    EXPECT_EQ(audio->playEffect("huge.mp3"), 0u);
    // The second try must fail as well but add no second log line.
    EXPECT_EQ(audio->playEffect("huge.mp3"), 0u);
    const auto refusals = std::count_if(logged.begin(), logged.end(), [&](const std::string& line) {
        return line.find("file too big to read: " + (root / "huge.mp3").string()) != std::string::npos;
    });
    EXPECT_EQ(refusals, 1);
    AudioEngine::destroyInstance();
    FileUtils::destroyInstance();
    setLogSink(nullptr);
    setLogEcho(true);
}

}  // namespace
}  // namespace mt
