// Golden pictures: the built `meadowtale` plays headless runs (the whole day with a shot at the
// end of every scene, and a few moments in between: the panels over the main menu, the loading
// panel, the exit dialog both ways) and every shot, halved to 480 x 320, is held against its
// reference in tests/golden/<run>/<shot>.png.
//
// Tolerance: the mean absolute difference of each channel over the whole picture, at most
// kMaxMeanDifference (of 255). Small drawing changes (rounding, a pixel's edge) stay below it; a
// sprite missing, moved or recoloured does not. On a mismatch the actual picture and a difference
// picture are written under <build>/golden/<run>/ and named in the failure.
//
// After an intended change: tools/update-golden.sh (this test with MT_UPDATE_GOLDEN=1 writes the
// references instead of comparing).
//
// The same runs with --gpu draw their shots through the window backend on the GPU (Mesa's GL on
// a virtual X server the test starts) and are held against the same references within the same
// tolerance; their summary shows that each picture was uploaded once and how many draw calls the
// heaviest shot's frame took.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "support/x_display.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMaxMeanDifference = 1.0;

struct GoldenRun {
    const char* name;
    const char* args;
};

const GoldenRun kRuns[] = {
    {"day", "--promo off --script " MT_SOURCE_DIR "/host/scripts/day.txt"},
    {"shipping", "--script " MT_SOURCE_DIR "/tests/golden/moments_shipping.txt"},
    {"promo_off", "--promo off --script " MT_SOURCE_DIR "/tests/golden/moments_promo_off.txt"},
};

void PrintTo(const GoldenRun& r, std::ostream* os) {
    *os << r.name;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface load(const fs::path& path) {
    Surface s(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) s.reset();
    return s;
}

bool save(cairo_surface_t* s, const fs::path& path) {
    fs::create_directories(path.parent_path());
    return cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

uint32_t* row(cairo_surface_t* s, int y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                       y * cairo_image_surface_get_stride(s));
}

// Halves a shot by averaging each 2 x 2 block (kept opaque, as shots are).
Surface halve(cairo_surface_t* full) {
    cairo_surface_flush(full);
    const int w = cairo_image_surface_get_width(full) / 2, h = cairo_image_surface_get_height(full) / 2;
    Surface half(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h), cairo_surface_destroy);
    for (int y = 0; y < h; ++y) {
        const uint32_t* a = row(full, 2 * y);
        const uint32_t* b = row(full, 2 * y + 1);
        uint32_t* out = row(half.get(), y);
        for (int x = 0; x < w; ++x) {
            uint32_t pixel = 0xff000000u;
            for (int shift : {16, 8, 0}) {
                const uint32_t sum = ((a[2 * x] >> shift) & 0xff) + ((a[2 * x + 1] >> shift) & 0xff) +
                                     ((b[2 * x] >> shift) & 0xff) + ((b[2 * x + 1] >> shift) & 0xff);
                pixel |= ((sum + 2) / 4) << shift;
            }
            out[x] = pixel;
        }
    }
    cairo_surface_mark_dirty(half.get());
    return half;
}

struct Comparison {
    double worstMean = 0;  // the largest of the three channels' mean absolute differences
    Surface difference{nullptr, cairo_surface_destroy};
};

// The difference picture: the reference in dim grey, every differing pixel in red as strong as
// its largest channel difference (at least half strength, so a one-step change still shows).
Comparison compare(cairo_surface_t* actual, cairo_surface_t* reference) {
    cairo_surface_flush(actual);
    cairo_surface_flush(reference);
    const int w = cairo_image_surface_get_width(actual), h = cairo_image_surface_get_height(actual);
    Comparison c;
    c.difference.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    double sums[3] = {0, 0, 0};
    for (int y = 0; y < h; ++y) {
        const uint32_t* a = row(actual, y);
        const uint32_t* r = row(reference, y);
        uint32_t* out = row(c.difference.get(), y);
        for (int x = 0; x < w; ++x) {
            int worst = 0, grey = 0;
            for (int i = 0; i < 3; ++i) {
                const int shift = 16 - 8 * i;
                const int va = (a[x] >> shift) & 0xff, vr = (r[x] >> shift) & 0xff;
                sums[i] += std::abs(va - vr);
                worst = std::max(worst, std::abs(va - vr));
                grey += vr;
            }
            grey = grey / 3 / 4;
            out[x] = worst ? 0xff000000u | uint32_t(std::min(255, 128 + worst)) << 16
                           : 0xff000000u | uint32_t(grey) << 16 | uint32_t(grey) << 8 | uint32_t(grey);
        }
    }
    cairo_surface_mark_dirty(c.difference.get());
    for (double s : sums) c.worstMean = std::max(c.worstMean, s / (double(w) * h));
    return c;
}

