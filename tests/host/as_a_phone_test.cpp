// The day as a phone has it, played by the built `meadowtale` from start-up with the default
// flags (a 100-pixel banner the mini-game scenes are squeezed below, the embedded promotion
// server): the banner strip is not the game's, a button held while its menu goes out of play
// stays dead, a scene under its loading panel takes no touch, the main menu stays off under its
// exit dialog, the saved photo has no black band, and a banner too tall to be one squeezes
// nothing. Each case is a script; its trace, dumps and files are what is looked at.
#include <gtest/gtest.h>
#include <jansson.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/image_decoder.h"
#include "host_fixture.h"

namespace {

// From start-up to the letter scene: the main menu's advertisement closed by its cross, play.
// Points are the running layer's own (`space layer`).
const char* const kToTheLetter =
    "space layer\n"
    "wait 8\n"
    "tap 780 530\n"
    "wait 1\n"
    "tap 452 272\n";

// Every scene opens under its loading panel (gone about 4 s after entry with the default
// interstitial); `scenes` times: wait for it, then the scene's next button. 1 leads to
// planting, 4 to eating, 8 to dress-up. With `settle`, the wait for the last scene's panel too.
std::string toScene(int scenes, bool settle = true) {
    // Where each scene from the letter to the market has its next button.
    const char* next[] = {"870 490", "870 490", "870 490", "870 490",
                          "870 490", "250 60",  "880 490", "880 490"};
    std::string script = kToTheLetter;
    for (int i = 0; i < scenes; ++i) script += std::string("wait 7\ntap ") + next[i] + "\n";
    return settle ? script + "wait 7\n" : script;
}

// Planting from its first button to the pipe waiting: 15 holes dug where the tool waits, 15
// sown where the basket last poured.
std::string plantingToThePipe() {
    const char* sowPoints[] = {"96 345",  "171 160",   "241 343",   "319 239", "396 141",
                               "391 343", "465 258",   "561 168",   "513 382", "664 245.5",
                               "757 163", "682 383.5", "826 263.5", "805 362"};
    std::string s = "tap 70 328\nwait 0.6\n";
    for (int i = 0; i < 15; ++i) s += "tap 360 358\nwait 2.5\n";
    s += "tap 70 328\nwait 0.6\ntap 360 358\nwait 3.9\n";
    for (const char* p : sowPoints) s += std::string("tap ") + p + "\nwait 3.9\n";
    return s + "tap 70 328\nwait 0.6\n";
}

// A node of a dump, owned.
struct JsonDeleter {
    void operator()(json_t* j) const { json_decref(j); }
};
using Json = std::unique_ptr<json_t, JsonDeleter>;

struct Played {
    int status = -1;
    std::string output;
    std::vector<Json> lines;
    std::string dir;

