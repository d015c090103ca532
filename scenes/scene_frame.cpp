#include "scenes/scene_frame.h"

#include <map>
#include <memory>

#include "base/load_ad.h"
#include "base/shared_particles.h"
#include "engine/director/director.h"
#include "engine/director/transition_fade.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "promo/exit_menu.h"

namespace {

// The scene's hooks see each finger in the layer's own space, where its nodes are laid out: a
// layer squeezed below the banner is drawn lower than the design points the dispatcher reports.
// One stand-in touch per finger, moved with it, so that the previous and start locations are in
// the layer's space too; each location is converted when it arrives, with the squeeze of that
// moment.
class LayerTouches {
  public:
    explicit LayerTouches(mt::Node* layer) : layer_(layer) {}

    mt::Touch* began(mt::Touch* t) {
        mt::Touch* mine = mt::Touch::create(t->getID(), t->getLocationInView(), toLayer(t));
        fingers_[t->getID()] = mine;
        return mine;
    }
    mt::Touch* moved(mt::Touch* t) {
        auto it = fingers_.find(t->getID());
        if (it == fingers_.end()) return began(t);
        it->second->moveTo(t->getLocationInView(), toLayer(t));
        return it->second.get();
    }
    // The stand-in stays alive until the frame ends, for the hook that gets it.
    mt::Touch* ended(mt::Touch* t) {
        mt::Touch* mine = moved(t);
        mine->retain();
        mine->autorelease();
        fingers_.erase(t->getID());
        return mine;
    }
    void forget(mt::Touch* t) { fingers_.erase(t->getID()); }

  private:
    mt::Vec2 toLayer(const mt::Touch* t) const { return layer_->convertToNodeSpace(t->getLocation()); }

    mt::Node* layer_;
    std::map<int, mt::RefPtr<mt::Touch>> fingers_;
};

}  // namespace

void SceneFrame::buildFrame(loadAd* layer, const mt::MenuItemImage::Callback& handler,
                            const Options& options) {
    mt::TextureCache::instance().removeAllTextures();
    layer->setSceneScale(layer);

    auto* listener = mt::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    auto touches = std::make_shared<LayerTouches>(layer);
    listener->onTouchBegan = [layer, touches](mt::Touch* t, mt::Event* e) {
        // Under the loading panel the child sees only the panel, and the exit dialog is modal:
        // nothing of the scene answers meanwhile.
        if (layer->panelCoversScene() || layer->exitDialogOpen()) return false;
        const bool claimed = layer->onTouchBegan(touches->began(t), e);
        if (!claimed) touches->forget(t);
        return claimed;
    };
    // A finger that took something before the dialog opened moves nothing under it; its release
    // still reaches the scene, which puts back what was not delivered.
    listener->onTouchMoved = [layer, touches](mt::Touch* t, mt::Event* e) {
        if (layer->exitDialogOpen()) return;
        layer->onTouchMoved(touches->moved(t), e);
    };
    listener->onTouchEnded = [layer, touches](mt::Touch* t, mt::Event* e) {
        layer->onTouchEnded(touches->ended(t), e);
    };
    listener->onTouchCancelled = [layer, touches](mt::Touch* t, mt::Event* e) {
        layer->onTouchCancelled(touches->ended(t), e);
    };
    mt::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                              layer);

    buttonMenu = mt::Menu::create();
    backItem = mt::MenuItemImage::create("back_btn.png", "back_btn.png", handler);
    backItem->setPosition(80.f, 490.f);
    buttonMenu->addChild(backItem);
    if (options.nextButton) {
        nextItem = mt::MenuItemImage::create("next_btn.png", "next_btn.png", handler);
        nextItem->setPosition(870.f, 490.f);
        buttonMenu->addChild(nextItem);
    }
    buttonMenu->setPosition(0.f, 0.f);
    layer->addChild(buttonMenu, 5);

    layer->loadInterAd(layer, buttonMenu);

    bannerCover = mt::Sprite::create("black.png");
    bannerCover->setPosition(0.f, 960.f);
    bannerCover->setAnchorPoint(mt::Vec2(0.f, 0.f));
    bannerCover->setScale(9.8f, 10.f);
    layer->addChild(bannerCover, 20);

    layer->addChild(exitMenu::createExitMenu(buttonMenu, layer), 100);

    celebrationBurst = SharedParticles::createCelebrationBurst();
    layer->addChild(celebrationBurst, 10);
    if (options.touchSparkle) {
        touchSparkle = SharedParticles::createTouchSparkle();
        layer->addChild(touchSparkle, 10);
    }
}

mt::Vec2 SceneFrame::sparkleAt(const mt::Touch* touch) {
    const mt::Vec2 point = touch->getLocation();
    if (touchSparkle) {
        touchSparkle->setPosition(point);
        touchSparkle->resetSystem();
    }
    return point;
}

void SceneFrame::keepInScene(const mt::Node* layer, mt::Node* thing) {
    const mt::Node* parent = thing->getParent();
    if (!parent) return;
    // The layer's top edge in the space the thing's box is in.
    const float top = layer->getContentSize().height;
    const float limit =
        parent == layer ? top : parent->convertToNodeSpace(layer->convertToWorldSpace(mt::Vec2(0.f, top))).y;
    const float over = thing->getBoundingBox().getMaxY() - limit;
    if (over > 0.f) thing->setPositionY(thing->getPositionY() - over);
}

void SceneFrame::celebrate(loadAd* layer, bool sound) {
    celebrationBurst->resetSystem();
    layer->horiZontalExponentialMovement(nextItem);
    if (sound) layer->playEffect("sounds/completion.mp3", false);
}

void SceneFrame::answerButton(loadAd* layer) {
    layer->stopAllActions();
    layer->stopAllEffect();
    layer->playEffect("sounds/selection.mp3", false);
}

void SceneFrame::leaveThrough(mt::MenuItemImage* pressed, SceneMaker makeTarget, float fade) {
    pressed->setEnabled(false);
    mt::Director* director = mt::Director::getInstance();
    director->getEventDispatcher()->removeAllEventListeners();
    // Built only now: its build step registers the new scene's own listeners.
    director->replaceScene(mt::TransitionFade::create(fade, makeTarget()));
}
