// The two particle systems every mini-game scene shares: the star burst fired when a phase or
// the scene is completed, and the sparkle restarted wherever the child touches. Both come back
// stopped; the caller adds them to its layer (z 10 in the common frame).
#pragma once

namespace mt {
class ParticleSystemQuad;
}

class SharedParticles {
  public:
    // Explosion preset of 500 star particles at the window centre, additive, stopped.
    static mt::ParticleSystemQuad* createCelebrationBurst();
    // "particle_texture.plist" with the frame's sizes, stopped.
    static mt::ParticleSystemQuad* createTouchSparkle();
};
