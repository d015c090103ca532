/*
 * Fills in the settings of four particle emitters built the same way: a factory allocates the
 * object, its init runs the base init and then the setters, and the object is returned
 * autoreleased. The base init has to come first, because it sizes the pool from which every
 * emission rate but the rain's is computed.
 */
#include "engine/particles/particle_presets.h"

namespace mt {

namespace {

// initWithTotalParticles is not virtual, so the call must go through T* to reach the preset's own
// version. The caller gets no reference of its own and must retain the result or add it to a
// parent to keep it.
template <class T>
T* createPreset(int n) {
    auto* ps = new T();
    ps->initWithTotalParticles(n);
    ps->autorelease();
    return ps;
}

}  // namespace

ParticleExplosion* ParticleExplosion::createWithTotalParticles(int n) {
    return createPreset<ParticleExplosion>(n);
}

bool ParticleExplosion::initWithTotalParticles(int n) {
    if (!ParticleSystemQuad::initWithTotalParticles(n)) return false;
    setDuration(0.1f);
    // Spreads the whole pool over the 0.1 s duration: 50 particles give 500 per second. The total
    // is read back rather than taken from n because the base turns a negative n into 0.
    setEmissionRate(static_cast<float>(getTotalParticles()) / 0.1f);
    setEmitterMode(Mode::GRAVITY);
    setGravity({0.f, 0.f});
    setSpeed(70.f);
    setSpeedVar(40.f);
    setRadialAccel(0.f);
    setTangentialAccel(0.f);
    setAngle(90.f);
    // A variation of 360 degrees either way covers every direction, whatever the base angle.
    setAngleVar(360.f);
    setPosition(480.f, 320.f);
    setLife(1.5f);
    setLifeVar(0.5f);
    setStartSize(15.f);
    setStartSizeVar(10.f);
    // Each particle keeps its own random start size, here 5 to 25, for its whole life.
    setEndSize(kStartSizeEqualToEndSize);
    setStartColor({0.9f, 0.6f, 0.2f, 1.f});
    setStartColorVar({0.1f, 0.2f, 0.2f, 0.f});
    setEndColor({0.5f, 0.5f, 0.5f, 0.f});
    setEndColorVar({0.5f, 0.5f, 0.5f, 0.f});
    return true;
}

ParticleRain* ParticleRain::createWithTotalParticles(int n) {
    return createPreset<ParticleRain>(n);
}

bool ParticleRain::initWithTotalParticles(int n) {
    if (!ParticleSystemQuad::initWithTotalParticles(n)) return false;
    setDuration(kDurationInfinity);
    setEmitterMode(Mode::GRAVITY);
    setGravity({10.f, -10.f});
    setSpeed(130.f);
    setSpeedVar(30.f);
    setRadialAccel(0.f);
    setRadialAccelVar(1.f);
    setTangentialAccel(0.f);
    setTangentialAccelVar(1.f);
    setAngle(-90.f);
    setAngleVar(5.f);
    // Along the whole top edge.
    setPosition(kDesignSize.width / 2, kDesignSize.height);
    // The variation reaches half the width to either side of the centre, so x runs from 0 to the
    // full width.
    setPosVar({kDesignSize.width / 2, 0.f});
    setLife(4.5f);
    setLifeVar(0.f);
    setStartSize(4.f);
    setStartSizeVar(2.f);
    setEndSize(kStartSizeEqualToEndSize);
    // Fixed, not scaled by the total: 20 per second over 4.5 s of life keeps about 90 drops alive.
    // A smaller pool fills up, and drops due while it is full are discarded.
    setEmissionRate(20.f);
    setStartColor({0.7f, 0.8f, 1.f, 1.f});
    setStartColorVar({0.f, 0.f, 0.f, 0.f});
    setEndColor({0.7f, 0.8f, 1.f, 0.5f});
    setEndColorVar({0.f, 0.f, 0.f, 0.f});
    return true;
}

ParticleSmoke* ParticleSmoke::createWithTotalParticles(int n) {
    return createPreset<ParticleSmoke>(n);
}

bool ParticleSmoke::initWithTotalParticles(int n) {
    if (!ParticleSystemQuad::initWithTotalParticles(n)) return false;
    setDuration(kDurationInfinity);
    setEmitterMode(Mode::GRAVITY);
    setGravity({0.f, 0.f});
    setSpeed(25.f);
    setSpeedVar(10.f);
    setRadialAccel(0.f);
    setTangentialAccel(0.f);
    setAngle(90.f);
    setAngleVar(5.f);
    setPosition(480.f, 320.f);
    setPosVar({20.f, 0.f});
    setLife(4.f);
    setLifeVar(1.f);
    setStartSize(60.f);
    setStartSizeVar(10.f);
    setEndSize(kStartSizeEqualToEndSize);
    // Total divided by the mean life keeps the pool about full: 200 particles give 50 per second.
    // Change this divisor together with setLife.
    setEmissionRate(static_cast<float>(getTotalParticles()) / 4.f);
    setStartColor({0.8f, 0.8f, 0.8f, 1.f});
    setStartColorVar({0.02f, 0.02f, 0.02f, 0.f});
    setEndColor({0.5f, 0.5f, 0.5f, 0.f});
    setEndColorVar({0.f, 0.f, 0.f, 0.f});
    return true;
}

ParticleFlower* ParticleFlower::createWithTotalParticles(int n) {
    return createPreset<ParticleFlower>(n);
}

bool ParticleFlower::initWithTotalParticles(int n) {
    if (!ParticleSystemQuad::initWithTotalParticles(n)) return false;
    setDuration(kDurationInfinity);
    setEmitterMode(Mode::GRAVITY);
    setGravity({0.f, 0.f});
    setSpeed(80.f);
    setSpeedVar(10.f);
    // The negative radial value pulls particles back towards their emission point while the
    // tangential one pushes them sideways, which bends the paths into a swirl.
    setRadialAccel(-60.f);
    setRadialAccelVar(0.f);
    setTangentialAccel(15.f);
    setTangentialAccelVar(0.f);
    setAngle(90.f);
    setAngleVar(360.f);
    setPosition(480.f, 320.f);
    setLife(4.f);
    setLifeVar(1.f);
    setStartSize(30.f);
    setStartSizeVar(10.f);
    setEndSize(kStartSizeEqualToEndSize);
    setEmissionRate(static_cast<float>(getTotalParticles()) / 4.f);
    setStartColor({0.5f, 0.5f, 0.5f, 1.f});
    // Colour channels start anywhere from 0 to 1; alpha ranges from 0.5 to 1.5 and is clamped when
    // drawn.
    setStartColorVar({0.5f, 0.5f, 0.5f, 0.5f});
    // Alpha stays at 1 here because black adds nothing under additive blending, so the sparkles
    // fade out through their colour.
    setEndColor({0.f, 0.f, 0.f, 1.f});
    setEndColorVar({0.f, 0.f, 0.f, 0.f});
    setBlendAdditive(true);
    return true;
}

}  // namespace mt
