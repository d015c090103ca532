/*
 * Runs the promotion service against a loopback server and checks what it leaves in the settings,
 * on disk and in the log. callForLinks requests the exit list and the promotion list, and an
 * accepted list starts the downloads of the pictures it names. Completions run on the main thread,
 * so a test registers its routes first, makes the call, and looks at results only after settle has
 * returned true. Later tests cover failed and refused lists, values that are no numbers, and the
 * connect timeout.
 */
#include "promo/promotion.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/ref.h"
#include "engine/core/trace.h"
#include "engine/net/downloader.h"
#include "engine/net/http_client.h"
#include "engine/render/image_decoder.h"
#include "engine/storage/file_utils.h"
#include "engine/storage/settings.h"
#include "support/fake_transport.h"
#include "support/http_server.h"
#include "support/picture_files.h"

namespace {

using mt::Settings;
using mt::test::HttpServer;

// Encodes a transparent picture in memory, so that it can be a response body without touching the
// disk.
std::string pngBytes(int w, int h) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    std::string out;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            // Cairo may hand over the PNG in several pieces, so each is appended. The lambda
            // captures nothing because cairo takes a plain function pointer; the string travels
            // through closure instead.
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(surface);
    return out;
}

const std::string kExitPath = Promotion::kExitListPath;
const std::string kPromoPath = Promotion::kPromotionListPath;

// Gives each test its own folder, settings, server and promotion service. Two tests also call
// TearDown and SetUp themselves to start afresh between rows, so both must work repeatedly within
// one test.
class PromotionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name together keep parallel runs and different tests in separate
        // folders.
        dir = std::filesystem::temp_directory_path() /
              ("promo-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Files left by an earlier run that had the same process id would otherwise be read as
        // this test's own.
        std::filesystem::remove_all(dir);
        mt::FileUtils::getInstance()->setWritablePath(dir.string());
        // The folder must be set first: the next getInstance builds the store anew from there.
        Settings::destroyInstance();
        server = std::make_unique<HttpServer>();
        // The port is known only once the server exists, and a new server may get another one, so
        // the address is set again each time.
        Promotion::setServerAddress("http://127.0.0.1:" + std::to_string(server->port()));
        // What the splash screen leaves at every launch.
        Settings* s = store();
        for (const char* key :
             {"rulesExitMetaResponce", "rulesMetaResponce", "exitImagePath", "adImagePath", "newImagePath"})
            s->setStringForKey(key, "NULL");
        for (const char* key :
             {"downloadExitImageComplete", "downloadAdImageComplete", "downloadThumbImageComplete"})
            s->setBoolForKey(key, false);
        s->setBoolForKey("laodingImages", true);
    }
    void TearDown() override {
        // The sinks go first. They refer to local variables of the test, which are already gone if
        // a failed ASSERT left it early.
        mt::setTraceSink(nullptr);
        mt::setLogSink({});
        mt::setLogEcho(true);
        Promotion::destroyInstance();
        // The client is destroyed while the server still runs, as its open connections lead there.
        mt::HttpClient::destroyInstance();
        // Tasks already handed to the main thread run now, so that none is left over for the next
        // test or row.
        mt::main_thread::runPending();
        mt::AutoreleasePool::current().clear();
        Settings::destroyInstance();
        server.reset();
        std::filesystem::remove_all(dir);
    }

    // Looked up on each call because SetUp and TearDown destroy the instance; a pointer kept
    // across them would dangle.
    static Settings* store() { return Settings::getInstance(); }

    std::string exitList(const std::string& pictureUrl) const {
        return "<ids>com.a.one,com.a.two,com.a.three,com.a.four</ids><img>" + pictureUrl + "</img>";
    }
    // Fields are read by position, not by the names used here: the thumbnail sheet is the seventh
    // and the advertisement picture the ninth. An empty URL leaves "thumb=" or "ad=", which
    // decodes as no picture.
    std::string promotionList(const std::string& thumbUrl, const std::string& adUrl) const {
        return "privacy=on|second=off|useCase=3|load=7|show=4|ids=n.a,n.b,n.c,n.d|thumb=" + thumbUrl +
               "|adId=com.ad|ad=" + adUrl;
    }
    void serveLists(const std::string& exitPicture, const std::string& thumb, const std::string& ad) {
        server->addRoute(kExitPath, 200, exitList(exitPicture));
        server->addRoute(kPromoPath, 200, promotionList(thumb, ad));
    }

    // Runs completions until no request, download or handed-over task is left.
    static bool settle() {
        // All three counts must be zero at once. A finished list request can start downloads, and
        // a finished transfer can still have a task waiting for the main thread, so one count
        // alone can be zero while work remains.
        return mt::test::pumpMainThreadUntil([] {
            return mt::HttpClient::pendingCountOfInstance() == 0 &&
                   mt::Downloader::getTotalPendingCount() == 0 && mt::main_thread::pendingCount() == 0;
        });
    }

    // Held by pointer so that TearDown can stop the server at a set point and SetUp can start
    // another.
    std::unique_ptr<HttpServer> server;
    std::filesystem::path dir;
    const std::string png = pngBytes(4, 4);
};

