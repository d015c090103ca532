#include "engine/particles/particle_system_quad.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/particles/embedded_picture.h"
#include "engine/particles/plist.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture_cache.h"
#include "engine/storage/file_utils.h"

namespace mt {

namespace {

// Seeds handed out in creation order, so that a headless run is repeatable while two systems
// with the same settings still differ.
uint32_t nextDefaultSeed() {
    static uint32_t counter = 0;
    return ++counter;
}

// Not-a-number (a colour can still get there at run time, from a huge step over a tiny life)
// draws as 0.
uint8_t toByte(float v) {
    if (!(v > 0.f)) return 0;
    if (v >= 1.f) return 255;
    return static_cast<uint8_t>(v * 255.f + 0.5f);
}

Color4F operator+(const Color4F& a, const Color4F& b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
Color4F operator*(const Color4F& a, float s) {
    return {a.r * s, a.g * s, a.b * s, a.a * s};
}

// The largest magnitude a particle file may give any setting (design units, seconds, degrees,
// colour components, particles per second): a thousand screens, far beyond any real effect, and
// small enough that a whole particle life of motion stays a finite float.
constexpr double kMaxSetting = 1e6;

// The GL blend factor numbers used by particle files; anything but one of those whole numbers
// (a fraction, not-a-number, 1e20) is no factor.
bool blendFactorFromFile(double number, BlendFunc::Factor& out) {
    if (!(number >= 0 && number <= 0xffff) || number != std::floor(number)) return false;
    switch (static_cast<int>(number)) {
        case 0:
            out = BlendFunc::ZERO;
            return true;
        case 1:
            out = BlendFunc::ONE;
            return true;
        case 0x302:
            out = BlendFunc::SRC_ALPHA;
            return true;
        case 0x303:
            out = BlendFunc::ONE_MINUS_SRC_ALPHA;
            return true;
        case 0x306:
            out = BlendFunc::DST_COLOR;
            return true;
        case 0x307:
            out = BlendFunc::ONE_MINUS_DST_COLOR;
            return true;
        default:
            return false;
    }
}

// Keeps the slash, so "fx/rain.plist" gives "fx/" and a bare name gives an empty string.
std::string directoryOf(const std::string& file) {
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace

ParticleSystemQuad::ParticleSystemQuad() {
    setSeed(nextDefaultSeed());
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int n) {
    auto* ps = new ParticleSystemQuad();
    ps->initWithTotalParticles(n);
    ps->autorelease();
    return ps;
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    if (plistFile.empty()) return nullptr;
    auto* ps = new ParticleSystemQuad();
    ps->autorelease();
    FileUtils* files = FileUtils::getInstance();
    std::string path = files->fullPathForFilename(plistFile);
    std::string text = path.empty() ? std::string() : files->getStringFromFile(path);
    std::string error;
    std::optional<PlistValue> dict;
    if (text.empty())
        error = "missing or empty file";
    else if (!(dict = parsePlist(text, &error)))
        error = "not a property list (" + error + ")";
    else if (!ps->initWithDictionary(*dict, plistFile))
        error = "no particle settings (needs a dict with maxParticles)";
    if (!error.empty()) {
        log("particle file %s: %s; using an empty system", plistFile.c_str(), error.c_str());
        ps->initWithTotalParticles(0);
        ps->active_ = false;
    }
    return ps;
}

// Resets the emission state only; colours, speeds and the other settings keep their values.
bool ParticleSystemQuad::initWithTotalParticles(int n) {
    if (!Node::init()) return false;
    setTotalParticles(n);
    count_ = 0;
    active_ = true;
    elapsed_ = 0.0;
    emitCounter_ = 0.0;
    return true;
}

void ParticleSystemQuad::onEnter() {
    Node::onEnter();
    // Here rather than at creation: cleanup on leaving a parent unschedules, and a system may be
    // added again later.
    scheduleUpdate();
}

bool ParticleSystemQuad::initWithDictionary(const PlistValue& d, const std::string& file) {
    if (d.type != PlistValue::Type::Dict || !d.find("maxParticles")) return false;
    double total = d.numberFor("maxParticles", 0);
    if (!(total >= 0 && total <= 1e6)) return false;
    if (!initWithTotalParticles(static_cast<int>(total))) return false;
    // Every number is checked as it is read: not-a-number and infinite values give the setting's
    // default, values beyond the limit are clamped to it; both are logged.
    auto num = [&](const char* key, double fallback = 0.0) {
        double v = d.numberFor(key, fallback);
        if (!std::isfinite(v)) {
            log("particle file %s: %s is not a finite number, using %g", file.c_str(), key, fallback);
            v = fallback;
        } else if (std::fabs(v) > kMaxSetting) {
            double clamped = std::clamp(v, -kMaxSetting, kMaxSetting);
            log("particle file %s: %s %g out of range, clamped to %g", file.c_str(), key, v, clamped);
            v = clamped;
        }
        return static_cast<float>(v);
    };

    setAngle(num("angle"));
    setAngleVar(num("angleVariance"));
    setDuration(num("duration", kDurationInfinity));
    setStartColor(
        {num("startColorRed"), num("startColorGreen"), num("startColorBlue"), num("startColorAlpha")});
    setStartColorVar({num("startColorVarianceRed"), num("startColorVarianceGreen"),
                      num("startColorVarianceBlue"), num("startColorVarianceAlpha")});
    setEndColor(
        {num("finishColorRed"), num("finishColorGreen"), num("finishColorBlue"), num("finishColorAlpha")});
    setEndColorVar({num("finishColorVarianceRed"), num("finishColorVarianceGreen"),
                    num("finishColorVarianceBlue"), num("finishColorVarianceAlpha")});
    setStartSize(num("startParticleSize"));
    setStartSizeVar(num("startParticleSizeVariance"));
    setEndSize(num("finishParticleSize", kStartSizeEqualToEndSize));
    setEndSizeVar(num("finishParticleSizeVariance"));
    // A designer's source position is where it placed the emitter: the system's own position
    // (the game usually moves it afterwards).
    setPosition(num("sourcePositionx"), num("sourcePositiony"));
    setPosVar({num("sourcePositionVariancex"), num("sourcePositionVariancey")});
    setLife(num("particleLifespan"));
    setLifeVar(num("particleLifespanVariance"));
    setEmitterMode(d.numberFor("emitterType", 0) == 1 ? Mode::RADIUS : Mode::GRAVITY);
    setGravity({num("gravityx"), num("gravityy")});
    setSpeed(num("speed"));
    setSpeedVar(num("speedVariance"));
    setRadialAccel(num("radialAcceleration"));
    setRadialAccelVar(num("radialAccelVariance"));
    setTangentialAccel(num("tangentialAcceleration"));
    setTangentialAccelVar(num("tangentialAccelVariance"));
    setStartRadius(num("maxRadius"));
    setStartRadiusVar(num("maxRadiusVariance"));
    setEndRadius(num("minRadius", kStartRadiusEqualToEndRadius));
    setEndRadiusVar(num("minRadiusVariance"));
    setRotatePerSecond(num("rotatePerSecond"));
    setRotatePerSecondVar(num("rotatePerSecondVariance"));
    float rate = num("emissionRate", -1.0);
    // No rate: the whole pool over one life (at most the largest rate a file may give).
    if (rate < 0.f)
        rate = life_ > 0.f ? static_cast<float>(std::min(static_cast<double>(total_) / life_, kMaxSetting))
                           : 0.f;
    setEmissionRate(rate);

    BlendFunc blend = BlendFunc::alphaPremultiplied();
    if (d.find("blendFuncSource") || d.find("blendFuncDestination")) {
        BlendFunc::Factor src, dst;
        if (blendFactorFromFile(d.numberFor("blendFuncSource", 1), src) &&
            blendFactorFromFile(d.numberFor("blendFuncDestination", 0x303), dst)) {
            blend = {src, dst};
            // Designers' "normal" blending is for straight alpha; our pictures are premultiplied.
            if (blend == BlendFunc::alphaNonPremultiplied()) blend = BlendFunc::alphaPremultiplied();
        } else {
            log("particle file %s: unsupported blend factors, using normal blending", file.c_str());
        }
    }
    setBlendFunc(blend);

    std::string textureName = d.stringFor("textureFileName");
    std::string embedded = d.stringFor("textureImageData");
    if (!embedded.empty()) {
        std::string error;
        if (auto pixels = decodeEmbeddedPicture(embedded, &error)) {
            setTexture(
                Texture2D::createFromPixels(textureName.empty() ? file : textureName, std::move(*pixels)));
            return true;
        }
        log("particle file %s: embedded picture unusable (%s)", file.c_str(), error.c_str());
    }
    if (!textureName.empty()) {
        // Pictures sit next to their particle file unless the name is found as it is.
        std::string sibling = directoryOf(file) + textureName;
        FileUtils* files = FileUtils::getInstance();
        bool nextToFile = sibling != textureName && files->isFileExist(files->fullPathForFilename(sibling));
        setTexture(nextToFile ? sibling : textureName);
    }
    return true;
}

std::string ParticleSystemQuad::getPictureName() const {
    return texture_ ? texture_->getPath() : std::string();
}

void ParticleSystemQuad::setSeed(uint32_t seed) {
    // Any seed, 0 included, gives a non-zero state for the xorshift generator.
    rng_ = (static_cast<uint64_t>(seed) << 1 | 1u) * 0x9E3779B97F4A7C15ull;
}

float ParticleSystemQuad::random11() {
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    uint64_t r = rng_ * 0x2545F4914F6CDD1Dull;
    // The top 24 bits fit a float exactly and map to -1 up to but not including 1: 0 gives -1 and
    // 8388608 gives 0.
    return static_cast<float>(r >> 40) * (2.f / 16777216.f) - 1.f;
}

// Negative sizes count as 0. Shrinking below the number of live particles drops those in the
// highest slots, so count_ never exceeds the pool.
void ParticleSystemQuad::setTotalParticles(int n) {
    total_ = static_cast<size_t>(std::max(n, 0));
    particles_.resize(total_);
    count_ = std::min(count_, total_);
}

void ParticleSystemQuad::setBlendAdditive(bool additive) {
    blend_ = additive ? BlendFunc::additive() : BlendFunc::alphaPremultiplied();
}

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    texture_ = texture;
}

void ParticleSystemQuad::setTexture(const std::string& file) {
    setTexture(TextureCache::instance().addImage(file));
}

// Ends emission only; live particles go on moving until they die.
void ParticleSystemQuad::stopSystem() {
    active_ = false;
    emitCounter_ = 0.0;
}

// Restarts emission and discards live particles at once. The random generator is not rewound, so
// the next run differs from the last.
void ParticleSystemQuad::resetSystem() {
    active_ = true;
    elapsed_ = 0.0;
    emitCounter_ = 0.0;
    count_ = 0;
}

void ParticleSystemQuad::emitParticle(const Vec2& origin) {
    Particle& p = particles_[count_++];
    p.timeToLive = std::max(0.f, life_ + lifeVar_ * random11());
    p.start = origin;
    // The two draws in a fixed order (the arguments of one call have none, and compilers differ),
    // so a seed gives the same particles whatever built the program; y first, as the runs so far.
    const float offsetY = posVar_.y * random11();
    const float offsetX = posVar_.x * random11();
    p.pos = p.start + Vec2(offsetX, offsetY);

    Color4F start = startColor_ + Color4F{startColorVar_.r * random11(), startColorVar_.g * random11(),
                                          startColorVar_.b * random11(), startColorVar_.a * random11()};
    Color4F end = endColor_ + Color4F{endColorVar_.r * random11(), endColorVar_.g * random11(),
                                      endColorVar_.b * random11(), endColorVar_.a * random11()};
    float inv = p.timeToLive > 0.f ? 1.f / p.timeToLive : 0.f;
    p.color = start;
    p.deltaColor = (end + start * -1.f) * inv;

    float startSize = std::max(0.f, startSize_ + startSizeVar_ * random11());
    float endSize =
        endSize_ == kStartSizeEqualToEndSize ? startSize : std::max(0.f, endSize_ + endSizeVar_ * random11());
    p.size = startSize;
    p.deltaSize = (endSize - startSize) * inv;

    float a = degToRad(angle_ + angleVar_ * random11());
    if (mode_ == Mode::GRAVITY) {
        float speed = speed_ + speedVar_ * random11();
        p.dir = Vec2(std::cos(a), std::sin(a)) * speed;
        p.radialAccel = radialAccel_ + radialAccelVar_ * random11();
        p.tangentialAccel = tangentialAccel_ + tangentialAccelVar_ * random11();
    } else {
        // The particle circles the point it was emitted at.
        p.start = p.pos;
        float startRadius = startRadius_ + startRadiusVar_ * random11();
        float endRadius = endRadius_ == kStartRadiusEqualToEndRadius
                              ? startRadius
                              : endRadius_ + endRadiusVar_ * random11();
        p.radius = startRadius;
        p.deltaRadius = (endRadius - startRadius) * inv;
        p.angle = a;
        p.degreesPerSecond = degToRad(rotatePerSecond_ + rotatePerSecondVar_ * random11());
        p.pos = p.start + Vec2(std::cos(a), std::sin(a)) * startRadius;
    }
}

void ParticleSystemQuad::update(float dt) {
    if (!active_ && count_ == 0 && !autoRemoveOnFinish_) return;
    if (active_ && emissionRate_ > 0.f) {
        if (count_ < total_) {
            emitCounter_ += static_cast<double>(dt) * emissionRate_;
            // Frame times are floats: 0.01 s x 100 per second must still make one particle.
            // Counted in a double: a rate set in code may be due more particles than a size_t holds.
            const double due = std::floor(emitCounter_ + 1e-6);
            const size_t room = total_ - count_;
            const size_t n = !(due > 0.0)                       ? 0
                             : due >= static_cast<double>(room) ? room
                                                                : static_cast<size_t>(due);
            Vec2 origin = n ? getNodeToParentTransform().apply(sourcePosition_) : Vec2();
            for (size_t i = 0; i < n; ++i) emitParticle(origin);
            // Particles that found the pool full are dropped, not saved up for later.
            emitCounter_ -= due;
        } else {
            emitCounter_ = 0.0;
        }
    }
    if (active_) {
        elapsed_ += dt;
        if (duration_ != kDurationInfinity && elapsed_ > duration_) stopSystem();
    }

    for (size_t i = 0; i < count_;) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0.f) {
            p = particles_[--count_];
            continue;
        }
        if (mode_ == Mode::GRAVITY) {
            Vec2 offset = p.pos - p.start;
            float len = offset.length();
            Vec2 radial = len > 0.f ? offset * (1.f / len) : Vec2();
            Vec2 tangential(-radial.y, radial.x);
            Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + gravity_;
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = p.start + Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
        }
        p.color = p.color + p.deltaColor * dt;
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        ++i;
    }

