#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "engine/scene/Object.h"

namespace engine {

/// Thrown when game code uses a handle whose target was destroyed (or never set). The engine
/// catches it around every callback and logs the message; it never crashes the game.
class NullReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

std::string DemangledTypeName(const std::type_info& info);

/// While Instantiate copies a subtree, every handle copied into the new components is tracked
/// here, so that handles pointing inside the template can be moved to the copy afterwards.
class CloneContext;
CloneContext* ActiveCloneContext();
void TrackRef(CloneContext* ctx, void* ref, const Object* target,
              void (*assign)(void* ref, const std::shared_ptr<Object>& target));
void UntrackRef(CloneContext* ctx, void* ref);

}  // namespace detail

/// A handle to a scene object, a transform or a component. It reads as empty once its target
/// has been destroyed (at the end of the frame in which Destroy was called). Dereferencing an
/// empty handle throws NullReferenceError with the target type in the message.
/// Cost: a dereference reads the target's use count (no atomic write: the colour event reaches
/// thousands of cubes every frame of a hold). Main thread only.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(FromRaw(p)), raw_(p) {}
    Ref(T& p) : ptr_(FromRaw(&p)), raw_(&p) {}
    Ref(const std::shared_ptr<T>& p) : ptr_(p), raw_(p.get()) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr_(o.weak()), raw_(ptr_.lock().get()) {
        Track();
    }

    Ref(const Ref& o) : ptr_(o.ptr_), raw_(o.raw_) { Track(); }
    // Moves behave as copies so a handle tracked during a copy never goes missing.
    Ref(Ref&& o) noexcept : ptr_(o.ptr_), raw_(o.raw_) { Track(); }
    Ref& operator=(const Ref& o) {
        ptr_ = o.ptr_;
        raw_ = o.raw_;
        Track();
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        ptr_ = o.ptr_;
        raw_ = o.raw_;
        Track();
        return *this;
    }
    ~Ref() {
        if (auto* ctx = detail::ActiveCloneContext()) detail::UntrackRef(ctx, this);
    }

    /// The target, or nullptr when it is gone.
    T* get() const { return ptr_.expired() ? nullptr : raw_; }
    explicit operator bool() const { return !ptr_.expired(); }
    T* operator->() const { return &Checked(); }
    T& operator*() const { return Checked(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    void reset() {
        ptr_.reset();
        raw_ = nullptr;
    }

    const std::weak_ptr<T>& weak() const { return ptr_; }
    std::shared_ptr<T> lock() const { return ptr_.lock(); }

private:
    static std::weak_ptr<T> FromRaw(T* p) {
        if (p == nullptr) return {};
        return std::static_pointer_cast<T>(static_cast<Object*>(p)->shared_from_this());
    }

    T& Checked() const {
        T* p = get();
        if (p == nullptr) {
            throw NullReferenceError("use of an empty or destroyed " +
                                     detail::DemangledTypeName(typeid(T)) + " handle");
        }
        return *p;
    }

    void Track() {
        if (auto* ctx = detail::ActiveCloneContext()) {
            auto sp = ptr_.lock();
            if (sp) {
                detail::TrackRef(ctx, this, static_cast<const Object*>(sp.get()), &Assign);
            } else {
                detail::UntrackRef(ctx, this);
            }
        }
    }

    static void Assign(void* self, const std::shared_ptr<Object>& target) {
        std::shared_ptr<T> p = std::dynamic_pointer_cast<T>(target);
        static_cast<Ref*>(self)->ptr_ = p;
        static_cast<Ref*>(self)->raw_ = p.get();
    }

    std::weak_ptr<T> ptr_;
    T* raw_ = nullptr;  // what ptr_ points at, read only while ptr_ has not expired
};

}  // namespace engine