TEST_F(PromotionTest, FetchesListsAndPicturesOnceThenAsksNothing) {
    server->addRoute("/exit.png", 200, png, "image/png");
    server->addRoute("/thumb.png", 200, png, "image/png");
    server->addRoute("/ad.png", 200, png, "image/png");
    // The lists quote full URLs with the server's port, so they can be built only while the server
    // is running.
    serveLists(server->url("/exit.png"), server->url("/thumb.png"), server->url("/ad.png"));

    Promotion::instance()->callForLinks();
    ASSERT_TRUE(settle());

    Settings* s = store();
    EXPECT_EQ(s->getStringForKey("rulesExitMetaResponce"), exitList(server->url("/exit.png")));
    EXPECT_EQ(s->getStringForKey("rulesMetaResponce"),
              promotionList(server->url("/thumb.png"), server->url("/ad.png")));
    // Besides storing the list as text, the service copies its third, fourth and fifth fields into
    // settings of their own.
    EXPECT_EQ(s->getIntegerForKey("useCase"), 3);
    EXPECT_EQ(s->getIntegerForKey("load"), 7);
    EXPECT_EQ(s->getIntegerForKey("show"), 4);
    const std::string folder = mt::FileUtils::getInstance()->getWritablePath();
    // Row i belongs to files[i]: row 1 pairs the advertisement's flag and path with adImage.png.
    // The thumbnail sheet is stored under newImagePath and newImage.png.
    const std::pair<const char*, const char*> pictures[] = {{"downloadExitImageComplete", "exitImagePath"},
                                                            {"downloadAdImageComplete", "adImagePath"},
                                                            {"downloadThumbImageComplete", "newImagePath"}};
    const char* files[] = {"exitImage.png", "adImage.png", "newImage.png"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(s->getBoolForKey(pictures[i].first)) << pictures[i].first;
        EXPECT_EQ(s->getStringForKey(pictures[i].second), folder + files[i]);
        EXPECT_TRUE(std::filesystem::exists(folder + files[i])) << files[i];
    }
    // The loading flag stays set after success; only a failed list request clears it, as a later
    // test shows.
    EXPECT_TRUE(s->getBoolForKey("laodingImages"));

    // Everything has arrived: a later screen's call sends nothing.
    Promotion::instance()->callForLinks();
    ASSERT_TRUE(settle());
    // The counts run from the server's start, so 1 here means that the second call added nothing.
    EXPECT_EQ(server->requestCount(kExitPath), 1);
    EXPECT_EQ(server->requestCount(kPromoPath), 1);

    // Lists fetched again (as after a lost flag) start no second download of any picture.
    s->setBoolForKey("downloadExitImageComplete", false);
    s->setBoolForKey("laodingImages", false);
    Promotion::instance()->callForLinks();
    ASSERT_TRUE(settle());
    // Both lists are asked for again although only the exit picture's flag was cleared.
    EXPECT_EQ(server->requestCount(kExitPath), 2);
    EXPECT_EQ(server->requestCount(kPromoPath), 2);
    for (const char* picture : {"/exit.png", "/thumb.png", "/ad.png"})
        EXPECT_EQ(server->requestCount(picture), 1) << picture;
}

