// The bundled sample promotion server over real HTTP: the two lists in their formats, naming
// pictures on the same server, and the three generated pictures at their sizes.
#include "host/promo_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

// Starts the server, asks it for its port, and fetches over a real local connection. Picture
// addresses are taken from the two fetched lists and then requested in turn, so lists and pictures
// are checked against each other. Picture sizes come from the PNG header, width at byte 16 and
// height at byte 20, high byte first; a body under 24 bytes or without the PNG mark gives {0, 0}.
std::pair<int, int> pngSize(const std::string& png) {
    auto be = [&](size_t at) {
        const auto* h = reinterpret_cast<const unsigned char*>(png.data());
        return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3];
    };
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {0, 0};
    return {be(16), be(20)};
}

// With the text [1,2] and the marks [ and ], b is 0 and e is 4, so substr(1, 3) gives 1,2. If
// either mark is missing the result is empty.
std::string between(const std::string& s, const std::string& open, const std::string& close) {
    size_t b = s.find(open);
    size_t e = s.find(close, b);
    return b == std::string::npos || e == std::string::npos ? ""
                                                            : s.substr(b + open.size(), e - b - open.size());
}

TEST(PromoServer, ServesBothListsAndTheirPicturesOverHttp) {
    host::PromoServer server;
    ASSERT_TRUE(server.start());
    ASSERT_GT(server.port(), 0);
    EXPECT_EQ(server.address(), "http://127.0.0.1:" + std::to_string(server.port()));
    httplib::Client client("127.0.0.1", server.port());

    auto exitList = client.Get(host::PromoServer::kExitListPath);
    // A failed request holds no response to read, so each result is asserted before its status is
    // used.
    ASSERT_TRUE(exitList);
    EXPECT_EQ(exitList->status, 200);
    EXPECT_EQ(exitList->body, server.exitListText());
    const std::string ids = between(exitList->body, "<ids>", "</ids>");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ','), 3) << "four store ids";
    const std::string exitPicture = between(exitList->body, "<img>", "</img>");

    auto promoList = client.Get(host::PromoServer::kPromotionListPath);
    ASSERT_TRUE(promoList);
    EXPECT_EQ(promoList->status, 200);
    const std::string& list = promoList->body;
    EXPECT_EQ(std::count(list.begin(), list.end(), '|'), 8) << "nine fields";
    std::vector<std::string> values;
    for (size_t start = 0;;) {
        size_t bar = list.find('|', start);
        std::string field = list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        // Keeps what follows the last '='. Without one, npos + 1 wraps to 0 and the whole field is
        // kept.
        values.push_back(field.substr(field.rfind('=') + 1));
        // Tested after the push, so the last field, which has no bar behind it, is kept too.
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    ASSERT_EQ(values.size(), 9u);
    EXPECT_EQ(values[0], "on");
    for (int i : {2, 3, 4}) EXPECT_GE(std::atoi(values[i].c_str()), 0) << values[i];
    EXPECT_EQ(std::count(values[5].begin(), values[5].end(), ','), 3);

    const struct {
        std::string url;
        int width, height;
    } pictures[] = {{exitPicture, 400, 400}, {values[6], 300, 300}, {values[8], 560, 360}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.url);
        // rfind at position 0 tests only the start of the text. The slash closes the port number,
        // so a longer port cannot match.
        ASSERT_EQ(p.url.rfind(server.address() + "/", 0), 0u) << "served here";
        auto got = client.Get(p.url.substr(server.address().size()));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->status, 200);
        EXPECT_EQ(got->get_header_value("Content-Type"), "image/png");
        EXPECT_EQ(pngSize(got->body), std::make_pair(p.width, p.height));
    }

    // A 404 is still an answer, whereas after stop there is none at all.
    auto missing = client.Get("/orchardwix_extra/universal/other.txt");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);

    server.stop();
    EXPECT_FALSE(client.Get(host::PromoServer::kExitListPath)) << "nothing answers once stopped";
}

TEST(PromoServer, StopsAlsoRightAfterItStarted) {
    // No request comes between start and stop, so the server may not be listening yet when it is
    // told to end. Repeated because such timing shows only now and then.
    for (int i = 0; i < 20; ++i) {
        host::PromoServer server;
        ASSERT_TRUE(server.start());
        server.stop();
    }
}

}  // namespace
