/*
 * Checks how PromotionState::read turns the stored settings into one value. Each test starts with
 * an empty store in a temporary folder, writes the keys it needs through Settings, then reads the
 * state and compares it. A state is read again after each change.
 */
#include "promo/promotion_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/storage/file_utils.h"
#include "engine/storage/settings.h"

namespace {

using mt::Settings;

class PromotionStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mt::FileUtils::getInstance()->setWritablePath(dir.string());
        // Dropping the instance after the folder is set makes the next getInstance start over
        // there, without values from an earlier test.
        Settings::destroyInstance();
    }
    void TearDown() override {
        // The store goes before its folder is removed.
        Settings::destroyInstance();
        std::filesystem::remove_all(dir);
    }

    // The process id keeps test processes running side by side apart. Tests within one process
    // share the name, which is why TearDown removes the folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("promotion-state-" + std::to_string(::getpid()));
};

TEST_F(PromotionStateTest, AnEmptyStoreReadsAsNothingArrived) {
    const PromotionState state = PromotionState::read();
    EXPECT_FALSE(state.exitImageReady || state.adImageReady || state.thumbImageReady || state.loadingImages);
    EXPECT_FALSE(state.promotionListStored);
    EXPECT_FALSE(state.promotionList);
    EXPECT_EQ(state.exitList.appIds[0], "");
    // A path that was never stored reads as the text "NULL", not as an empty string.
    EXPECT_EQ(state.exitImagePath, "NULL");
    EXPECT_EQ(state.adImagePath, "NULL");
    EXPECT_EQ(state.thumbImagePath, "NULL");
}

// An empty promotion list counts as stored (the panel asks the server again) but has nothing to
// decode (the panel then falls back to its default).
TEST_F(PromotionStateTest, ThePromotionListIsStoredUnlessNullAndDecodedUnlessEmpty) {
    // The third row is decoded by position: "on" is the first switch and the third field gives 3,
    // whatever stands before each "=".
    const struct {
        const char* text;
        bool stored, decoded;
    } cases[] = {{"NULL", false, false}, {"", true, false}, {"a=on|b=off|useCase=3", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Settings::getInstance()->setStringForKey("rulesMetaResponce", c.text);
        const PromotionState state = PromotionState::read();
        EXPECT_EQ(state.promotionListStored, c.stored);
        // This one must stop the test, because the lines below dereference the optional.
        ASSERT_EQ(state.promotionList.has_value(), c.decoded);
        if (c.decoded) {
            EXPECT_TRUE(state.promotionList->firstSwitchOn);
            EXPECT_EQ(state.promotionList->useCase, 3);
        }
    }
}

TEST_F(PromotionStateTest, ReadsTheStoredExitListAndPictures) {
    Settings* s = Settings::getInstance();
    s->setStringForKey("rulesExitMetaResponce",
                       "<ids>com.a,com.b,com.c,com.d</ids><img>http://x/e.png</img>");
    s->setStringForKey("exitImagePath", "/w/exitImage.png");
    s->setBoolForKey("downloadExitImageComplete", true);
    s->setBoolForKey("laodingImages", true);
    const PromotionState state = PromotionState::read();
    EXPECT_TRUE(state.exitImageReady);
    EXPECT_TRUE(state.loadingImages);
    // The fourth id is the one that ends at "</ids>", so it shows that the closing tag was cut
    // off.
    EXPECT_EQ(state.exitList.appIds[3], "com.d");
    EXPECT_EQ(state.exitImagePath, "/w/exitImage.png");
}

}  // namespace