// How a picture is served, and what is left of its batch's keys.
// None: the list names no picture; EmptyUrl (exit list only): "<img></img>", still downloaded.
// Oversized: a 57-byte PNG whose header claims 100000 x 100000; Wide: a valid PNG one pixel wider
// than a downloaded picture may be; OtherFormat: a GIF header claiming 65535 x 65535.
enum class Serve { Picture, NotFound, Cut, ErrorPage, FileUrl, None, EmptyUrl, Oversized, Wide, OtherFormat };

// The columns follow exit, thumbnail, advertisement. The exit picture belongs to the exit list;
// the other two share the promotion list.
struct PictureCase {
    const char* name;
    Serve exit, thumb, ad;
};

// Each row serves the three pictures in chosen ways, then compares the log, the files, the
// sequence of flag writes and the final settings with what those ways should give.
TEST_F(PromotionTest, AFailedPictureClearsOnlyItsOwnBatch) {
    const PictureCase cases[] = {
        {"exit 404", Serve::NotFound, Serve::Picture, Serve::Picture},
        {"ad cut", Serve::Picture, Serve::Picture, Serve::Cut},
        {"exit error page with 200", Serve::ErrorPage, Serve::Picture, Serve::Picture},
        {"ad error page with 200", Serve::Picture, Serve::None, Serve::ErrorPage},
        {"exit file URL", Serve::FileUrl, Serve::Picture, Serve::Picture},
        {"exit picture URL empty", Serve::EmptyUrl, Serve::Picture, Serve::Picture},
        {"thumb 404 keeps the promotion list", Serve::Picture, Serve::NotFound, Serve::Picture},
        {"exit and ad fail", Serve::Cut, Serve::Picture, Serve::NotFound},
        {"no thumb, no ad", Serve::Picture, Serve::None, Serve::None},
        {"exit header claims 100000 x 100000", Serve::Oversized, Serve::Picture, Serve::Picture},
        {"ad one pixel too wide", Serve::Picture, Serve::Picture, Serve::Wide},
        {"thumb of another format", Serve::Picture, Serve::OtherFormat, Serve::Picture},
    };
    // The first row undoes the SetUp made by the test framework, and the framework's TearDown
    // cleans up after the last row, so the calls stay paired.
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a fresh launch, with a fresh service and server.
        TearDown();
        SetUp();
        // Registers the route for one picture and returns the URL to put in its list. It has to
        // run before the lists are built, since they contain these URLs.
        auto urlFor = [&](Serve serve, const std::string& name) -> std::string {
            const std::string path = "/" + name;
            switch (serve) {
                case Serve::Picture:
                    server->addRoute(path, 200, png, "image/png");
                    break;
                // No route is registered, so the returned URL leads to a path the server does not
                // know.
                case Serve::NotFound:
                    break;
                case Serve::Cut:
                    // The body begins with a complete, valid PNG, so its first bytes give no
                    // reason to refuse it; what has to be noticed is that the transfer ended
                    // early.
                    server->addCutRoute(path, png + std::string(4000, 'x'));
                    break;
                case Serve::ErrorPage:
                    server->addRoute(path, 200, "<html>busy</html>", "text/html");
                    break;
                case Serve::Oversized:
                    server->addRoute(path, 200, mt::test::pngHeaderOnly(100000, 100000), "image/png");
                    break;
                case Serve::Wide:
                    // A height of 1 keeps the picture tiny, so that only the limit on its side can
                    // refuse it.
                    server->addRoute(path, 200, pngBytes(mt::kMaxOutsidePictureSide + 1, 1), "image/png");
                    break;
                case Serve::OtherFormat:
                    server->addRoute(path, 200, mt::test::gifHeader(), "image/gif");
                    break;
                case Serve::FileUrl:
                    // Names a path on the local disk. It needs no route, because a URL that is not
                    // http must be refused without any request.
                    return "file://" + mt::FileUtils::getInstance()->getWritablePath() + "settings.json";
                // Both give an empty URL, but the expectations differ. In the exit list an empty
                // URL still starts a download, which is refused; in the promotion list an empty
                // field starts none. That is why the exit column uses EmptyUrl and the others
                // None.
                case Serve::None:
                case Serve::EmptyUrl:
                    return "";
            }
            return server->url(path);
        };
        const std::string exitUrl = urlFor(c.exit, "exit.png");
        const std::string thumbUrl = urlFor(c.thumb, "thumb.png");
        const std::string adUrl = urlFor(c.ad, "ad.png");
        server->addRoute(kExitPath, 200, exitList(exitUrl));
        server->addRoute(kPromoPath, 200, promotionList(thumbUrl, adUrl));

        // The completion keys as written, in order.
        std::map<std::string, std::vector<bool>> completions;
        // Records each write to a completion key, not just its last value, so a flag that was
        // never reset before its download is noticed.
        mt::setTraceSink([&completions](const char* ev, json_t* fields) {
            const char* key = json_string_value(json_object_get(fields, "key"));
            // The event name is tested first: for other events key may be null, and a std::string
            // must not be built from null.
            if (std::string(ev) == "setting" && std::string(key).find("Complete") != std::string::npos)
                completions[key].push_back(json_is_true(json_object_get(fields, "value")));
        });
        std::vector<std::string> logLines;
        // Echo is off because most rows provoke log lines on purpose.
        mt::setLogEcho(false);
        mt::setLogSink([&logLines](const std::string& line) { logLines.push_back(line); });
        Promotion::instance()->callForLinks();
        ASSERT_TRUE(settle());  // TearDown drops the sinks if this fails
        // The sinks capture variables of this row, so they are removed before the row ends.
        mt::setTraceSink(nullptr);
        mt::setLogSink({});
        mt::setLogEcho(true);
        // Each failed picture logs one line: refused (not a picture, too large, no http URL) or
        // failed (the server's status, a cut transfer), with its URL.
        struct Served {
            // The URL is only referred to; the strings are declared above in the same row and
            // outlive this array.
            Serve serve;
            const std::string& url;
            const char* file;
        };
        const Served served[] = {{c.exit, exitUrl, "exitImage.png"},
                                 {c.thumb, thumbUrl, "newImage.png"},
                                 {c.ad, adUrl, "adImage.png"}};
        for (const Served& p : served) {
            SCOPED_TRACE(p.file);
            // The two groups exclude each other. NotFound expects no "refused" line and one
            // "failed" line; Picture and None expect neither.
            const bool refused = p.serve == Serve::ErrorPage || p.serve == Serve::Oversized ||
                                 p.serve == Serve::Wide || p.serve == Serve::OtherFormat ||
                                 p.serve == Serve::FileUrl || p.serve == Serve::EmptyUrl;
            const bool failed = p.serve == Serve::NotFound || p.serve == Serve::Cut;
            // Counts the lines that begin with this picture's URL and the given verb. The reason
            // after the colon is left open, so its wording can change without breaking the test.
            auto said = [&](const char* verb) {
                const std::string line = "promotion picture " + p.url + " " + verb + ": ";
                return std::count_if(logLines.begin(), logLines.end(),
                                     [&](const std::string& l) { return l.rfind(line, 0) == 0; });
            };
            EXPECT_EQ(said("refused"), refused ? 1 : 0);
            EXPECT_EQ(said("failed"), failed ? 1 : 0);
            // Nothing refused is left where the dialogs would look for it.
            if (refused) {
                EXPECT_FALSE(std::filesystem::exists(dir / p.file)) << p.file;
            }
        }
        // Set false when the download starts, true when the picture arrived; a failure clears the
        // exit and advertisement keys again and writes nothing for the thumbnail sheet.
        auto writes = [](Serve serve, bool clearedOnFailure) {
            if (serve == Serve::None) return std::vector<bool>{};
            if (serve == Serve::Picture) return std::vector<bool>{false, true};
            return clearedOnFailure ? std::vector<bool>{false, false} : std::vector<bool>{false};
        };
        // A key that was never written gets an empty vector from the map, which matches what None
        // expects.
        EXPECT_EQ(completions["downloadExitImageComplete"], writes(c.exit, true));
        EXPECT_EQ(completions["downloadAdImageComplete"], writes(c.ad, true));
        EXPECT_EQ(completions["downloadThumbImageComplete"], writes(c.thumb, false));

        Settings* s = store();
        EXPECT_EQ(s->getBoolForKey("downloadExitImageComplete"), c.exit == Serve::Picture);
        // A failed exit picture also takes its stored list back to "NULL", while the promotion
        // list is judged separately below.
        EXPECT_EQ(s->getStringForKey("rulesExitMetaResponce"),
                  c.exit == Serve::Picture ? exitList(exitUrl) : "NULL");
        EXPECT_EQ(s->getBoolForKey("downloadAdImageComplete"), c.ad == Serve::Picture);
        // Only the advertisement decides whether the promotion list is kept. With a thumbnail 404
        // and a good advertisement the list stays; with no advertisement named there was nothing
        // to fail, so it stays too.
        const bool adFailed = c.ad != Serve::Picture && c.ad != Serve::None;
        EXPECT_EQ(s->getStringForKey("rulesMetaResponce"),
                  adFailed ? "NULL" : promotionList(thumbUrl, adUrl));
        EXPECT_EQ(s->getBoolForKey("downloadThumbImageComplete"), c.thumb == Serve::Picture);
        // The exit list always starts its download, even with an empty URL; an empty field 7 or
        // 9 starts none and leaves the path unset.
        EXPECT_NE(s->getStringForKey("exitImagePath"), "NULL");
        // The path is written for failed downloads as well, so a path other than "NULL" does not
        // prove that the picture exists; the completion flag does.
        EXPECT_EQ(s->getStringForKey("adImagePath") == "NULL", c.ad == Serve::None);
        EXPECT_EQ(s->getStringForKey("newImagePath") == "NULL", c.thumb == Serve::None);
    }
}

