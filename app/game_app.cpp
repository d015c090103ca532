/*
 * Turns the engine's lifecycle callbacks into calls on the shared director, with launch going in a
 * fixed order: a view first, then its scaling, then the asset folders, and the first scene last.
 */
#include "app/game_app.h"

#include "engine/core/math.h"
#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/storage/file_utils.h"
#include "scenes/policy.h"

GameApp::~GameApp() = default;

void GameApp::initGLContextAttrs() {
    mt::GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    mt::GLView::setGLContextAttrs(attrs);
}

bool GameApp::applicationDidFinishLaunching() {
    mt::Director* director = mt::Director::getInstance();
    // A view that is already set is kept; one is created only when there is none.
    if (!director->getOpenGLView()) director->setOpenGLView(mt::GLView::create("thisGame"));
    director->setAnimationInterval(1.0 / 30);
    director->getOpenGLView()->setDesignResolutionSize(mt::kDesignSize.width, mt::kDesignSize.height,
                                                       mt::ResolutionPolicy::EXACT_FIT);
    mt::FileUtils* files = mt::FileUtils::getInstance();
    // Must come before createScene, so the scene can find assets by short name while it is being
    // built.
    for (const char* path : kAssetSearchPaths) files->addSearchPath(path);
    director->runWithScene(Policy::createScene());
    return true;
}

void GameApp::applicationDidEnterBackground() {
    mt::Director::getInstance()->stopAnimation();
}

void GameApp::applicationWillEnterForeground() {
    mt::Director::getInstance()->startAnimation();
}
