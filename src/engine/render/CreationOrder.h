#pragma once

#include <atomic>
#include <cstdint>

namespace engine {

/// A number that grows with every object made, copies included: what the renderer orders its
/// draws by where nothing else decides, so that the same scene built the same way draws in
/// the same order wherever the allocator put it. Assigning one object to another keeps the
/// target's own number.
class CreationOrder {
public:
    CreationOrder() : value_(Next()) {}
    CreationOrder(const CreationOrder&) : value_(Next()) {}
    CreationOrder& operator=(const CreationOrder&) { return *this; }

    std::uint64_t value() const { return value_; }

private:
    static std::uint64_t Next() { return counter_.fetch_add(1, std::memory_order_relaxed); }

    std::uint64_t value_;
    static inline std::atomic<std::uint64_t> counter_{1};
};

}  // namespace engine