    static std::string str(const json_t* j, const char* key) {
        const char* v = json_string_value(json_object_get(j, key));
        return v ? v : "";
    }
    static double num(const json_t* j, const char* key) { return json_number_value(json_object_get(j, key)); }
    std::vector<const json_t*> events(const std::string& ev) const {
        std::vector<const json_t*> out;
        for (const Json& j : lines)
            if (str(j.get(), "ev") == ev) out.push_back(j.get());
        return out;
    }
    bool sceneHandedOver(const std::string& cls) const {
        for (const json_t* j : events("scene"))
            if (str(j, "class") == cls) return true;
        return false;
    }
    // When `file` first started playing, or -1.
    double effectAt(const std::string& file) const {
        for (const json_t* j : events("effect"))
            if (str(j, "file") == file) return num(j, "t");
        return -1;
    }
    size_t effects(const std::string& file) const {
        size_t n = 0;
        for (const json_t* j : events("effect")) n += str(j, "file") == file;
        return n;
    }
    // The first node of the dump `name` whose `key` is `value`, or null.
    Json node(const std::string& name, const char* key, const std::string& value) const {
        Json root(json_load_file((dir + "/out/" + name + ".json").c_str(), 0, nullptr));
        if (!root) return nullptr;
        size_t i;
        json_t* n;
        json_array_foreach(json_object_get(root.get(), "nodes"), i, n) {
            if (str(n, key) == value) return Json(json_deep_copy(n));
        }
        return nullptr;
    }
    // The running scene's class in the dump `name`.
    std::string dumpedScene(const std::string& name) const {
        Json root(json_load_file((dir + "/out/" + name + ".json").c_str(), 0, nullptr));
        return root ? str(root.get(), "class") : "";
    }
    // The top edge of a dumped node's box in design coordinates.
    static double top(const json_t* node) {
        const json_t* box = json_object_get(node, "world_box");
        return json_number_value(json_array_get(box, 1)) + json_number_value(json_array_get(box, 3));
    }
};

class AsAPhone : public ::testing::Test {
  protected:
    // Plays `script` with `flags` in a folder of its own (name: `name`).
    void play(Played& run, const std::string& name, const std::string& script,
              const std::string& flags = "") {
        ASSERT_TRUE(std::filesystem::exists(MT_BINARY_DIR "/meadowtale"))
            << "build the meadowtale target first";
        run.dir = tmp.str() + "/" + name;
        std::filesystem::create_directories(run.dir);
        {
            std::ofstream out(run.dir + "/script.txt");
            out << script;
        }
        run.status =
            runBinary("--headless " + flags + " --script " + run.dir + "/script.txt --writable " + run.dir +
                          "/writable --trace " + run.dir + "/trace.jsonl --out " + run.dir + "/out",
                      &run.output);
        std::ifstream in(run.dir + "/trace.jsonl");
        std::string line;
        while (std::getline(in, line)) {
            Json j(json_loads(line.c_str(), 0, nullptr));
            ASSERT_TRUE(j) << line;
            run.lines.push_back(std::move(j));
        }
    }

    mt::test::TempDir tmp{"mt-phone"};
};

// The pipe dragged up over the banner strip and let go there stays below it (design y 540 on
// the 640-pixel screen), where it can be touched; a tap in the strip is the banner's.
TEST_F(AsAPhone, TheWateringPipeDraggedIntoTheBannerStripStaysBelowIt) {
    Played run;
    play(run, "pipe",
         toScene(1) + plantingToThePipe() +
             "down 360 358\n"
             "space design\n"
             "wait 0.0333\nmove 360 450\nwait 0.0333\nmove 360 600\nwait 0.0333\nmove 360 620\n"
             "dump moved\n"
             "up 360 620\n"
             "dump let_go\n"
             "tap 360 610\n"
             "wait 0.5\n"
             "dump after\n");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* dump : {"moved", "let_go"}) {
        SCOPED_TRACE(dump);
        const Json pipe = run.node(dump, "picture", "3rd/waer/pip.png");
        ASSERT_NE(pipe, nullptr);
        EXPECT_NEAR(Played::top(pipe.get()), 540.0, 0.05) << "up to the strip, and no further";
    }
    // Let go, it pulses where it was left.
    const Json pipe = run.node("after", "picture", "3rd/waer/pip.png");
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(json_integer_value(json_object_get(pipe.get(), "running_actions")), 1);
    EXPECT_LT(Played::top(pipe.get()), 545.0);
    // The tap in the strip reached nothing of the game: the sparkle stays where the pipe was
    // taken.
    const Json sparkle = run.node("after", "picture", "particle_texture.plist");
    ASSERT_NE(sparkle, nullptr);
    const json_t* at = json_object_get(sparkle.get(), "pos");
    EXPECT_DOUBLE_EQ(json_number_value(json_array_get(at, 0)), 360.0);
    EXPECT_DOUBLE_EQ(json_number_value(json_array_get(at, 1)), 358.0);
    EXPECT_FALSE(run.sceneHandedOver("GamePlaySceneSpa"));
}

