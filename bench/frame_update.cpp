// One frame's update of a heavy scene: 200 sprites each running an eased forever-action (a
// bobbing move under an exponential in-out ease) and, in the second case, a particle system with
// 1500 live particles. Measures what the director does between input and drawing: the action
// manager's step and the scheduler's (particles simulate there). Target: median under 0.5 ms.
#include <benchmark/benchmark.h>

#include "engine/action/action_manager.h"
#include "engine/action/actions.h"
#include "engine/core/ref.h"
#include "engine/director/director.h"
#include "engine/director/scheduler.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/storage/file_utils.h"

namespace {

constexpr float kFrame = 1.f / 30.f;
constexpr int kSprites = 200;
constexpr int kParticles = 1500;

void frame() {
    mt::ActionManager::instance().update(kFrame);
    mt::Director::getInstance()->getScheduler()->update(kFrame);
}

mt::Scene* buildScene(bool withParticles) {
    using namespace mt;
    Scene* scene = Scene::create();
    for (int i = 0; i < kSprites; ++i) {
        Sprite* sprite = Sprite::create("star.png");
        sprite->setPosition(float(40 + (i % 20) * 45), float(40 + (i / 20) * 55));
        scene->addChild(sprite);
        // Different lengths so that the rounds' boundaries fall on different frames.
        float half = 0.5f + 0.05f * float(i % 11);
        sprite->runAction(RepeatForever::create(EaseExponentialInOut::create(Sequence::create(
            {MoveBy::create(half, {0, 20}), CallFunc::create([] {}), MoveBy::create(half, {0, -20})}))));
    }
    if (withParticles) {
        auto* particles = ParticleSystemQuad::createWithTotalParticles(kParticles);
        particles->setDuration(ParticleSystemQuad::kDurationInfinity);
        particles->setLife(2.f);
        particles->setLifeVar(0.5f);
        particles->setEmissionRate(2.f * kParticles);  // refills each frame what the last one lost
        particles->setPosition(480, 320);
        particles->setPosVar({200, 50});
        particles->setAngleVar(180.f);
        particles->setSpeed(80.f);
        particles->setSpeedVar(20.f);
        particles->setGravity({0, -30});
        particles->setRadialAccel(5.f);
        particles->setTangentialAccel(10.f);
        particles->setStartSize(12.f);
        particles->setEndSize(4.f);
        particles->setBlendAdditive(true);
        scene->addChild(particles);
    }
    return scene;
}

void BM_FrameUpdate(benchmark::State& state) {
    const bool withParticles = state.range(0) != 0;
    mt::FileUtils::getInstance()->setAssetRoot(MT_TEST_ASSETS);
    mt::Scene* scene = buildScene(withParticles);
    scene->retain();
    scene->onEnter();
    for (int i = 0; i < 90; ++i) frame();  // three seconds: every particle alive, loops under way
    mt::AutoreleasePool::current().clear();

    for (auto _ : state) frame();

    state.counters["actions"] = 0;
    state.counters["particles"] = 0;
    for (mt::Node* child : scene->getChildren()) {
        state.counters["actions"] += double(child->getNumberOfRunningActions());
        if (auto* p = dynamic_cast<mt::ParticleSystemQuad*>(child))
            state.counters["particles"] = p->getParticleCount();
    }
    scene->onExit();
    scene->cleanup();
    scene->release();
    mt::AutoreleasePool::current().clear();
    mt::TextureCache::instance().removeAllTextures();
}

BENCHMARK(BM_FrameUpdate)
    ->ArgName("particles")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
