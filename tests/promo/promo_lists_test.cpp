#include "promo/promo_lists.h"

#include <gtest/gtest.h>

namespace {

using Ids = std::array<std::string, 4>;

struct ExitCase {
    const char* text;
    Ids ids;
    const char* url;
};

TEST(ExitListDecoding, Table) {
    const ExitCase cases[] = {
        {"<ids>a.one,b.two,c.three,d.four</ids><img>http://h/x.png</img>",
         {"a.one", "b.two", "c.three", "d.four"},
         "http://h/x.png"},
        // A trailing newline after the closing tag is not part of the URL.
        {"<ids>a,b,c,d</ids>\n<img>http://h/x.png</img>\n", {"a", "b", "c", "d"}, "http://h/x.png"},
        // Everything up to the last "<ids>" goes; the whole piece when it holds none.
        {"junk<ids>x<ids>a,b,c,d</ids><img>u</img>", {"a", "b", "c", "d"}, "u"},
        {"a,b,c,d</ids><img>u</img>", {"a", "b", "c", "d"}, "u"},
        // No "</ids>": empty fourth id; the URL is still found.
        {"<ids>a,b,c,d<img>u</img>", {"a", "b", "c", ""}, "u"},
        // No "</img>": no URL.
        {"<ids>a,b,c,d</ids><img>u", {"a", "b", "c", "d"}, ""},
        // The text before the last "</img>" after the last "<img>".
        {"<ids>a,b,c,d</ids><img>u</img>v</img>", {"a", "b", "c", "d"}, "u</img>v"},
        // Shorter than the format: missing pieces read as empty.
        {"<ids>a,b", {"a", "b", "", ""}, ""},
        {"", {"", "", "", ""}, ""},
        // Extra pieces: only the fourth carries the end of the ids and the URL.
        {"<ids>a,b,c,d</ids><img>u</img>,e,f,g,h,i,j,k", {"a", "b", "c", "d"}, "u"},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.text);
        const promo::ExitList list = promo::decodeExitList(c.text);
        EXPECT_EQ(list.appIds, c.ids);
        EXPECT_EQ(list.imageUrl, c.url);
    }
}

struct PromoCase {
    const char* text;
    bool first, second;
    std::optional<int> useCase, load, show;
    Ids ids;
    const char* thumb;
    const char* adId;
    const char* ad;
};

TEST(PromotionListDecoding, Table) {
    const std::nullopt_t none = std::nullopt;
    const PromoCase cases[] = {
        {"a=on|b=on|c=3|d=7|e=2|f=p.a,p.b,p.c,p.d|g=http://h/t.png|h=com.ad|i=http://h/a.png",
         true,
         true,
         3,
         7,
         2,
         {"p.a", "p.b", "p.c", "p.d"},
         "http://h/t.png",
         "com.ad",
         "http://h/a.png"},
        // Only exactly "on" switches on; a value holds the text after the last "=".
        {"a=On|b=on |c=x=4|d= -5|e=+6|f=|g=|h=|i=", false, false, 4, -5, 6, {"", "", "", ""}, "", "", ""},
        // A number followed by letters reads the number; no leading number leaves the value unset.
        {"a=off|b=on|c=12ab|d=abc|e=|f=|g=|h=|i=", false, true, 12, none, none, {}, "", "", ""},
        // A field without "=" is read whole.
        {"on|on|1|2|3|x,y,z,w|t|ad|u", true, true, 1, 2, 3, {"x", "y", "z", "w"}, "t", "ad", "u"},
        // Fewer than four ids: the text after the last "," is the fourth.
        {"|||||f=a,b|||", false, false, none, none, none, {"a", "", "", "b"}, "", "", ""},
        {"|||||f=a|||", false, false, none, none, none, {"", "", "", "a"}, "", "", ""},
        // More than four ids or nine fields: the extra ones are ignored.
        {"|||||f=a,b,c,d,e,f|||i=u|j=extra|k=more",
         false,
         false,
         none,
         none,
         none,
         {"a", "b", "c", "d"},
         "",
         "",
         "u"},
        // Shorter than the format: missing fields are empty.
        {"a=on|b=on|c=1", true, true, 1, none, none, {}, "", "", ""},
        {"", false, false, none, none, none, {}, "", "", ""},
        // Out of the int range is no number.
        {"||99999999999|-2147483648|2147483648||||", false, false, none, INT32_MIN, none, {}, "", "", ""},
    };
    for (const PromoCase& c : cases) {
        SCOPED_TRACE(c.text);
        const promo::PromotionList list = promo::decodePromotionList(c.text);
        EXPECT_EQ(list.firstSwitchOn, c.first);
        EXPECT_EQ(list.secondSwitchOn, c.second);
        EXPECT_EQ(list.useCase, c.useCase);
        EXPECT_EQ(list.load, c.load);
        EXPECT_EQ(list.show, c.show);
        EXPECT_EQ(list.newAppIds, c.ids);
        EXPECT_EQ(list.thumbImageUrl, c.thumb);
        EXPECT_EQ(list.adAppId, c.adId);
        EXPECT_EQ(list.adImageUrl, c.ad);
    }
}

TEST(PromotionLinks, OnlyPackageIdsMakeStoreLinks) {
    const std::pair<const char*, bool> ids[] = {
        {"com.orchardwix.Meadowtale", true},
        {"a_b.C9", true},
        {"", false},
        {"com.x&referrer=y", false},
        {"com x", false},
        {"../x", false},
        {"com.x/y", false},
        {"caf\xc3\xa9", false},
    };
    for (const auto& [id, ok] : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(promo::isPackageId(id), ok);
        EXPECT_EQ(promo::storeLinkFor(id), ok ? std::string("market://details?id=") + id : "");
    }
}

}  // namespace
