// The node dump of a small scene: every node below the scene, parents before children, paths
// by drawing order, and each field the dump promises, with the extra fields of menus, menu items,
// progress displays and particle systems.
#include "host/node_dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/action/action_interval.h"
#include "engine/director/director.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "host_fixture.h"

namespace {

// Builds one known scene, has a played script dump it to tiny.json, and compares the file with
// values worked out by hand; a second test dumps an empty director directly. Whole objects are
// compared as compact text that keeps keys in the order they were written, so that order is
// checked too. json_dumps allocates its result, which is copied and then freed. Pointers taken out
// of a parsed dump are borrowed; only the root is released.
std::string compact(json_t* j) {
    char* text = json_dumps(j, JSON_COMPACT | JSON_PRESERVE_ORDER | JSON_REAL_PRECISION(10));
    std::string out = text;
    free(text);
    return out;
}

// A layer shifted and scaled, with children added out of z order.
mt::Scene* smallScene() {
    mt::Layer* layer = nullptr;
    mt::Scene* scene = sceneWithLayer("TinyScreen", &layer);
    layer->setPosition(100, 50);
    // The layer scales about its own corner, so a child point (x, y) lands at (100 + x/2, 50 +
    // y/2) in the world. Both world boxes checked below rest on this.
    layer->setScale(0.5f);

    mt::Sprite* front = mt::Sprite::create("Main/play-btn.png");
    front->setName("front");
    front->setPosition(200, 100);
    front->setOpacity(128);
    // Ten seconds outlast the 0.1 played, so this action is still running when the dump is taken.
    front->runAction(mt::DelayTime::create(10));
    layer->addChild(front, 2);

    mt::Sprite* back = mt::Sprite::create("Main/sky.png");
    back->setName("back");
    // With the corner as anchor and the position left at zero, the box starts at the layer's
    // origin.
    back->setAnchorPoint({0, 0});
    back->setVisible(false);
    layer->addChild(back, -1);

    mt::MenuItemImage* item = mt::MenuItemImage::create("Main/more-fun.png", "Main/play-btn.png", nullptr);
    item->setPosition(480, 40);
    // Only the item is disabled; the menu around it must still report enabled.
    item->setEnabled(false);
    mt::Menu* menu = mt::Menu::createWithItems({item});
    layer->addChild(menu, 2);

    mt::ProgressTimer* bar = mt::ProgressTimer::create(mt::Sprite::create("Main/eye.png"));
    bar->setPercentage(40);
    bar->setRotation(90);
    // Goes below front, not below the layer, hence the path 0/2/0.
    front->addChild(bar);

    mt::ParticleSystemQuad* sparks = mt::ParticleSystemQuad::createWithTotalParticles(10);
    sparks->stopSystem();
    layer->addChild(sparks);
    return scene;
}

TEST_F(HostTest, DumpsASmallSceneNodeByNode) {
    start(smallScene);
    // 0.1 is three frames of 1/30 and the dump adds none, so t in the file is 0.1.
    play("wait 0.1\ndump tiny\n");
    std::ifstream in(options.outDir + "/tiny.json");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    json_t* dump = json_loads(text.c_str(), 0, nullptr);
    ASSERT_TRUE(dump) << text;
    EXPECT_NEAR(json_number_value(json_object_get(dump, "t")), 0.1, 1e-9);
    EXPECT_EQ(json_string_value(json_object_get(dump, "class")), std::string("TinyScreen"));
    json_t* nodes = json_object_get(dump, "nodes");
    // The scene itself is not counted: one layer, its four children, and one child each under
    // front and the menu.
    ASSERT_EQ(json_array_size(nodes), 7u);

    // Drawing order: z -1 first, then z 0 (the particles), then the two at z 2 in addition order.
    const struct {
        const char* path;
        const char* type;
        const char* name;
        const char* picture;
    } order[] = {
        {"0", "layer", "TinyScreen", ""},
        {"0/0", "sprite", "back", "Main/sky.png"},
        {"0/1", "particles", "", ""},
        {"0/2", "sprite", "front", "Main/play-btn.png"},
        {"0/2/0", "progress", "", "Main/eye.png"},
        {"0/3", "menu", "", ""},
        {"0/3/0", "menu_item", "", "Main/more-fun.png"},
    };
    for (size_t i = 0; i < std::size(order); ++i) {
        json_t* n = json_array_get(nodes, i);
        SCOPED_TRACE(compact(n));
        EXPECT_EQ(json_string_value(json_object_get(n, "path")), std::string(order[i].path));
        EXPECT_EQ(json_string_value(json_object_get(n, "type")), std::string(order[i].type));
        EXPECT_EQ(json_string_value(json_object_get(n, "name")), std::string(order[i].name));
        EXPECT_EQ(json_string_value(json_object_get(n, "picture")), std::string(order[i].picture));
    }

    // Every field of one sprite, in the order the dump writes them.
    EXPECT_EQ(
        compact(json_array_get(nodes, 3)),
        R"({"path":"0/2","type":"sprite","name":"front","picture":"Main/play-btn.png",)"
        R"("pos":[200.0,100.0],"anchor":[0.5,0.5],"size":[200.0,200.0],"scale":[1.0,1.0],"rotation":0.0,)"
        R"("visible":true,"opacity":128,"z":2,"box":[100.0,0.0,200.0,200.0],)"
        R"("world_box":[150.0,50.0,100.0,100.0],"running_actions":1})");
    json_t* hidden = json_array_get(nodes, 1);
    EXPECT_TRUE(json_is_false(json_object_get(hidden, "visible")));
    EXPECT_EQ(json_integer_value(json_object_get(hidden, "z")), -1);
    // A hidden node still gets its box: 960 by 640 halved, starting at the layer's corner (100,
    // 50).
    EXPECT_EQ(compact(json_object_get(hidden, "world_box")), "[100.0,50.0,480.0,320.0]");

    // The extra fields, only where they belong.
    json_t* bar = json_array_get(nodes, 4);
    EXPECT_DOUBLE_EQ(json_number_value(json_object_get(bar, "percentage")), 40.0);
    EXPECT_DOUBLE_EQ(json_number_value(json_object_get(bar, "rotation")), 90.0);
    EXPECT_TRUE(json_is_true(json_object_get(json_array_get(nodes, 5), "enabled")));
    EXPECT_TRUE(json_is_false(json_object_get(json_array_get(nodes, 6), "enabled")));
    EXPECT_TRUE(json_is_false(json_object_get(json_array_get(nodes, 2), "active")));
    for (size_t i : {0u, 1u, 3u}) {
        json_t* n = json_array_get(nodes, i);
        // A field that does not apply is left out, not written as false or zero, so the lookup
        // gives null.
        EXPECT_EQ(json_object_get(n, "enabled"), nullptr);
        EXPECT_EQ(json_object_get(n, "percentage"), nullptr);
        EXPECT_EQ(json_object_get(n, "active"), nullptr);
    }
    json_decref(dump);
}

TEST(NodeDump, AnEmptyDirectorDumpsNoNodes) {
    // The director is shared by the whole process, so a scene left by an earlier test has to go
    // first.
    mt::Director::getInstance()->reset();
    json_t* dump = host::dumpScene(host::shownScene(), 0);
    // t is the 0 passed in; without a scene the class is an empty string and the nodes an empty
    // array, not null.
    EXPECT_EQ(compact(dump), R"({"t":0.0,"class":"","nodes":[]})");
    json_decref(dump);
}

}  // namespace
