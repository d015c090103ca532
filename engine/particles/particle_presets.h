// Ready-made particle systems with this engine's own settings (values in
// docs/particle-files.md). Each is an ordinary ParticleSystemQuad the caller then adjusts;
// none has a texture until one is set (without one, particles draw as plain squares).
//  - ParticleExplosion: a one-shot radial burst: emits its whole total within 0.1 s, from the
//    window centre (480, 320).
//  - ParticleRain: endless drops falling from a line along the top edge, gravity (10, -10).
//  - ParticleSmoke: endless slow puffs rising and fading.
//  - ParticleFlower: endless additive sparkles swirling about the centre.
#pragma once

#include "engine/particles/particle_system_quad.h"

namespace mt {

class ParticleExplosion : public ParticleSystemQuad {
  public:
    static ParticleExplosion* createWithTotalParticles(int n);
    bool initWithTotalParticles(int n);
};

class ParticleRain : public ParticleSystemQuad {
  public:
    static ParticleRain* createWithTotalParticles(int n);
    bool initWithTotalParticles(int n);
};

class ParticleSmoke : public ParticleSystemQuad {
  public:
    static ParticleSmoke* createWithTotalParticles(int n);
    bool initWithTotalParticles(int n);
};

class ParticleFlower : public ParticleSystemQuad {
  public:
    static ParticleFlower* createWithTotalParticles(int n);
    bool initWithTotalParticles(int n);
};

}  // namespace mt