    if (!active_ && count_ == 0 && autoRemoveOnFinish_ && parent_) {
        // Keep this object alive until the frame ends: the scheduler is still inside update().
        retain();
        autorelease();
        removeFromParent();
    }
}

void ParticleSystemQuad::visit(DrawList& list, const Affine& parentWorld, uint8_t parentOpacity) {
    // Saved before the base call, since draw() needs the parent's matrix and is given only the
    // node's own.
    parentWorld_ = parentWorld;
    Node::visit(list, parentWorld, parentOpacity);
}

void ParticleSystemQuad::draw(DrawList& list, const Affine& /*world*/, uint8_t opacity) {
    if (count_ == 0) return;
    Rect texRect;
    if (texture_)
        texRect = Rect(0.f, 0.f, texture_->getContentSize().width, texture_->getContentSize().height);
    float nodeAlpha = opacity / 255.f;
    const Affine& w = parentWorld_;
    for (size_t i = 0; i < count_; ++i) {
        const Particle& p = particles_[i];
        float h = p.size * 0.5f;
        DrawQuad q;
        q.texture = texture_.get();
        q.texRect = texRect;
        q.bl = w.apply({p.pos.x - h, p.pos.y - h});
        q.br = w.apply({p.pos.x + h, p.pos.y - h});
        q.tl = w.apply({p.pos.x - h, p.pos.y + h});
        q.tr = w.apply({p.pos.x + h, p.pos.y + h});
        q.color = {toByte(p.color.r), toByte(p.color.g), toByte(p.color.b), toByte(p.color.a * nodeAlpha)};
        q.blend = blend_;
        list.add(q);
    }
}

}  // namespace mt
