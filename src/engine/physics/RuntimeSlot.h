#pragma once

namespace engine::detail {

/// A pointer to engine-side runtime state that is never copied: Instantiate copies components
/// with their copy constructor, and a copy must start unregistered.
template <class T>
class RuntimeSlot {
public:
    RuntimeSlot() = default;
    RuntimeSlot(const RuntimeSlot&) {}
    RuntimeSlot& operator=(const RuntimeSlot&) { return *this; }

    T* get() const { return ptr_; }
    void set(T* p) { ptr_ = p; }

private:
    T* ptr_ = nullptr;
};

}  // namespace engine::detail