// Hold a button, press back (the exit dialog disables the scene's menu), lift: nothing leads
// on, neither next in the planting scene nor the dress-up camera (which would photograph the
// dialog). Once the dialog is closed the buttons work again.
TEST_F(AsAPhone, AButtonHeldWhileTheExitDialogOpensDoesNothingOnRelease) {
    Played planting;
    play(planting, "next",
         toScene(1) +
             "down 870 490\nwait 0.2\nkey back\nwait 0.2\nup 870 490\nwait 2\n"
             "dump held\n"
             "key back\nwait 0.6\ntap 870 490\nwait 1\n");
    ASSERT_EQ(planting.status, 0) << planting.output;
    EXPECT_EQ(planting.dumpedScene("held"), "GamePlaySceneGrowing");
    const auto scenes = planting.events("scene");
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(Played::str(scenes.back(), "class"), "GamePlaySceneSpa");
    size_t spa = 0;
    for (const json_t* s : scenes) spa += Played::str(s, "class") == "GamePlaySceneSpa";
    EXPECT_EQ(spa, 1u) << "only the tap after the close leads on";

    Played camera;
    play(camera, "camera",
         toScene(8) + "down 613 43\nwait 0.2\nkey back\nwait 0.2\nup 613 43\nwait 3\ndump held\n");
    ASSERT_EQ(camera.status, 0) << camera.output;
    EXPECT_EQ(camera.dumpedScene("held"), "GamePlaySceneDressing");
    EXPECT_TRUE(camera.events("capture").empty());
    EXPECT_FALSE(camera.sceneHandedOver("GamePlaySceneSnapShot"));
}

// While the loading panel covers the eating scene the glass cannot be carried to the lips; once
// it has gone, it can.
TEST_F(AsAPhone, UnderTheLoadingPanelTheSceneTakesNoTouch) {
    Played run;
    const std::string script = toScene(4, false) +
                               "wait 1.5\n"
                               "drag 246 158.5 480 377.5 10\n"
                               "wait 1\n"
                               "dump covered\n"
                               "wait 6\n"
                               "drag 246 158.5 480 377.5 10\n"
                               "wait 1\n";
    play(run, "eating", script);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(run.sceneHandedOver("GamePlaySceneEating"));
    EXPECT_NE(run.node("covered", "picture", "Adloading/bg.png"), nullptr)
        << "the first drag is made under the panel";
    const std::string drink = "sounds/5th-scene-eating/drink-jiuce.mp3";
    EXPECT_EQ(run.effects(drink), 1u) << "drunk only once, after the panel";
    double panelGone = -1;
    for (const json_t* l : run.events("log"))
        if (Played::str(l, "text") == "i am called onCloseReturn") panelGone = Played::num(l, "t");
    ASSERT_GT(panelGone, 0);
    EXPECT_GT(run.effectAt(drink), panelGone);
}

// The exit dialog is modal: with it open the glass cannot be carried to the lips, neither by a
// touch that begins under it nor by one that took the glass before it opened; closed, it can.
TEST_F(AsAPhone, UnderTheExitDialogTheSceneTakesNoTouch) {
    Played run;
    const std::string script = toScene(4) +
                               "key back\nwait 1\n"
                               "drag 246 158.5 480 377.5 10\nwait 1\n"
                               "dump under_dialog\n"
                               "key back\nwait 1\n"
                               "down 246 158.5\nwait 0.1\nkey back\nwait 1\n"
                               "move 360 260\nwait 0.1\nmove 480 377.5\nwait 0.1\nup 480 377.5\nwait 1\n"
                               "key back\nwait 1\n"
                               "dump closed\n"
                               "drag 246 158.5 480 377.5 10\nwait 1\n";
    play(run, "dialog", script);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(run.sceneHandedOver("GamePlaySceneEating"));
    EXPECT_EQ(run.dumpedScene("under_dialog"), "GamePlaySceneEating");
    const std::string drink = "sounds/5th-scene-eating/drink-jiuce.mp3";
    EXPECT_EQ(run.effects(drink), 1u);
    Json closed(json_load_file((run.dir + "/out/closed.json").c_str(), 0, nullptr));
    ASSERT_TRUE(closed);
    EXPECT_GT(run.effectAt(drink), Played::num(closed.get(), "t"))
        << "drunk only after the dialog's last close";
}

