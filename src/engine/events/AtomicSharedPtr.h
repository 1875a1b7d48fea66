#pragma once

#include <atomic>
#include <memory>
#include <utility>
#include <version>

namespace engine {

/// A shared_ptr that threads may load and replace at the same time, with the members of
/// std::atomic<std::shared_ptr<T>> that the event lists use. It is that type where the
/// standard library has it; a library without it (libc++ 13, which the browser build's
/// Emscripten ships) gets the same guarantees from the atomic free functions on a plain
/// shared_ptr, which it still has. Cost: as std::atomic<std::shared_ptr<T>> (a lock per
/// call in both libraries).
template <class T>
class AtomicSharedPtr {
public:
    AtomicSharedPtr() = default;
    AtomicSharedPtr(const AtomicSharedPtr&) = delete;
    AtomicSharedPtr& operator=(const AtomicSharedPtr&) = delete;

#if defined(__cpp_lib_atomic_shared_ptr)
    std::shared_ptr<T> load(std::memory_order order = std::memory_order_seq_cst) const {
        return ptr_.load(order);
    }
    void store(std::shared_ptr<T> desired, std::memory_order order = std::memory_order_seq_cst) {
        ptr_.store(std::move(desired), order);
    }
    bool compare_exchange_weak(std::shared_ptr<T>& expected, std::shared_ptr<T> desired,
                               std::memory_order success, std::memory_order failure) {
        return ptr_.compare_exchange_weak(expected, std::move(desired), success, failure);
    }

private:
    std::atomic<std::shared_ptr<T>> ptr_;
#else
    std::shared_ptr<T> load(std::memory_order order = std::memory_order_seq_cst) const {
        return std::atomic_load_explicit(&ptr_, order);
    }
    void store(std::shared_ptr<T> desired, std::memory_order order = std::memory_order_seq_cst) {
        std::atomic_store_explicit(&ptr_, std::move(desired), order);
    }
    bool compare_exchange_weak(std::shared_ptr<T>& expected, std::shared_ptr<T> desired,
                               std::memory_order success, std::memory_order failure) {
        return std::atomic_compare_exchange_weak_explicit(&ptr_, &expected, std::move(desired),
                                                          success, failure);
    }

private:
    std::shared_ptr<T> ptr_;
#endif
};

}  // namespace engine