// Neither list may leave a trace when its request fails: the stored texts, the pacing value and
// the picture flag must be as they were before the call.
TEST_F(PromotionTest, AFailedListRequestOnlyClearsTheLoadingFlag) {
    server->addRoute("/x", 200, "x");
    // The server stops when the lambda returns, which leaves a port that was just valid but has no
    // listener, so connecting to it is refused.
    const std::string refused = [] {
        HttpServer gone;
        return "http://127.0.0.1:" + std::to_string(gone.port());
    }();
    // Three kinds of failure: a running server without the lists, a closed port, and no address at
    // all.
    for (const std::string& address : {server->url(""), refused, std::string()}) {
        SCOPED_TRACE(address.empty() ? "no address" : address);
        Promotion::setServerAddress(address);
        // Set again for each address, because the previous round cleared the flag.
        store()->setBoolForKey("laodingImages", true);
        store()->setIntegerForKey("useCase", 2);
        Promotion::instance()->callForLinks();
        ASSERT_TRUE(settle());
        // The default of true makes a missing key fail the check: the flag has to be stored as
        // false.
        EXPECT_FALSE(store()->getBoolForKey("laodingImages", true));
        EXPECT_EQ(store()->getStringForKey("rulesExitMetaResponce"), "NULL");
        EXPECT_EQ(store()->getStringForKey("rulesMetaResponce"), "NULL");
        EXPECT_EQ(store()->getIntegerForKey("useCase"), 2);
        EXPECT_FALSE(store()->getBoolForKey("downloadExitImageComplete", true));
    }
}