// Three back presses within 0.2 s on the main menu: the exit dialog is open at the end and play
// does nothing under it; closed again, play leads into the day.
TEST_F(AsAPhone, TheMainMenuStaysOffUnderItsExitDialog) {
    Played run;
    play(run, "menu",
         "space layer\nwait 8\ntap 780 530\nwait 1\n"
         "key back\nwait 0.0667\nkey back\nwait 0.0667\nkey back\nwait 1.5\n"
         "tap 452 272\nwait 2\n"
         "dump under_dialog\n"
         "key back\nwait 0.6\ntap 452 272\nwait 1\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.dumpedScene("under_dialog"), "MainMenu");
    const auto scenes = run.events("scene");
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(Played::str(scenes.back(), "class"), "GamePlayScenePostComes")
        << "play after the dialog's close";
}

// The saved photo is the dress-up scene's picture from its first row to its last, the same with
// the banner as without one.
TEST_F(AsAPhone, TheSavedPhotoHasNoBlackBand) {
    const std::string script = toScene(8) + "tap 613 43\nwait 2.5\nspace design\ntap 84 80\nwait 1.5\n";
    std::vector<mt::PixelBuffer> photos;
    for (const char* flags : {"", "--banner 0"}) {
        SCOPED_TRACE(flags);
        Played run;
        play(run, *flags ? "no_banner" : "banner", script, flags);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string saved = run.dir + "/writable/gallery/photo-1.png";
        ASSERT_TRUE(std::filesystem::exists(saved)) << run.output;
        std::ifstream in(saved, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        mt::PixelBuffer photo;
        ASSERT_TRUE(mt::decodeImage(bytes.data(), bytes.size(), photo));
        ASSERT_EQ(photo.width, 960);
        ASSERT_EQ(photo.height, 640);
        int blackRows = 0;
        for (int y = 0; y < photo.height; ++y) {
            bool black = true;
            for (int x = 0; x < photo.width && black; ++x)
                black = photo.rgba[static_cast<size_t>(y * photo.width + x)] == 0xff000000u;
            blackRows += black;
        }
        EXPECT_EQ(blackRows, 0);
        photos.push_back(std::move(photo));
    }
    ASSERT_EQ(photos.size(), 2u);
    EXPECT_TRUE(photos[0].rgba == photos[1].rgba) << "the same picture with the banner and without";
}

// A reported banner above a quarter of the screen's height (500 of 640 pixels) is not used:
// one line for each report, and the scenes stay as without a banner.
TEST_F(AsAPhone, ABannerTooTallToBeOneSqueezesNothing) {
    Played run;
    play(run, "tall", toScene(1) + "dump planting\n", "--banner 500");
    ASSERT_EQ(run.status, 0) << run.output;
    size_t reports = 0, refused = 0, squeezes = 0;
    for (const json_t* in : run.events("bridge_in"))
        reports += Played::str(in, "json").find("returnFromBanner") != std::string::npos;
    for (const json_t* l : run.events("log")) {
        const std::string text = Played::str(l, "text");
        refused += text == "banner height 500 is more than a quarter of the screen height 640, not used";
        squeezes += text.rfind("scale of scene", 0) == 0;
    }
    EXPECT_GE(reports, 1u);
    EXPECT_EQ(refused, reports);
    EXPECT_EQ(squeezes, 0u);
    const Json layer = run.node("planting", "path", "0");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(Played::str(layer.get(), "type"), "layer");
    EXPECT_DOUBLE_EQ(json_number_value(json_array_get(json_object_get(layer.get(), "scale"), 1)), 1.0);
}

}  // namespace
