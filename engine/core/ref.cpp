/*
 * Counts references and drains the per-frame pool; objects parked by autorelease sit in one shared
 * list until clear gives each entry its release.
 */
#include "engine/core/ref.h"

#include <algorithm>
#include <cassert>

namespace mt {

Ref::~Ref() = default;

void Ref::release() {
    assert(refCount_ > 0);
    if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::current().addObject(this);
    return this;
}

std::weak_ptr<void> Ref::lifeToken() {
    if (!life_) life_ = std::make_shared<char>(0);
    return life_;
}

AutoreleasePool& AutoreleasePool::current() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::clear() {
    // Objects released here may autorelease others while being destroyed: drain until empty.
    while (!objects_.empty()) {
        // Swapping first lets release push into an empty objects_ without invalidating the loop;
        // an object added twice gets two releases.
        std::vector<Ref*> batch;
        batch.swap(objects_);
        for (Ref* r : batch) r->release();
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace mt