// The same body is served for both lists, so each must be refused on its own and log exactly one
// line.
TEST_F(PromotionTest, AListThatIsAnHtmlPageOrTooLargeIsRefusedLikeAFailedRequestWithOneLine) {
    struct Case {
        const char* name;
        std::string body;
        // The expected log line, with "%s" where the URL of the refused request goes.
        std::string why;
    };
    // Nine fields and a tenth, ignored, that fills the list to one byte over the bound.
    std::string large = "a=on|b=on|useCase=3|load=7|show=4|ids=n.a|thumb=|adId=com.ad|ad=|pad=";
    // Filling up with 'x' lengthens only the tenth field, so the nine real fields stay valid and
    // the size alone is the reason for refusal.
    large.resize(Promotion::kMaxListBytes + 1, 'x');
    // The second row shows that leading blanks and mixed case do not hide an HTML page. The third
    // is stopped by the HTTP client, not by the list check, hence its different wording.
    const Case cases[] = {
        {"HTML", "<!doctype html><html><body>a=on|b=on|useCase=3</body></html>",
         "promotion list %s refused: an HTML page, not a list"},
        {"HTML after blanks", "\r\n <Html>a=on|useCase=3</Html>",
         "promotion list %s refused: an HTML page, not a list"},
        {"one byte over the bound", large, "http request %s refused: body larger than 65536 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        server->addRoute(kPromoPath, 200, c.body);
        server->addRoute(kExitPath, 200, c.body);
        // The first and third bodies have 3 in the useCase field, so a 2 that survives shows that
        // the refused text was not decoded.
        store()->setIntegerForKey("useCase", 2);
        std::vector<std::string> logLines;
        mt::setLogEcho(false);
        mt::setLogSink([&logLines](const std::string& line) { logLines.push_back(line); });
        Promotion::instance()->callForLinks();
        ASSERT_TRUE(settle());
        EXPECT_FALSE(store()->getBoolForKey("laodingImages", true));
        EXPECT_EQ(store()->getStringForKey("rulesExitMetaResponce"), "NULL");
        EXPECT_EQ(store()->getStringForKey("rulesMetaResponce"), "NULL");
        EXPECT_EQ(store()->getIntegerForKey("useCase"), 2);
        std::vector<std::string> expected;
        for (const std::string& path : {kExitPath, kPromoPath}) {
            const size_t at = c.why.find("%s");
            // Joins the text before "%s", the URL and the text after it; adding 2 skips the
            // placeholder itself.
            expected.push_back(c.why.substr(0, at) + server->url(path) + c.why.substr(at + 2));
        }
        // The two requests can finish in either order, so both sides are sorted. Comparing the
        // whole vectors also catches extra lines.
        std::sort(logLines.begin(), logLines.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(logLines, expected);
    }
    // Exactly at the bound, a list is a list.
    TearDown();
    SetUp();
    // Cuts off the one byte that was over the bound, leaving everything else the same as in the
    // refused case.
    large.resize(Promotion::kMaxListBytes);
    server->addRoute(kPromoPath, 200, large);
    // The exit list fails here, which must not keep the promotion list from being stored.
    server->addRoute(kExitPath, 404, "");
    Promotion::instance()->callForLinks();
    ASSERT_TRUE(settle());
    // The text is stored whole, including the padding field that decoding ignores.
    EXPECT_EQ(store()->getStringForKey("rulesMetaResponce"), large);
    EXPECT_EQ(store()->getIntegerForKey("useCase"), 3);
}

// Each pacing value is judged separately: "soon" and the empty show field keep the 2 and 1 set
// below, while "9 s" starts with a number and is read as 9.
TEST_F(PromotionTest, PacingValuesThatAreNoNumbersKeepTheirSettings) {
    server->addRoute(kPromoPath, 200, "a=on|b=on|useCase=soon|load=9 s|show=|f=|g=|h=|i=");
    server->addRoute(kExitPath, 404, "");
    store()->setIntegerForKey("useCase", 2);
    store()->setIntegerForKey("show", 1);
    Promotion::instance()->callForLinks();
    ASSERT_TRUE(settle());
    EXPECT_EQ(store()->getIntegerForKey("useCase"), 2);
    EXPECT_EQ(store()->getIntegerForKey("load"), 9);
    EXPECT_EQ(store()->getIntegerForKey("show"), 1);
}

// The client reads its connect timeout when a request is sent: a list request made after another
// requester changed it still gets the service's own 4 s.
TEST_F(PromotionTest, AListRequestCarriesItsConnectTimeout) {
    // Stands in for the network so that the test can look at the request before it is answered.
    mt::test::FakeNetwork network;
    // A value other than 4, so the check below can pass only if requestList sets its own timeout.
    mt::HttpClient::getInstance()->setTimeoutForConnect(30);
    // The callback does nothing, since only the outgoing request matters here.
    Promotion::requestList(Promotion::instance(), Promotion::kExitListPath,
                           [](mt::HttpClient*, mt::HttpResponse*) {});
    // Stops the test if nothing was sent, as the next line reads the pending request.
    ASSERT_EQ(network.pendingCount(), 1u);
    EXPECT_EQ(network.pending().connectTimeoutSeconds, 4);
    // Unanswered, the request would stay pending and settle could not succeed.
    network.answer(404, "");
    ASSERT_TRUE(settle());
}

}  // namespace
