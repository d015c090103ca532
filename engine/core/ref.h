// Reference counting for everything the scene graph owns (nodes, actions, textures, listeners).
//
// Ownership rules:
//  - A new object starts with a count of 1, owned by whoever created it. Factory functions
//    (`X::create()`) hand that reference to the current frame's AutoreleasePool, so an object
//    nobody retained is freed at the end of the frame.
//  - Containers retain what they hold (a parent its children, a node its running actions, the
//    director its scene) and release it when it leaves.
//  - Plain pointers kept by game code stay valid while the object is held by the tree.
//  - `WeakPtr<T>` turns null when the object is destroyed; every deferred completion (HTTP,
//    downloads, bridge callbacks, captures) goes through one so that it can never reach a freed
//    owner.
// All of this is main-thread only; worker threads never touch a Ref.
#pragma once

#include <memory>
#include <vector>

namespace mt {

class Ref {
  public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain() { ++refCount_; }
    // Frees the object when the count reaches 0.
    void release();
    // Hands one reference to the current AutoreleasePool (released when the frame ends).
    Ref* autorelease();
    unsigned getReferenceCount() const { return refCount_; }

    // Liveness token shared with WeakPtr; created on first use.
    std::weak_ptr<void> lifeToken();

  protected:
    Ref() = default;

  private:
    unsigned refCount_ = 1;
    std::shared_ptr<char> life_;
};

// Releases, at drain time, one reference of every object added to it.
class AutoreleasePool {
  public:
    static AutoreleasePool& current();
    void addObject(Ref* object) { objects_.push_back(object); }
    // Called by the director once per frame, after drawing.
    void clear();
    bool contains(const Ref* object) const;
    size_t size() const { return objects_.size(); }

  private:
    std::vector<Ref*> objects_;
};

// A pointer that reads as null once its object has been destroyed.
template <class T>
class WeakPtr {
  public:
    WeakPtr() = default;
    WeakPtr(T* object) : ptr_(object) {  // NOLINT: implicit on purpose
        if (object) token_ = static_cast<Ref*>(object)->lifeToken();
    }
    T* get() const { return token_.expired() ? nullptr : ptr_; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }

  private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> token_;
};

// Owning smart pointer over a Ref (retain on copy, release on destruction).
template <class T>
class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) {
        if (p_) p_->retain();
    }  // NOLINT: implicit on purpose
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    RefPtr& operator=(RefPtr o) {
        std::swap(p_, o.p_);
        return *this;
    }
    ~RefPtr() {
        if (p_) p_->release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { RefPtr().swap(*this); }
    void swap(RefPtr& o) noexcept { std::swap(p_, o.p_); }

  private:
    T* p_ = nullptr;
};

}  // namespace mt