int run(const std::string& args, std::string& output, const std::string& environment = "") {
    const std::string emulator = MT_TEST_EMULATOR;  // a cross build's program runs through it
    const std::string command = environment + (emulator.empty() ? "" : emulator + " ") +
                                MT_BINARY_DIR "/meadowtale --headless " + args + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Plays the run (with `extra` flags, in `environment`) and holds every shot against its
// reference; the program's output is left in `output`.
void checkShots(const GoldenRun& r, const char* folder, const std::string& extra,
                const std::string& environment, bool update, std::string& output, double* worst = nullptr) {
    const fs::path work = fs::path(MT_BINARY_DIR) / folder / r.name;
    const fs::path references = fs::path(MT_SOURCE_DIR) / "tests" / "golden" / r.name;
    std::error_code ignored;
    fs::remove_all(work, ignored);
    ASSERT_EQ(run(std::string(r.args) + extra + " --out " + (work / "shots").string() + " --writable " +
                      (work / "writable").string(),
                  output, environment),
              0)
        << output;

    std::vector<fs::path> shots;
    for (const auto& e : fs::directory_iterator(work / "shots"))
        if (e.path().extension() == ".png") shots.push_back(e.path());
    std::sort(shots.begin(), shots.end());
    ASSERT_FALSE(shots.empty()) << output;
    if (update) fs::remove_all(references, ignored);

    for (const fs::path& shot : shots) {
        const std::string name = shot.filename().string();
        Surface full = load(shot);
        ASSERT_TRUE(full) << shot;
        Surface actual = halve(full.get());
        if (update) {
            ASSERT_TRUE(save(actual.get(), references / name));
            continue;
        }
        const fs::path actualPath = work / ("actual-" + name);
        Surface reference = load(references / name);
        if (!reference) {
            save(actual.get(), actualPath);
            ADD_FAILURE() << "no reference " << (references / name) << "; the shot is " << actualPath
                          << " (tools/update-golden.sh makes the references)";
            continue;
        }
        if (cairo_image_surface_get_width(reference.get()) != cairo_image_surface_get_width(actual.get()) ||
            cairo_image_surface_get_height(reference.get()) != cairo_image_surface_get_height(actual.get())) {
            save(actual.get(), actualPath);
            ADD_FAILURE() << references / name << " is of another size than the shot " << actualPath;
            continue;
        }
        Comparison c = compare(actual.get(), reference.get());
        if (worst) *worst = std::max(*worst, c.worstMean);
        if (c.worstMean > kMaxMeanDifference) {
            const fs::path diffPath = work / ("diff-" + name);
            save(actual.get(), actualPath);
            save(c.difference.get(), diffPath);
            ADD_FAILURE() << name << " differs from " << (references / name) << " by " << c.worstMean
                          << " on average in its worst channel (at most " << kMaxMeanDifference
                          << "): actual " << actualPath << ", difference " << diffPath;
        }
    }
    // A reference with no shot any more is stale.
    if (!update && fs::is_directory(references)) {
        for (const auto& e : fs::directory_iterator(references))
            EXPECT_TRUE(fs::exists(work / "shots" / e.path().filename()))
                << e.path() << " has no shot any more (tools/update-golden.sh removes it)";
    }
}

class Golden : public ::testing::TestWithParam<GoldenRun> {};

TEST_P(Golden, EveryShotMatchesItsReference) {
    std::string output;
    checkShots(GetParam(), "golden", "", "", std::getenv("MT_UPDATE_GOLDEN") != nullptr, output);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

class GoldenGpu : public ::testing::TestWithParam<GoldenRun> {
  protected:
    static void SetUpTestSuite() { display_ = new mt::test::XDisplay(); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    static mt::test::XDisplay* display_;
};

mt::test::XDisplay* GoldenGpu::display_ = nullptr;

TEST_P(GoldenGpu, EveryShotDrawnOnTheGpuMatchesItsReference) {
    if (!std::string(MT_TEST_EMULATOR).empty())
        GTEST_SKIP() << "a cross build's program has no GL under its emulator";
    if (display_->name().empty()) {
        if (mt::test::XDisplay::required()) FAIL() << "no Xvfb and no $DISPLAY, and MT_REQUIRE_GL is set";
        GTEST_SKIP() << "no Xvfb and no $DISPLAY: no GL to draw with";
    }
    // Mesa's drivers keep allocations to the end of the process, which the leak checker would
    // count against the program.
    const std::string environment =
        "DISPLAY=" + display_->name() + (kSanitized ? " ASAN_OPTIONS=detect_leaks=0 " : " ");
    std::string output;
    double worst = 0;
    checkShots(GetParam(), "golden-gpu", " --gpu", environment, false, output, &worst);
    if (HasFatalFailure()) return;
    std::smatch m;
    const std::regex gpu(R"(drawn on the GPU \(([^)]*)\): (\d+) picture uploads for (\d+) pictures, )"
                         R"(at most (\d+) draw calls a frame \(([^)]*)\))");
    if (!std::regex_search(output, m, gpu)) {
        if (mt::test::XDisplay::required())
            FAIL() << "SDL made no GPU renderer, and MT_REQUIRE_GL is set: " << output;
        GTEST_SKIP() << "SDL made no GPU renderer on " << display_->name() << ": " << output;
    }
    EXPECT_EQ(m[2], m[3]) << "each picture is uploaded once: " << output;
    EXPECT_GT(std::stol(m[3]), 0);
    std::printf(
        "%s: drawn through %s; %s pictures, each uploaded once; the heaviest shot (%s) took %s draw calls; "
        "the shots differ from the references by %.3f at most (mean of the worst channel)\n",
        GetParam().name, m[1].str().c_str(), m[3].str().c_str(), m[5].str().c_str(), m[4].str().c_str(),
        worst);
    RecordProperty("draw_calls_heaviest_shot", m[4].str());
    RecordProperty("heaviest_shot", m[5].str());
}

INSTANTIATE_TEST_SUITE_P(Runs, Golden, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<GoldenRun>& test) {
                             return std::string(test.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(Runs, GoldenGpu, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<GoldenRun>& test) {
                             return std::string(test.param.name);
                         });

}  // namespace
