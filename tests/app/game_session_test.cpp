// The game session: what one run leaves does not reach the next (the harness's tests deliver
// the Java side's messages through it).
#include "app/game_session.h"

#include <gtest/gtest.h>

#include "bridge/ndk_helper.h"
#include "engine/scene/node.h"
#include "promo/promotion.h"
#include "support/game_harness.h"

namespace {

TEST(GameSession, StartsWithoutTheLastSessionsCallbacksAndWithItsOwnServer) {
    GameHarness game;
    mt::Node* target = mt::Node::create();
    target->retain();
    NDKHelper::AddSelector(
        "g", "ping", [](mt::Node*, const BridgeValue&) {}, target);
    {
        GameSession next(GameSession::Config{"http://127.0.0.1:1"});
        EXPECT_TRUE(NDKHelper::selectors().empty());
        EXPECT_EQ(Promotion::serverAddress(), "http://127.0.0.1:1");
        NDKHelper::AddSelector(
            "g", "ping", [](mt::Node*, const BridgeValue&) {}, target);
        next.shutDown();
        EXPECT_TRUE(NDKHelper::selectors().empty());
        next.shutDown();  // once only: a second call does nothing
    }
    target->release();
}

}  // namespace
