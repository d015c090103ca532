/*
 * Checks a particle engine from its input files to its draw output: the property-list reader,
 * pictures embedded in the files, the mapping of file keys to settings, the simulation, and the
 * quads drawn. A fixture points the asset root at a temporary folder, or at the test pack, and
 * collects log lines, so a test can write a file, load it and check both the system and what was
 * logged. The simulation tests step the systems by hand with fixed time steps, which makes their
 * counts and positions predictable. File access, the texture cache, the log sink and the
 * autorelease pool are shared by the process, so the fixture puts them back after each test.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/particles/embedded_picture.h"
#include "engine/particles/particle_presets.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/particles/plist.h"
#include "engine/render/draw_list.h"
#include "engine/render/png_writer.h"
#include "engine/render/texture_cache.h"
#include "engine/storage/file_utils.h"
#include "support/temp_dir.h"

using namespace mt;

namespace {

// Four of these steps make 0.133 s, enough to pass the explosion's 0.1 s duration; three would
// only just reach it.
constexpr float kFrame = 1.f / 30.f;

// A scratch asset root (or the built placeholder pack) and the log lines written meanwhile.
class ParticleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FileUtils::getInstance()->setAssetRoot(dir_);
        setLogEcho(false);
        setLogSink([this](const std::string& line) { log_.push_back(line); });
    }
    // Waits for pending texture work before emptying the cache, then frees the systems through the
    // pool. The sink stays until after that, so lines logged during the cleanup still land in
    // `log_` and not in the test output.
    void TearDown() override {
        TextureCache::instance().waitForPending();
        TextureCache::instance().removeAllTextures();
        AutoreleasePool::current().clear();
        setLogSink({});
        setLogEcho(true);
        FileUtils::destroyInstance();
    }
    void usePack() { FileUtils::getInstance()->setAssetRoot(MT_TEST_ASSETS); }
    // Creates missing parent folders. The stream is a temporary that closes at the end of its
    // statement, so the bytes are on disk when write returns.
    void write(const std::string& name, const std::string& bytes) {
        std::filesystem::path p = std::filesystem::path(dir_) / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Looks for the text inside each line, so a test can name just the part it cares about.
    bool logged(const std::string& text) const {
        for (const auto& l : log_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // Advances in equal steps, 0.5 s at 0.1 s being 5 updates. Rounding the count keeps a quotient
    // that falls just below a whole number from losing a step.
    static void run(ParticleSystemQuad* ps, float seconds, float dt = 0.1f) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) ps->update(dt);
    }
    // A system that emits `rate` per second of particles that live `life` seconds, exactly.
    static ParticleSystemQuad* plain(int total, float rate, float life) {
        ParticleSystemQuad* ps = ParticleSystemQuad::createWithTotalParticles(total);
        ps->setEmissionRate(rate);
        ps->setLife(life);
        return ps;
    }

    // Has to be declared before `dir_`, which is initialised from it: members are initialised in
    // the order of declaration.
    test::TempDir tmp_{"mt-particles"};  // owns the folder
    const std::string dir_ = tmp_.str();
    std::vector<std::string> log_;
};

// Wraps bare key and value pairs in a complete document, so that a test shows only the settings it
// is about.
std::string plistWith(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
           "</dict>\n</plist>\n";
}

// Packs three bytes into 24 bits and writes them as four 6-bit digits: "Man" is 0x4D616E, which
// splits into 19, 22, 5 and 46 and gives "TWFu". Empty input gives empty output.
std::string base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as `i + 2 < size` because `size - 2` would wrap round to a huge number for inputs
    // shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts matter for compressed data: where char is signed, a byte of 0x80 or more would
        // otherwise spread its sign bits over the other two.
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                     static_cast<unsigned char>(bytes[i + 1]) << 8 | static_cast<unsigned char>(bytes[i + 2]);
        for (int k = 18; k >= 0; k -= 6) out += digits[(v >> k) & 63];
    }
    // One byte is left: its 8 bits fill two digits and two signs pad the group, so "M" gives
    // "TQ==". The first digit needs no mask, as the value has no more than 24 bits.
    if (i + 1 == bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += std::string{digits[v >> 18], digits[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        // Two bytes are left: 16 bits need three digits and one padding sign, so "Ma" gives
        // "TWE=".
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1])
                                                                      << 8;
        out += std::string{digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], '='};
    }
    return out;
}

// `windowBits` 15 + 16: gzip; 15: zlib.
std::string deflated(const std::string& bytes, int windowBits) {
    // Zeroing the stream leaves its allocator fields null, which makes zlib use its default
    // allocator.
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // Sized for the worst case, so that a single deflate call with Z_FINISH can write the whole
    // stream. The string is cut to the real length afterwards.
    std::string out(deflateBound(&zs, bytes.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// A 3 x 2 PNG: opaque red on the top row, half-transparent white below.
std::string smallPng(const std::string& dir) {
    PixelBuffer px{3, 2, {}};
    // Red sits in the lowest byte and alpha in the highest, so opaque red reads 0xff0000ff and the
    // white has an alpha of 0x80.
    const uint32_t red = 0xffu | 0xffu << 24, halfWhite = 0x80ffffffu;  // straight alpha in the file
    // Rows run from the top, so indices 0 to 2 are red and index 3 is the first white pixel, the
    // one the decoding test looks at.
    px.rgba = {red, red, red, halfWhite, halfWhite, halfWhite};
    std::string path = dir + "/small.png";
    // An EXPECT rather than an ASSERT, because ASSERT returns without a value and cannot be used
    // in a function that returns a string.
    EXPECT_TRUE(writePng(path, px, false));
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    // The bytes of the file itself, headers included, so callers can store them under another name
    // or compress them.
    return s.str();
}

// --- Property lists

TEST_F(ParticleTest, PlistReaderKeepsEveryValueKindAndKeyOrder) {
    auto v = parsePlist(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE plist>\n<plist version=\"1.0\"><!-- a designer's file -->\n"
        "<dict><key>b</key><real> -1.5e1 </real><key>a</key><integer>42</integer>"
        "<key>on</key><true/><key>off</key><false></false><key>name</key><string>fish &amp; &lt;chips&gt; "
        "&#65;</string>"
        "<key>empty</key><string/><key>list</key><array><integer>1</integer><dict/></array></dict></plist>",
        nullptr);
    ASSERT_TRUE(v);
    // The document has "b" before "a", so a reader that kept its keys sorted would fail here.
    EXPECT_EQ(v->keys, (std::vector<std::string>{"b", "a", "on", "off", "name", "empty", "list"}));
    // Blanks around a number are ignored, and the exponent is read: -1.5e1 is -15.
    EXPECT_EQ(v->numberFor("b", 0), -15.0);
    EXPECT_EQ(v->numberFor("a", 0), 42.0);
    EXPECT_EQ(v->numberFor("on", 0), 1.0);
    // The default is the opposite of the expected value, so the 0 can only have come from the
    // file.
    EXPECT_EQ(v->numberFor("off", 1), 0.0);
    EXPECT_EQ(v->stringFor("name"), "fish & <chips> A");
    EXPECT_EQ(v->stringFor("empty", "x"), "");
    EXPECT_EQ(v->numberFor("name", 7), 7.0);  // a string is not a number
    EXPECT_EQ(v->numberFor("missing", 7), 7.0);
    const PlistValue* list = v->find("list");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->items.size(), 2u);
    EXPECT_EQ(list->items[1].type, PlistValue::Type::Dict);
}

TEST_F(ParticleTest, PlistReaderRejectsBrokenDocumentsWithTheirLine) {
    struct Case {
        const char* xml;
        const char* line;
    } cases[] = {
        {"", "line 1"},
        {"<dict></dict>", "line 1"},                                  // no <plist>
        {"<plist>\n<dict><key>a</key>\n<real>1.0</real>", "line 3"},  // truncated
        {"<plist><dict><key>a</key></dict></plist>", "line 1"},       // key without a value
        {"<plist><dict><real>1</real></dict></plist>", "line 1"},     // value without a key
        {"<plist>\n\n<dict><key>a</key><real>1.0x</real></dict></plist>", "line 3"},
        {"<plist><dict><key>a</key><integer>1.5</integer></dict></plist>", "line 1"},
        {"<plist><dict><key>a</key><date>today</date></dict></plist>", "line 1"},
        {"<plist><dict><key>a</key><string>x</real></dict></plist>", "line 1"},
        {"<plist><string>&bogus;</string></plist>", "line 1"},
        {"<plist><dict></dict></plist> trailing", "line 1"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so a message left by an earlier case cannot satisfy this one.
        std::string error;
        EXPECT_FALSE(parsePlist(c.xml, &error)) << c.xml;
        EXPECT_NE(error.find(c.line), std::string::npos) << c.xml << " -> " << error;
    }
    // A hundred arrays that are never closed. The null error pointer also checks that a refusal
    // works when the caller wants no message.
    std::string deep = "<plist>";
    for (int i = 0; i < 100; ++i) deep += "<array>";
    EXPECT_FALSE(parsePlist(deep, nullptr));
    // Well-formed but nested deeper than any particle file: refused, not recursed into.
    std::string nested = "<plist>";
    // These forty arrays are all closed, so depth is the one thing wrong, and the message is
    // checked to prove that it was the reason.
    for (int i = 0; i < 40; ++i) nested += "<array>";
    for (int i = 0; i < 40; ++i) nested += "</array>";
    std::string error;
    EXPECT_FALSE(parsePlist(nested + "</plist>", &error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
}

TEST_F(ParticleTest, PlistReaderKeepsTextAsWritten) {
    auto v = parsePlist(
        "<plist><dict><key>a</key><string> two\r\nlines </string><key>b</key><string>"
        "<![CDATA[<raw> & ]]></string><key>c</key><string>&#xe9;&#233;</string></dict></plist>",
        nullptr);
    ASSERT_TRUE(v);
    // Text keeps its outer blanks and its carriage return, unlike numbers, whose surrounding
    // blanks are dropped.
    EXPECT_EQ(v->stringFor("a"), " two\r\nlines ");
    // Inside a CDATA section, "<" and "&" are plain characters and start neither a tag nor an
    // entity.
    EXPECT_EQ(v->stringFor("b"), "<raw> & ");
    // Hexadecimal e9 and decimal 233 are the same code point, and each becomes the two UTF-8 bytes
    // c3 a9.
    EXPECT_EQ(v->stringFor("c"), "\xc3\xa9\xc3\xa9");
}

// --- Embedded pictures

TEST_F(ParticleTest, EmbeddedPictureDecodesGzipZlibAndPlainPng) {
    std::string png = smallPng(dir_);
    // The same picture in gzip, in zlib and with no compression; the decoder has to tell them
    // apart from the data, since the call passes no hint.
    for (const std::string& data : {deflated(png, 15 + 16), deflated(png, 15), png}) {
        std::string error;
        auto px = decodeEmbeddedPicture(base64(data), &error);
        ASSERT_TRUE(px) << error;
        EXPECT_EQ(px->width, 3);
        EXPECT_EQ(px->height, 2);
        EXPECT_EQ(px->rgba[0], 0xff0000ffu);  // bytes R, G, B, A = ff 00 00 ff
        EXPECT_EQ(px->rgba[3] >> 24, 0x80u);
        // White at alpha 0x80 was stored as 0xff, and decoding scales it by the alpha: 255 x 128 /
        // 255 = 128, or 0x80.
        EXPECT_EQ(px->rgba[3] & 0xff, 0x80u);  // premultiplied
    }
    std::string gz = deflated(png, 15 + 16);
    // Each input fails at a different stage: characters outside the alphabet, a gzip stream cut in
    // half, a sound gzip stream that holds no PNG, and a digit after the padding.
    for (const std::string& bad : {std::string("not base64!"), base64(gz.substr(0, gz.size() / 2)),
                                   base64(deflated("plain text", 15 + 16)), std::string("QQ=A")}) {
        std::string error;
        EXPECT_FALSE(decodeEmbeddedPicture(bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

// --- Particle files

TEST_F(ParticleTest, ShippedTouchSparkleCarriesItsPictureInside) {
    // Switches the asset root from the scratch folder to the pack, where the named files are.
    usePack();
    ParticleSystemQuad* ps = ParticleSystemQuad::create("particle_texture.plist");
    ASSERT_TRUE(ps);
    ASSERT_TRUE(ps->getTexture());
    EXPECT_EQ(ps->getTexture()->getPixelsWide(), 32);
    EXPECT_EQ(ps->getTexture()->getPixelsHigh(), 32);
    const PixelBuffer& px = ps->getTexture()->pixels();
    // Pixels are stored row by row, so column 16 of row 16 in a picture 32 wide is at 16 x 32 +
    // 16.
    EXPECT_GT(px.rgba[16 * 32 + 16] >> 24, 200u);  // bright centre
    EXPECT_EQ(px.rgba[0] >> 24, 0u);               // clear corner
    EXPECT_EQ(ps->getTotalParticles(), 40);
    EXPECT_FLOAT_EQ(ps->getStartSize(), 20.f);
    EXPECT_FLOAT_EQ(ps->getEndSize(), 10.f);
    EXPECT_TRUE(ps->isBlendAdditive());
    EXPECT_TRUE(ps->isActive());
    EXPECT_TRUE(log_.empty()) << log_.front();
    // Every shipped file reads cleanly.
    for (const char* f : {"Adloading/title.plist", "particles/onPodium.plist", "particles/candy_0.plist"}) {
        ParticleSystemQuad* other = ParticleSystemQuad::create(f);
        EXPECT_GT(other->getTotalParticles(), 0) << f;
        // Looks for the words that the log line of an unreadable file begins with, so other log
        // lines do not fail this check.
        EXPECT_FALSE(logged("particle file")) << f;
    }
    EXPECT_EQ(ParticleSystemQuad::create("particles/candy_0.plist")->getEmitterMode(),
              ParticleSystemQuad::Mode::RADIUS);
}

TEST_F(ParticleTest, FileSettingsMapOntoTheSystem) {
    // Put in the same folder as the particle file, which names it without a folder; the path
    // checked at the end shows that the name was resolved against "fx/".
    write("fx/pic.png", smallPng(dir_));
    // Most numbers differ from one another, so two settings swapped by mistake would show up in
    // the checks.
    write(
        "fx/burst.plist",
        plistWith(
            "<key>maxParticles</key><integer>25</integer><key>duration</key><real>0.5</real>"
            "<key>particleLifespan</key><real>2</real><key>particleLifespanVariance</key><real>0.5</real>"
            "<key>angle</key><real>45</real><key>angleVariance</key><real>10</real>"
            "<key>speed</key><real>100</real><key>speedVariance</key><real>5</real>"
            "<key>gravityx</key><real>1</real><key>gravityy</key><real>-2</real>"
            "<key>radialAcceleration</key><real>3</real><key>tangentialAcceleration</key><real>4</real>"
            "<key>sourcePositionx</key><real>160</real><key>sourcePositiony</key><real>240</real>"
            "<key>sourcePositionVariancex</key><real>7</real><key>sourcePositionVariancey</key><real>8</real>"
            "<key>startParticleSize</key><real>30</real><key>finishParticleSize</key><real>-1</real>"
            "<key>startColorRed</key><real>1.5</real><key>finishColorAlpha</key><real>0.25</real>"
            "<key>blendFuncSource</key><integer>770</integer><key>blendFuncDestination</key><integer>771</"
            "integer>"
            "<key>textureFileName</key><string>pic.png</string>"));
    ParticleSystemQuad* ps = ParticleSystemQuad::create("fx/burst.plist");
    EXPECT_EQ(ps->getTotalParticles(), 25);
    EXPECT_FLOAT_EQ(ps->getDuration(), 0.5f);
    EXPECT_FLOAT_EQ(ps->getEmissionRate(), 12.5f);  // no rate in the file: total / life
    EXPECT_FLOAT_EQ(ps->getLifeVar(), 0.5f);
    EXPECT_FLOAT_EQ(ps->getAngle(), 45.f);
    EXPECT_FLOAT_EQ(ps->getSpeedVar(), 5.f);
    EXPECT_EQ(ps->getGravity(), Vec2(1.f, -2.f));
    EXPECT_FLOAT_EQ(ps->getTangentialAccel(), 4.f);
    EXPECT_EQ(ps->getPosition(), Vec2(160.f, 240.f));  // the designer's emitter position
    EXPECT_EQ(ps->getPosVar(), Vec2(7.f, 8.f));
    // A finishing size of -1 is no real size but the marker for "keep the starting size".
    EXPECT_FLOAT_EQ(ps->getEndSize(), ParticleSystemQuad::kStartSizeEqualToEndSize);
    EXPECT_FLOAT_EQ(ps->getStartColor().r, 1.5f);  // kept above 1
    EXPECT_FLOAT_EQ(ps->getEndColor().a, 0.25f);
    // Straight-alpha "normal" blending becomes normal blending of our premultiplied pictures.
    EXPECT_EQ(ps->getBlendFunc(), BlendFunc::alphaPremultiplied());
    ASSERT_TRUE(ps->getTexture());
    EXPECT_EQ(ps->getTexture()->getPath(), "fx/pic.png");  // found next to the file
    EXPECT_EQ(ps->getTexture()->getPixelsWide(), 3);
}

TEST_F(ParticleTest, BrokenFilesGiveAnEmptyStoppedSystemAndALogLine) {
    struct Case {
        const char* name;
        const char* text;  // null: no such file
    } cases[] = {
        {"missing.plist", nullptr},
        {"empty.plist", ""},
        {"garbage.plist", "\x89PNG not a list"},
        {"truncated.plist", "<plist><dict><key>maxParticles</key><integer>5</integer>"},
        {"array.plist", "<plist><array><integer>5</integer></array></plist>"},
        {"nototal.plist", "<plist><dict><key>particleLifespan</key><real>1</real></dict></plist>"},
        {"hugetotal.plist",
         "<plist><dict><key>maxParticles</key><integer>999999999</integer></dict></plist>"},
    };
    for (const Case& c : cases) {
        // The first case writes nothing, so it exercises a file that does not exist.
        if (c.text) write(c.name, c.text);
        // Cleared so that the line looked for below must come from this file.
        log_.clear();
        ParticleSystemQuad* ps = ParticleSystemQuad::create(c.name);
        // A bad file still gives an object, so code that loads one can use it without a null check
        // and simply sees no particles.
        ASSERT_TRUE(ps) << c.name;
        EXPECT_FALSE(ps->isActive()) << c.name;
        ps->update(1.f);
        EXPECT_EQ(ps->getParticleCount(), 0) << c.name;
        // A reset normally starts the emission again; on a system with nothing to emit it must not
        // bring up any particles.
        ps->resetSystem();
        ps->update(1.f);
        EXPECT_EQ(ps->getParticleCount(), 0) << c.name;
        EXPECT_TRUE(logged(std::string("particle file ") + c.name)) << c.name;
    }
    EXPECT_EQ(ParticleSystemQuad::create(""), nullptr);
}

TEST_F(ParticleTest, NumbersNoSettingCanHoldAreReplacedOrClampedAndLogged) {
    write("wild.plist",
          plistWith(
              "<key>maxParticles</key><integer>50</integer><key>particleLifespan</key><real>1</real>"
              "<key>emissionRate</key><real>1e30</real><key>startColorRed</key><real>nan</real>"
              "<key>startColorAlpha</key><real>1</real><key>speed</key><real>-inf</real>"
              "<key>gravityy</key><real>-1e300</real><key>startParticleSize</key><integer>4</integer>"
              "<key>blendFuncSource</key><real>nan</real><key>blendFuncDestination</key><real>1e20</real>"));
    // Two repairs are at work: a value that is not finite is replaced by 0, while a finite one
    // outside the range moves to the nearest bound, so 1e30 becomes 1e6 and -1e300 becomes -1e6.
    ParticleSystemQuad* ps = ParticleSystemQuad::create("wild.plist");
    EXPECT_TRUE(ps->isActive());
    EXPECT_FLOAT_EQ(ps->getEmissionRate(), 1e6f);
    EXPECT_FLOAT_EQ(ps->getStartColor().r, 0.f);
    EXPECT_FLOAT_EQ(ps->getSpeed(), 0.f);
    EXPECT_FLOAT_EQ(ps->getGravity().y, -1e6f);
    EXPECT_EQ(ps->getBlendFunc(), BlendFunc::alphaPremultiplied());
    for (const char* line : {"wild.plist: emissionRate 1e+30 out of range, clamped to 1e+06",
                             "wild.plist: startColorRed is not a finite number, using 0",
                             "wild.plist: speed is not a finite number, using 0",
                             "wild.plist: gravityy -1e+300 out of range, clamped to -1e+06",
                             "wild.plist: unsupported blend factors"})
        EXPECT_TRUE(logged(line)) << line;
    // Runs and draws within its pool.
    run(ps, 0.5f);
    // A million a second would make 100000 in the first 0.1 s step, so the pool of 50 is full at
    // once, and with a life of 1 s all are still alive after 0.5 s.
    EXPECT_EQ(ps->getParticleCount(), 50);
    DrawList list;
    ps->visit(list, Affine::identity(), 255);
    // One quad for each live particle, so the pool bounds the drawing as well.
    EXPECT_EQ(list.quads().size(), 50u);
    EXPECT_EQ(list.quads()[0].color.r, 0);

    // Blend factors that are no whole GL number are refused the same way.
    write("frac.plist", plistWith("<key>maxParticles</key><integer>1</integer>"
                                  "<key>blendFuncSource</key><real>1.5</real>"));
    EXPECT_EQ(ParticleSystemQuad::create("frac.plist")->getBlendFunc(), BlendFunc::alphaPremultiplied());
    EXPECT_TRUE(logged("frac.plist: unsupported blend factors"));

    // A rate set in code beyond any count is still emitted safely.
    ParticleSystemQuad* flood = plain(10, 1e30f, 1.f);
    // The rate asks for 1e29 particles in this step, more than a 64-bit integer can hold, yet just
    // the ten free places are filled.
    flood->update(0.1f);
    EXPECT_EQ(flood->getParticleCount(), 10);
}

TEST_F(ParticleTest, UnusableEmbeddedPictureFallsBackToTheNamedFile) {
    write("pic.png", smallPng(dir_));
    write("a.plist", plistWith("<key>maxParticles</key><integer>5</integer>"
                               "<key>textureImageData</key><string>H4sIAAAA</string>"
                               "<key>textureFileName</key><string>pic.png</string>"));
    // The embedded picture is tried first. When it cannot be decoded, the failure is logged, the
    // file name is used instead, and the system still runs.
    ParticleSystemQuad* ps = ParticleSystemQuad::create("a.plist");
    EXPECT_TRUE(logged("a.plist: embedded picture unusable"));
    ASSERT_TRUE(ps->getTexture());
    EXPECT_EQ(ps->getTexture()->getPath(), "pic.png");
    EXPECT_TRUE(ps->isActive());
}

// --- Simulation

TEST_F(ParticleTest, EmissionFollowsRateAndTimeCappedByTotalAndLife) {
    // In the second case 25 a second makes 2.5 particles for each 0.1 s step, so two steps reach 5
    // only if the half is carried over. In the fourth, one is emitted each step and lives through
    // five, so the count levels off at 5.
    struct Case {
        int total;
        float rate, life, seconds;
        int alive;
    } cases[] = {
        {100, 10.f, 100.f, 2.f, 20},   // rate x time
        {100, 25.f, 100.f, 0.2f, 5},   // fractions carry over between frames
        {50, 1000.f, 100.f, 1.f, 50},  // capped by the total
        {100, 10.f, 0.55f, 2.f, 5},    // each lives through 5 frames of 0.1 s
        {100, 0.f, 1.f, 1.f, 0},       // no rate, no particles
    };
    for (const Case& c : cases) {
        ParticleSystemQuad* ps = plain(c.total, c.rate, c.life);
        // Uses steps of 0.1 s, on which the expected counts depend.
        run(ps, c.seconds);
        EXPECT_EQ(ps->getParticleCount(), c.alive) << c.total << " " << c.rate << " " << c.life;
    }
    // A full pool does not save emissions up for a burst when room appears.
    ParticleSystemQuad* ps = plain(5, 10.f, 100.f);
    // Twenty particles fall due in 2 s and five fit; the other fifteen are given up, not owed.
    run(ps, 2.f);
    EXPECT_EQ(ps->getParticleCount(), 5);
    ps->setTotalParticles(10);
    ps->update(0.1f);
    // The enlarged pool has five free places, but one step at 10 a second adds just one particle.
    EXPECT_EQ(ps->getParticleCount(), 6);
}

TEST_F(ParticleTest, DurationStopsEmissionAndStopLetsParticlesFinishWhileResetRestarts) {
    // One particle for each 0.1 s step. The life of 1.05 s ends in the middle of a step, so
    // rounding errors in the summed time cannot move the end to another step.
    ParticleSystemQuad* ps = plain(100, 10.f, 1.05f);
    ps->setDuration(0.5f);
    run(ps, 0.5f);
    EXPECT_EQ(ps->getParticleCount(), 5);
    EXPECT_FALSE(ps->isActive());
    run(ps, 0.5f);
    EXPECT_EQ(ps->getParticleCount(), 5);  // still alive, none added
    // The clock is now at 1.6 s, past the end of the last particle, which was born at about 0.5 s.
    run(ps, 0.6f);
    EXPECT_EQ(ps->getParticleCount(), 0);

    ps->resetSystem();
    EXPECT_TRUE(ps->isActive());
    run(ps, 0.3f);
    EXPECT_EQ(ps->getParticleCount(), 3);
    // Called with three particles alive and part of the duration used, to show that both are
    // wiped: the count drops to 0 and a full 0.5 s gives 5 again.
    ps->resetSystem();  // clears at once and emits again from the start of the duration
    EXPECT_EQ(ps->getParticleCount(), 0);
    run(ps, 0.5f);
    EXPECT_EQ(ps->getParticleCount(), 5);

    ParticleSystemQuad* forever = plain(100, 10.f, 100.f);
    run(forever, 3.f);
    EXPECT_TRUE(forever->isActive());
    forever->stopSystem();
    run(forever, 1.f);
    // Thirty were emitted in 3 s and live 100 s, so the same number after another second shows
    // that stopping adds none and removes none.
    EXPECT_EQ(forever->getParticleCount(), 30);
}

TEST_F(ParticleTest, AutoRemoveLeavesTheParentOnceStoppedAndEmpty) {
    RefPtr<Node> parent(Node::create());
    ParticleSystemQuad* ps = plain(10, 10.f, 0.25f);
    // The parent lets go of the system when it removes it. This reference keeps the object alive,
    // so it can still be asked for its parent afterwards.
    RefPtr<ParticleSystemQuad> watch(ps);
    ps->setAutoRemoveOnFinish(true);
    parent->addChild(ps);
    run(ps, 0.5f);  // each particle lives through 2 frames of 0.1 s
    ps->stopSystem();
    // Two particles are alive when the emission stops, and each further step ends one of them.
    ps->update(0.1f);
    EXPECT_EQ(ps->getParticleCount(), 1);
    EXPECT_EQ(parent->getChildrenCount(), 1u);  // a particle still alive
    // The last particle dies in this step, and the removal happens in the same update, not one
    // later.
    ps->update(0.1f);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(ps->getParent(), nullptr);
}

TEST_F(ParticleTest, ExplosionPresetBurstsItsWholeTotalFromTheCentre) {
    ParticleExplosion* ps = ParticleExplosion::createWithTotalParticles(500);
    EXPECT_EQ(ps->getPosition(), Vec2(480.f, 320.f));
    EXPECT_FLOAT_EQ(ps->getDuration(), 0.1f);
    // One step covers a third of the 0.1 s burst, which is about 167 of the 500, so 100 is a
    // cautious lower bound.
    ps->update(kFrame);
    EXPECT_GT(ps->getParticleCount(), 100);
    for (int i = 0; i < 3; ++i) ps->update(kFrame);
    EXPECT_EQ(ps->getParticleCount(), 500);
    EXPECT_FALSE(ps->isActive());
    // Radial: particles went every way from the centre.
    int left = 0, right = 0, up = 0, down = 0;
    for (int i = 0; i < ps->getParticleCount(); ++i) {
        // Measured from the emitter's position. The margin of 1 leaves out particles that have
        // hardly moved along an axis, and each comparison adds 0 or 1 to its count.
        Vec2 d = ps->getParticle(i).pos - Vec2(480.f, 320.f);
        left += d.x < -1.f;
        right += d.x > 1.f;
        down += d.y < -1.f;
        up += d.y > 1.f;
    }
    // Evenly spread directions would put nearly 250 on each side; 100 leaves room for chance and
    // still catches a burst that leans one way.
    EXPECT_GT(std::min({left, right, up, down}), 100);
    // Restarting fires the whole burst again.
    ps->resetSystem();
    for (int i = 0; i < 4; ++i) ps->update(kFrame);
    EXPECT_EQ(ps->getParticleCount(), 500);
}

TEST_F(ParticleTest, PresetsAreEndlessAndAdjustable) {
    ParticleSystemQuad* presets[] = {ParticleRain::createWithTotalParticles(1000),
                                     ParticleSmoke::createWithTotalParticles(10),
                                     ParticleFlower::createWithTotalParticles(100)};
    for (ParticleSystemQuad* ps : presets) {
        EXPECT_FLOAT_EQ(ps->getDuration(), ParticleSystemQuad::kDurationInfinity);
        EXPECT_EQ(ps->getTexture(), nullptr);
        // Ten seconds of steps, to show that an endless preset neither stops by itself nor runs
        // dry.
        run(ps, 10.f);
        EXPECT_TRUE(ps->isActive());
        EXPECT_GT(ps->getParticleCount(), 0);
    }
    EXPECT_EQ(presets[0]->getGravity(), Vec2(10.f, -10.f));
    EXPECT_TRUE(presets[2]->isBlendAdditive());
    // A shower: 200 drops a second that live just over 2 s.
    ParticleSystemQuad* shower = presets[0];
    shower->setEmissionRate(200.f);
    shower->setLife(2.05f);
    // Clears the particles left from the 10 s run above, so the counts below start from zero.
    shower->resetSystem();
    run(shower, 1.f);
    EXPECT_EQ(shower->getParticleCount(), 200);
    run(shower, 3.f);
    // Twenty particles join in each 0.1 s step and live through twenty steps, so the count settles
    // at 20 x 20 = 400 however long it runs.
    EXPECT_EQ(shower->getParticleCount(), 400);  // two seconds' worth alive
}

TEST_F(ParticleTest, SameSeedSameRunOtherSeedOtherRun) {
    auto make = [](uint32_t seed) {
        ParticleSystemQuad* ps = ParticleFlower::createWithTotalParticles(100);
        // Set before the first update, so that every random value drawn for a particle comes from
        // this seed.
        ps->setSeed(seed);
        for (int i = 0; i < 30; ++i) ps->update(kFrame);
        return ps;
    };
    ParticleSystemQuad *a = make(7), *b = make(7), *c = make(8);
    // The loop below indexes both systems by the first one's count, so the counts must match
    // before it starts.
    ASSERT_EQ(a->getParticleCount(), b->getParticleCount());
    ASSERT_GT(a->getParticleCount(), 0);
    bool differs = false;
    for (int i = 0; i < a->getParticleCount(); ++i) {
        // Compared exactly, with no tolerance: the same seed and the same steps have to repeat the
        // run bit for bit.
        EXPECT_EQ(a->getParticle(i).pos, b->getParticle(i).pos);
        EXPECT_EQ(a->getParticle(i).size, b->getParticle(i).size);
        // One particle in a different place is enough to tell the seeds apart.
        differs |= !(a->getParticle(i).pos == c->getParticle(i).pos);
    }
    EXPECT_TRUE(differs);
}

TEST_F(ParticleTest, MotionFollowsEachModesSettings) {
    // Gravity mode: straight flight at the angle, bent by gravity (semi-implicit Euler steps).
    ParticleSystemQuad* g = plain(1, 100.f, 10.f);
    g->setPosition(100.f, 100.f);
    g->setSpeed(100.f);
    g->setAngle(0.f);
    // At 100 a second, a step of 0.01 s makes exactly one particle, which also fills the pool of
    // one.
    g->update(0.f + 0.01f);
    ASSERT_EQ(g->getParticleCount(), 1);
    Vec2 start = g->getParticle(0).pos;
    g->setEmissionRate(0.f);
    run(g, 1.f);
    // An angle of 0 points along x, so a speed of 100 for 1 s moves it 100 to the right and not at
    // all in y.
    EXPECT_NEAR(g->getParticle(0).pos.x - start.x, 100.f, 0.01f);
    EXPECT_NEAR(g->getParticle(0).pos.y - start.y, 0.f, 0.01f);
    g->setGravity({0.f, -20.f});  // applies to the live particle from now on
    run(g, 1.f);
    // The speed changes before the position in each step, so step k moves by -20 x 0.1 x k x 0.1.
    // The sum over ten steps is -20 x 0.01 x 55 = -11, where the exact curve would give -10.
    EXPECT_NEAR(g->getParticle(0).pos.y - start.y, -20.f * (0.1f * 0.1f) * (10 * 11 / 2), 0.01f);

    // Radial acceleration pushes away from the emission point, negative pulls back.
    auto reach = [](float radial) {
        ParticleSystemQuad* ps = plain(1, 100.f, 10.f);
        ps->setSpeed(10.f);
        ps->setRadialAccel(radial);
        ps->update(0.01f);
        ps->setEmissionRate(0.f);
        run(ps, 1.f);
        // The distance from where the particle was emitted, which does not depend on the direction
        // it took.
        return (ps->getParticle(0).pos - ps->getParticle(0).start).length();
    };
    // An outward push of 50 adds about half of 50 x 1 s squared, or 25, to the distance, so asking
    // for 20 more leaves some margin.
    EXPECT_GT(reach(50.f), reach(0.f) + 20.f);
    EXPECT_LT(reach(-5.f), reach(0.f));

    // Radius mode: from the start radius to the end radius over the life, turning meanwhile.
    ParticleSystemQuad* r = plain(1, 100.f, 1.f);
    r->setEmitterMode(ParticleSystemQuad::Mode::RADIUS);
    r->setStartRadius(10.f);
    r->setEndRadius(110.f);
    r->setRotatePerSecond(90.f);
    r->setAngle(0.f);
    r->update(0.01f);
    r->setEmissionRate(0.f);
    Vec2 centre = r->getParticle(0).start;
    // The step that emitted the particle counts towards its age, so these 49 make 50 steps, or 0.5
    // s of its 1 s life.
    for (int i = 0; i < 49; ++i) r->update(0.01f);  // half its life
    const auto& p = r->getParticle(0);
    // Half-way between the radii 10 and 110 is 60, and half a second at 90 degrees a second is a
    // turn of 45.
    EXPECT_NEAR((p.pos - centre).length(), 60.f, 0.01f);
    EXPECT_NEAR(std::atan2(p.pos.y - centre.y, p.pos.x - centre.x), degToRad(45.f), 1e-3f);
}

TEST_F(ParticleTest, DrawsQuadsInTheParentsSpaceWithClampedColours) {
    RefPtr<Node> parent(Node::create());
    parent->setPosition(10.f, 20.f);
    ParticleSystemQuad* ps = plain(4, 100.f, 10.f);
    parent->addChild(ps);
    ps->setPosition(100.f, 50.f);
    ps->setStartSize(8.f);
    ps->setStartColor({105.f, -3.f, 0.5f, 0.5f});
    // The same as the start colour, so the particle's age has no influence on the colours checked
    // below.
    ps->setEndColor({105.f, -3.f, 0.5f, 0.5f});
    ps->setBlendAdditive(true);
    // Two particles at 100 a second, emitted while the system is still at (100, 50).
    ps->update(0.02f);
    ASSERT_EQ(ps->getParticleCount(), 2);
    EXPECT_FLOAT_EQ(ps->getParticle(0).color.r, 105.f);  // kept as set; clamped only when drawn

    ps->setPosition(400.f, 400.f);  // free movement: live particles stay where they were
    ps->setOpacity(128);
    DrawList list;
    parent->visit(list, Affine::identity(), 255);
    ASSERT_EQ(list.quads().size(), 2u);
    const DrawQuad& q = list.quads()[0];
    // The particle is at (100, 50) in the parent's space and the parent at (10, 20), so its centre
    // is (110, 70). A size of 8 reaches 4 to each side, from (106, 66) to (114, 74).
    EXPECT_EQ(q.bl, Vec2(106.f, 66.f));
    EXPECT_EQ(q.tr, Vec2(114.f, 74.f));
    // Red 105 is cut to 1 and drawn as 255, green -3 is raised to 0, and blue 0.5 x 255 = 127.5 is
    // rounded up to 128.
    EXPECT_EQ(q.color.r, 255);
    EXPECT_EQ(q.color.g, 0);
    EXPECT_EQ(q.color.b, 128);
    // Half of the opacity of 128 is 64. The blue above stays at 128, so the opacity is not
    // multiplied into the colour here.
    EXPECT_EQ(q.color.a, 64);  // colour alpha x the system's opacity
    EXPECT_EQ(q.blend, BlendFunc::additive());
    EXPECT_EQ(q.texture, nullptr);

    // Hiding the parent must hide the system under it too, although its particles are still alive.
    parent->setVisible(false);
    list.clear();
    parent->visit(list, Affine::identity(), 255);
    EXPECT_TRUE(list.empty());
}

}  // namespace
