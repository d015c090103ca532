/*
 * Drives one screen for a dialog or panel under test. The constructor installs the recording
 * platform, points promotion requests at the loopback server and resets the stored settings. A
 * test can then store an arrived exit picture, put its node on screen with runScreen, and send
 * taps or let outstanding requests finish. The destructor detaches what the constructor installed.
 */
#include "panel_fixture.h"

#include <cairo.h>

#include "engine/core/ref.h"
#include "engine/director/director.h"
#include "engine/input/event_dispatcher.h"
#include "engine/net/downloader.h"
#include "engine/net/http_client.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/scene.h"
#include "engine/storage/settings.h"
#include "promo/promotion.h"

// The members are built before this body runs, so the harness is up when settings are written and
// the server already has its port.
PanelTest::PanelTest() {
    mt::Platform::setHost(&platform);
    Promotion::setServerAddress("http://127.0.0.1:" + std::to_string(server.port()));
    mt::Settings* s = mt::Settings::getInstance();
    for (const char* key :
         {"rulesExitMetaResponce", "rulesMetaResponce", "exitImagePath", "adImagePath", "newImagePath"})
        s->setStringForKey(key, "NULL");
    // The exit list is not asked for again while these tests run: its picture counts as there
    // or its request is never answered.
    s->setBoolForKey("laodingImages", true);
}

PanelTest::~PanelTest() {
    // Closes the client's kept-alive connections before the server stops.
    Promotion::destroyInstance();
    mt::HttpClient::destroyInstance();
    // The platform member is destroyed after this body, so the pointer to it must be dropped here.
    mt::Platform::setHost(nullptr);
}

// A new cairo surface starts fully transparent, so only the picture's size matters to a test. An
// earlier picture of the same name is overwritten.
std::string PanelTest::writePicture(const std::string& name, int w, int h) {
    const std::string path = game.writablePath() + name;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    return path;
}

void PanelTest::exitPictureArrived(const std::string& list) {
    mt::Settings* s = mt::Settings::getInstance();
    s->setBoolForKey("downloadExitImageComplete", true);
    s->setStringForKey("rulesExitMetaResponce", list);
    s->setStringForKey("exitImagePath", writePicture("exitImage.png", 400, 400));
    server.addRoute(Promotion::kExitListPath, 200, list);
}

// The node that attach returns is given its parent here, so attach must not add it itself. Its z
// competes with the menu's 5: 6 draws above the buttons, 4 below.
void PanelTest::runScreen(const std::function<mt::Node*(mt::Menu*, mt::Layer*)>& attach, int z) {
    mt::Director* director = mt::Director::getInstance();
    // A change of screen, as the scenes make it: every listener goes first.
    if (director->getRunningScene()) director->getEventDispatcher()->removeAllEventListeners();
    mt::Scene* scene = mt::Scene::create();
    sceneLayer = mt::Layer::create();
    scene->addChild(sceneLayer);
    sceneMenu = mt::Menu::createWithItems(
        {mt::MenuItemImage::create("back_btn.png", "back_btn.png", [](mt::Ref*) {})});
    sceneLayer->addChild(sceneMenu, 5);
    sceneLayer->addChild(attach(sceneMenu, sceneLayer), z);
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        game.runScene(scene);
    game.advance(1.0 / 30);
}

void PanelTest::settleHttp() {
    // A failed ASSERT leaves only this method; the calling test goes on.
    ASSERT_TRUE(mt::test::pumpMainThreadUntil([] {
        return mt::HttpClient::pendingCountOfInstance() == 0 && mt::Downloader::getTotalPendingCount() == 0;
    }));
}

mt::Vec2 PanelTest::centreOf(const mt::Node* node) {
    const mt::Size size = node->getContentSize();
    // The point is in the node's own space: a 200 x 100 node passes (100, 50), and the conversion
    // applies its position, scale and parents.
    return node->convertToWorldSpace(mt::Vec2(size.width / 2, size.height / 2));
}

void PanelTest::tapOn(const mt::Node* node) {
    const mt::Vec2 p = centreOf(node);
    game.tap(p.x, p.y);
}
