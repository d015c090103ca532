/*
 * Takes screen captures through their whole path and checks what reaches the callback and the
 * disk. A request is queued, a drawn frame is handed over, a worker encodes it, and the completion
 * comes back through the main-thread queue. The tests therefore keep to one order: captureScreen,
 * then a frame, then finishCaptures, which returns at once while a request still waits for its
 * frame. Results are written through references into each test's locals.
 */
#include "engine/render/capture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/ref.h"
#include "engine/render/draw_list.h"
#include "engine/render/image_decoder.h"
#include "engine/render/renderer.h"
#include "render_fixture.h"

namespace mt::test {
namespace {

class CaptureTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        picture_ = Texture2D::createFromPixels("gradient", gradientPicture(200, 120));
        // This reference keeps the picture alive when the base TearDown empties the autorelease
        // pool; the release in TearDown pairs with it.
        picture_->retain();
        list_.addPicture(picture_, Rect(0, 0, 200, 120), {200, 120}, Affine::translation(30, 40), {},
                         BlendFunc::alphaPremultiplied());
    }
    void TearDown() override {
        RenderTest::TearDown();
        // Given back last, after the base has waited for outstanding captures and emptied the
        // pool.
        picture_->release();
    }
    // Draws one frame and hands it to the captures, as the director does.
    void drawFrame() {
        renderer_->render(list_);
        capture::frameDrawn(*renderer_);
    }

    struct Result {
        int calls = 0;
        bool ok = false;
        std::string path;
    };
    // The callback holds r by reference, so the Result must stay at its address until
    // finishCaptures has returned. Counting the calls exposes a completion delivered twice.
    std::function<void(bool, const std::string&)> into(Result& r) {
        return [&r](bool ok, const std::string& path) {
            ++r.calls;
            r.ok = ok;
            r.path = path;
        };
    }

    std::unique_ptr<Renderer> renderer_ = createSoftwareRenderer(480, 320);
    Texture2D* picture_ = nullptr;
    DrawList list_;
};

class Owner : public Ref {};

TEST_F(CaptureTest, WritesTheNextFrameAsAPngAndReportsOnTheMainThread) {
    Result result;
    capture::captureScreen(nullptr, into(result), "GalleryImageName.png");
    EXPECT_TRUE(capture::wantsFrame());
    EXPECT_EQ(capture::pendingCount(), 1u);
    drawFrame();
    // Having its frame, the request stops asking for one but still counts as pending until its
    // completion has run.
    EXPECT_FALSE(capture::wantsFrame());
    EXPECT_EQ(result.calls, 0);  // never called from the worker or before the next frame's tasks
    finishCaptures();
    EXPECT_EQ(capture::pendingCount(), 0u);
    ASSERT_EQ(result.calls, 1);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.path, pathOf("GalleryImageName.png"));  // a bare name lands in the writable folder

    std::ifstream in(result.path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PixelBuffer decoded, drawn;
    ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), decoded));
    // Nothing was rendered since the capture, so the renderer still holds the captured frame.
    ASSERT_TRUE(renderer_->readPixels(drawn));
    EXPECT_EQ(decoded.width, 480);
    EXPECT_EQ(decoded.height, 320);
    EXPECT_TRUE(decoded.rgba == drawn.rgba);
    // Only the finished file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()),
              1);
}

TEST_F(CaptureTest, UnwritablePlacesReportFailure) {
    // Unwritable even for root: a missing folder, a plain file used as a folder, a folder as the file.
    writeBytes("plain.txt", "x");
    const std::string targets[] = {pathOf("no/such/folder/shot.png"), pathOf("plain.txt/shot.png"), dir_};
    // Sized up front, because the callbacks refer to the elements and growth would move them.
    std::vector<Result> results(std::size(targets));
    for (size_t i = 0; i < results.size(); ++i) capture::captureScreen(nullptr, into(results[i]), targets[i]);
    // One frame serves all three queued requests.
    drawFrame();
    finishCaptures();
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(targets[i]);
        EXPECT_EQ(results[i].calls, 1);
        EXPECT_FALSE(results[i].ok);
        EXPECT_EQ(results[i].path, targets[i]);
    }
    // Nothing half-written is left beside the targets.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(logged("screen capture failed"), 3);
}

TEST_F(CaptureTest, AFrameThatCannotBeReadReportsFailure) {
    struct Unreadable : Renderer {
        void render(const DrawList&) override {}
        bool readPixels(PixelBuffer&) override { return false; }
        int pixelWidth() const override { return 960; }
        int pixelHeight() const override { return 640; }
    } unreadable;
    Result result;
    capture::captureScreen(nullptr, into(result), "shot.png");
    // Handed over directly, since drawFrame would pass the working renderer_.
    capture::frameDrawn(unreadable);
    finishCaptures();
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(std::filesystem::exists(pathOf("shot.png")));
}

TEST_F(CaptureTest, CompletionOfADestroyedOwnerIsDropped) {
    Result kept, dropped;
    Owner* alive = new Owner;
    Owner* gone = new Owner;
    capture::captureScreen(alive, into(kept), "a.png");
    capture::captureScreen(gone, into(dropped), "b.png");
    drawFrame();
    // The owner goes between the frame and the delivery, so its request is already under way and
    // only the callback can be withheld.
    gone->release();
    finishCaptures();
    EXPECT_EQ(kept.calls, 1);
    EXPECT_TRUE(kept.ok);
    EXPECT_EQ(dropped.calls, 0);
    // A dropped completion must still be counted off, or finishCaptures would loop forever.
    EXPECT_EQ(capture::pendingCount(), 0u);
    EXPECT_TRUE(std::filesystem::exists(pathOf("b.png")));  // the file is still written
    alive->release();
}

TEST_F(CaptureTest, ACaptureOverwritesTheSameFile) {
    Result first, second;
    capture::captureScreen(nullptr, into(first), "shot.png");
    drawFrame();
    finishCaptures();
    // With an empty list the second frame is plain black, so any colour left from the first file
    // would show.
    list_.clear();
    capture::captureScreen(nullptr, into(second), "shot.png");
    drawFrame();
    finishCaptures();
    ASSERT_TRUE(first.ok && second.ok);
    std::ifstream in(pathOf("shot.png"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PixelBuffer decoded;
    ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), decoded));
    for (uint32_t p : decoded.rgba) ASSERT_EQ(p, pixel(0, 0, 0));  // the second, empty frame
}

}  // namespace
}  // namespace mt::test
