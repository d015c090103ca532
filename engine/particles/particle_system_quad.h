// A particle system: emits particles from its position, moves them each frame and draws each
// as a square picture (a DrawQuad) with its own colour and size.
//
// Two modes: gravity (particles fly off at angle/speed under gravity plus radial and tangential
// acceleration) and radius (particles circle the emission point, their radius going from the
// start to the end radius over their life). Every setting with a "Var" partner is drawn per
// particle as value + var * r, r uniform in [-1, 1], from the system's own seedable generator,
// so a run is repeatable.
//
// Particles live in the parent's space ("free" movement): once emitted they do not follow the
// system when it moves; new ones start from wherever it is. Colours are Color4F and may go above
// 1 (they are clamped only when drawn).
//
// Life cycle: active after creation; stopSystem() ends emission (live particles finish their
// life), resetSystem() clears every particle and emits again from the start of the duration.
// With auto-remove, the system leaves its parent once it is stopped and empty.
//
// Ownership: a Node (Ref); holds a reference to its texture. The particle pool is allocated when
// the total is set, never per frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/render/texture.h"
#include "engine/scene/node.h"

namespace mt {

struct PlistValue;

class ParticleSystemQuad : public Node {
  public:
    enum class Mode { GRAVITY, RADIUS };
    // Duration of a system that emits until it is stopped.
    static constexpr float kDurationInfinity = -1.f;
    // End size (or end radius) that equals the start value.
    static constexpr float kStartSizeEqualToEndSize = -1.f;
    static constexpr float kStartRadiusEqualToEndRadius = -1.f;

    // From a particle file (see docs/particle-files.md). A missing or broken file is logged and
    // gives an empty, stopped system (never null for a non-empty name).
    static ParticleSystemQuad* create(const std::string& plistFile);
    // An active system with room for `n` particles and neutral settings, no texture.
    static ParticleSystemQuad* createWithTotalParticles(int n);

    bool initWithTotalParticles(int n);
    // Applies a particle file's dictionary; `file` is the file's own name (pictures named in it
    // are looked up next to it first). False when the dictionary is unusable.
    bool initWithDictionary(const PlistValue& dict, const std::string& file);

    const char* getKindName() const override { return "particles"; }
    std::string getPictureName() const override;

    // --- Life cycle
    void stopSystem();
    void resetSystem();
    bool isActive() const { return active_; }
    int getParticleCount() const { return static_cast<int>(count_); }
    void setAutoRemoveOnFinish(bool on) { autoRemoveOnFinish_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemoveOnFinish_; }
    // Reseeds the generator (each system starts with a seed of its own, given in creation order).
    void setSeed(uint32_t seed);

    // --- Emission
    void setTotalParticles(int n);
    int getTotalParticles() const { return static_cast<int>(total_); }
    void setEmissionRate(float perSecond) { emissionRate_ = perSecond; }
    float getEmissionRate() const { return emissionRate_; }
    void setDuration(float seconds) { duration_ = seconds; }
    float getDuration() const { return duration_; }
    void setSourcePosition(const Vec2& p) { sourcePosition_ = p; }
    const Vec2& getSourcePosition() const { return sourcePosition_; }
    void setPosVar(const Vec2& v) { posVar_ = v; }
    const Vec2& getPosVar() const { return posVar_; }
    void setLife(float s) { life_ = s; }
    float getLife() const { return life_; }
    void setLifeVar(float s) { lifeVar_ = s; }
    float getLifeVar() const { return lifeVar_; }
    void setAngle(float deg) { angle_ = deg; }
    float getAngle() const { return angle_; }
    void setAngleVar(float deg) { angleVar_ = deg; }
    float getAngleVar() const { return angleVar_; }

    // --- Look
    void setStartSize(float s) { startSize_ = s; }
    float getStartSize() const { return startSize_; }
    void setStartSizeVar(float s) { startSizeVar_ = s; }
    float getStartSizeVar() const { return startSizeVar_; }
    void setEndSize(float s) { endSize_ = s; }
    float getEndSize() const { return endSize_; }
    void setEndSizeVar(float s) { endSizeVar_ = s; }
    float getEndSizeVar() const { return endSizeVar_; }
    void setStartColor(const Color4F& c) { startColor_ = c; }
    const Color4F& getStartColor() const { return startColor_; }
    void setStartColorVar(const Color4F& c) { startColorVar_ = c; }
    const Color4F& getStartColorVar() const { return startColorVar_; }
    void setEndColor(const Color4F& c) { endColor_ = c; }
    const Color4F& getEndColor() const { return endColor_; }
    void setEndColorVar(const Color4F& c) { endColorVar_ = c; }
    const Color4F& getEndColorVar() const { return endColorVar_; }
    void setBlendFunc(const BlendFunc& f) { blend_ = f; }
    const BlendFunc& getBlendFunc() const { return blend_; }
    // Additive = (source alpha, one); off = normal blending of premultiplied pictures.
    void setBlendAdditive(bool additive);
    bool isBlendAdditive() const { return blend_ == BlendFunc::additive(); }
    void setTexture(Texture2D* texture);
    // Through the texture cache; a missing picture gives an empty texture (logged once).
    void setTexture(const std::string& file);
    Texture2D* getTexture() const { return texture_.get(); }

