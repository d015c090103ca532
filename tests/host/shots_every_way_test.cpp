// The frames behind the shots of the whole day (and of the panels over the main menu), drawn by
// the software renderer every way it can draw (pixman alone, our loops where they pay and
// wherever they can, with the best and the baseline vector arithmetic and in plain C, on one and
// on three threads) at the design size, at a larger screen with unequal scales and at a small
// one: every way must give the bytes pixman alone gives. (The render tests draw their reference
// frames on up to eight threads and at full-HD size too; these frames are many, and the cross
// build runs them under an emulator.)
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/game_app.h"
#include "engine/core/ref.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture.h"
#include "host/headless_screen.h"
#include "host/options.h"
#include "host/runner.h"
#include "host/script.h"
#include "support/render_ways.h"
#include "support/temp_dir.h"

namespace {

using mt::test::RenderWay;

// A headless screen that keeps the draw list behind each shot, and the pictures it draws.
struct ShotLists : host::HeadlessScreen {
    std::vector<std::pair<std::string, mt::DrawList>> shots;
    std::vector<mt::RefPtr<mt::Texture2D>> pictures;
    ShotLists() : HeadlessScreen(960, 640) {}
    bool grab(const mt::DrawList& frame, mt::PixelBuffer& out) override {
        for (const mt::DrawQuad& q : frame.quads())
            if (q.texture) pictures.emplace_back(const_cast<mt::Texture2D*>(q.texture));
        shots.emplace_back("shot " + std::to_string(shots.size() + 1), frame);
        return HeadlessScreen::grab(frame, out);
    }
};

void playScript(const std::string& path, ShotLists& screen) {
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    const std::optional<host::Script> script = host::parseScript(text, error);
    ASSERT_TRUE(script) << path << ": " << error;
    mt::test::TempDir out("mt-shots-every-way");
    host::Options options;
    options.headless = true;
    options.assetsDir = MT_TEST_ASSETS;
    options.promo = "off";
    options.outDir = out.str();
    host::Runner runner(options, screen);
    ASSERT_TRUE(runner.setUp(error)) << error;
    runner.launch(std::make_unique<GameApp>());
    runner.run(&*script);
}

TEST(ShotsEveryWay, EveryWayDrawsPixmansBytes) {
    ShotLists screen;
    playScript(MT_SOURCE_DIR "/host/scripts/day.txt", screen);
    playScript(MT_SOURCE_DIR "/tests/golden/moments_promo_off.txt", screen);
    ASSERT_GE(screen.shots.size(), 13u);
    const std::vector<RenderWay> ways = mt::test::everyRenderWay({1, 3});
    for (auto [w, h] : {std::pair{960, 640}, std::pair{1366, 768}, std::pair{301, 207}}) {
        std::vector<mt::PixelBuffer> expected;
        for (auto& [name, list] : screen.shots)
            expected.push_back(mt::test::drawFrame(list, w, h, mt::test::pixmanAlone()));
        for (const RenderWay& way : ways) {
            SCOPED_TRACE(way.name + ", " + std::to_string(w) + "x" + std::to_string(h));
            auto renderer = mt::createSoftwareRenderer(w, h, way.options);
            for (size_t i = 0; i < screen.shots.size(); ++i) {
                renderer->render(screen.shots[i].second);
                mt::PixelBuffer frame;
                renderer->readPixels(frame);
                EXPECT_TRUE(mt::test::sameFrame(expected[i], frame)) << screen.shots[i].first;
            }
        }
    }
}

}  // namespace
