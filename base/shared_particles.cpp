/*
 * Configures the shared particle effects on top of a preset or a particle file. Values not set
 * here, such as the emission duration, keep what that source gave them, so changing the source can
 * change the effect.
 */
#include "base/shared_particles.h"

#include "engine/particles/particle_presets.h"
#include "engine/particles/particle_system_quad.h"

mt::ParticleSystemQuad* SharedParticles::createCelebrationBurst() {
    mt::ParticleSystemQuad* burst = mt::ParticleExplosion::createWithTotalParticles(500);
    burst->setTexture("star.png");
    burst->setRadialAccel(-460.f);
    burst->setRadialAccelVar(740.f);
    burst->setSpeed(250.f);
    burst->setSpeedVar(445.f);
    burst->setTangentialAccel(-460.f);
    burst->setLife(0.5f);
    burst->setLifeVar(0.5f);
    burst->setStartSize(70.f);
    burst->setStartSizeVar(30.f);
    burst->setEndSize(50.f);
    burst->setEndSizeVar(30.f);
    burst->setStartColor(mt::Color4F{105.f, 0.f, 255.f, 0.5f});
    burst->setStartColorVar(mt::Color4F{100.f, 105.f, 0.f, 1.f});
    burst->setEndColorVar(mt::Color4F{105.f, 0.f, 255.f, 0.5f});
    burst->setBlendFunc(mt::BlendFunc::additive());
    // Stopped last, so the burst is handed over idle and shows nothing until a scene restarts it.
    burst->stopSystem();
    return burst;
}

mt::ParticleSystemQuad* SharedParticles::createTouchSparkle() {
    mt::ParticleSystemQuad* sparkle = mt::ParticleSystemQuad::create("particle_texture.plist");
    // These setters must follow the load, since they override sizes from the file; the end size
    // variance is left as loaded.
    sparkle->setStartSize(20.f);
    sparkle->setStartSizeVar(5.f);
    sparkle->setEndSize(10.f);
    sparkle->stopSystem();
    return sparkle;
}