    // --- Mode
    void setEmitterMode(Mode m) { mode_ = m; }
    Mode getEmitterMode() const { return mode_; }
    // Gravity mode
    void setGravity(const Vec2& g) { gravity_ = g; }
    const Vec2& getGravity() const { return gravity_; }
    void setSpeed(float v) { speed_ = v; }
    float getSpeed() const { return speed_; }
    void setSpeedVar(float v) { speedVar_ = v; }
    float getSpeedVar() const { return speedVar_; }
    void setRadialAccel(float a) { radialAccel_ = a; }
    float getRadialAccel() const { return radialAccel_; }
    void setRadialAccelVar(float a) { radialAccelVar_ = a; }
    float getRadialAccelVar() const { return radialAccelVar_; }
    void setTangentialAccel(float a) { tangentialAccel_ = a; }
    float getTangentialAccel() const { return tangentialAccel_; }
    void setTangentialAccelVar(float a) { tangentialAccelVar_ = a; }
    float getTangentialAccelVar() const { return tangentialAccelVar_; }
    // Radius mode
    void setStartRadius(float r) { startRadius_ = r; }
    float getStartRadius() const { return startRadius_; }
    void setStartRadiusVar(float r) { startRadiusVar_ = r; }
    float getStartRadiusVar() const { return startRadiusVar_; }
    void setEndRadius(float r) { endRadius_ = r; }
    float getEndRadius() const { return endRadius_; }
    void setEndRadiusVar(float r) { endRadiusVar_ = r; }
    float getEndRadiusVar() const { return endRadiusVar_; }
    void setRotatePerSecond(float deg) { rotatePerSecond_ = deg; }
    float getRotatePerSecond() const { return rotatePerSecond_; }
    void setRotatePerSecondVar(float deg) { rotatePerSecondVar_ = deg; }
    float getRotatePerSecondVar() const { return rotatePerSecondVar_; }

    // --- Per frame (scheduled while the system is in a running tree)
    void onEnter() override;
    void update(float dt) override;
    void visit(DrawList& list, const Affine& parentWorld, uint8_t parentOpacity) override;
    void draw(DrawList& list, const Affine& world, uint8_t opacity) override;

    // One live particle, in the parent's space (for tests and dumps).
    struct Particle {
        Vec2 pos;    // where it is drawn
        Vec2 start;  // where it was emitted (centre of its radial motion)
        Vec2 dir;    // gravity mode: velocity
        float radialAccel, tangentialAccel;
        float angle, degreesPerSecond, radius, deltaRadius;  // radius mode (angle in radians)
        Color4F color, deltaColor;
        float size, deltaSize;
        float timeToLive;
    };
    const Particle& getParticle(int i) const { return particles_[static_cast<size_t>(i)]; }

  protected:
    ParticleSystemQuad();

  private:
    // `origin`: the source position in the parent's space.
    void emitParticle(const Vec2& origin);
    float random11();  // uniform in [-1, 1]

    std::vector<Particle> particles_;
    size_t count_ = 0;
    size_t total_ = 0;
    bool active_ = true;
    bool autoRemoveOnFinish_ = false;
    double elapsed_ = 0.0;
    double emitCounter_ = 0.0;
    uint64_t rng_ = 0;
    // Set while visiting: particles are drawn through the parent's transform.
    Affine parentWorld_;

    Mode mode_ = Mode::GRAVITY;
    float emissionRate_ = 0.f;
    float duration_ = kDurationInfinity;
    Vec2 sourcePosition_, posVar_;
    float life_ = 1.f, lifeVar_ = 0.f;
    float angle_ = 0.f, angleVar_ = 0.f;
    float startSize_ = 0.f, startSizeVar_ = 0.f, endSize_ = kStartSizeEqualToEndSize, endSizeVar_ = 0.f;
    Color4F startColor_, startColorVar_{0.f, 0.f, 0.f, 0.f}, endColor_, endColorVar_{0.f, 0.f, 0.f, 0.f};
    BlendFunc blend_ = BlendFunc::alphaPremultiplied();
    RefPtr<Texture2D> texture_;
    Vec2 gravity_;
    float speed_ = 0.f, speedVar_ = 0.f;
    float radialAccel_ = 0.f, radialAccelVar_ = 0.f, tangentialAccel_ = 0.f, tangentialAccelVar_ = 0.f;
    float startRadius_ = 0.f, startRadiusVar_ = 0.f, endRadius_ = kStartRadiusEqualToEndRadius,
          endRadiusVar_ = 0.f;
    float rotatePerSecond_ = 0.f, rotatePerSecondVar_ = 0.f;
};

}  // namespace mt
