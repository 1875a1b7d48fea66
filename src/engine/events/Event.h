#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace engine {

/// A callable bound to one target object and one member function. Two delegates are equal
/// when both the target and the member function are the same.
template <class... Args>
class Delegate {
public:
    template <auto Method, class T>
    static Delegate Bind(T* target) {
        Delegate d;
        d.target_ = target;
        d.thunk_ = [](void* t, Args... args) { (static_cast<T*>(t)->*Method)(args...); };
        auto method = Method;
        static_assert(sizeof(method) <= sizeof(d.method_), "member pointer too large");
        std::memcpy(d.method_.data(), &method, sizeof(method));
        return d;
    }

    void operator()(Args... args) const { thunk_(target_, args...); }
    bool operator==(const Delegate& o) const {
        return target_ == o.target_ && method_ == o.method_ && thunk_ == o.thunk_;
    }
    const void* target() const { return target_; }

    /// Agrees with operator==: equal delegates hash alike (the thunk stands for the method).
    std::size_t Hash() const noexcept {
        const std::size_t t = std::hash<const void*>{}(target_);
        const std::size_t f = std::hash<std::uintptr_t>{}(reinterpret_cast<std::uintptr_t>(thunk_));
        return t ^ (f + 0x9e3779b97f4a7c15ULL + (t << 6) + (t >> 2));
    }

private:
    void* target_ = nullptr;
    void (*thunk_)(void*, Args...) = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> method_{};
};

/// A class-wide event: an ordered list of delegates. Subscribe appends, Unsubscribe removes
/// the last equal entry (and changes nothing when there is none), Raise calls the list as it
/// stood when the raise began: a handler that subscribes or unsubscribes during a raise
/// changes only later raises.
///
/// Cost: Subscribe and Unsubscribe are amortised constant time, so a level's thousands of
/// cubes subscribe and leave in linear total time. The list is edited in place while no raise
/// holds it; the first edit during a raise copies it once, and the raise keeps the old one.
/// Raise is a short lock, one reference count and one indirect call per handler.
/// Threads: meant for the main thread. Every change of the list happens under a flag taken
/// with a compare-and-swap, retried until it succeeds, so subscribers on other threads never
/// lose an entry, and a raise never sees a half-made change.
template <class... Args>
class Event {
public:
    using Handler = Delegate<Args...>;
    using List = std::vector<Handler>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Subscribe(const Handler& h) {
        Guard guard(busy_);
        Writable().Append(h);
    }
    template <auto Method, class T>
    void Subscribe(T* target) {
        Subscribe(Handler::template Bind<Method>(target));
    }

    void Unsubscribe(const Handler& h) {
        Guard guard(busy_);
        if (!table_ || !table_->Contains(h)) return;  // nothing to remove: nothing is copied
        Writable().Remove(h);
    }
    template <auto Method, class T>
    void Unsubscribe(T* target) {
        Unsubscribe(Handler::template Bind<Method>(target));
    }

    /// Calls every handler of the current list once, in order.
    void Raise(Args... args) const {
        std::shared_ptr<const Table> held;
        {
            Guard guard(busy_);
            if (!table_ || table_->live == 0) return;
            held = table_;  // from here on every change copies, and this raise keeps its list
        }
        const Table& list = *held;
        if (list.live == list.handlers.size()) {
            for (const Handler& h : list.handlers) h(args...);
            return;
        }
        for (std::size_t i = 0; i < list.handlers.size(); ++i)
            if (list.links[i] != kRemoved) list.handlers[i](args...);
    }

    bool HasSubscribers() const { return Count() != 0; }
    std::size_t Count() const {
        Guard guard(busy_);
        return table_ ? table_->live : 0;
    }
    /// A copy of the list as it stands now, in order (tests).
    List Snapshot() const {
        Guard guard(busy_);
        List out;
        if (!table_) return out;
        out.reserve(table_->live);
        for (std::size_t i = 0; i < table_->handlers.size(); ++i)
            if (table_->links[i] != kRemoved) out.push_back(table_->handlers[i]);
        return out;
    }
    /// Empties the list (tests). A raise under way keeps calling its own list.
    void Clear() {
        Guard guard(busy_);
        table_.reset();
    }

private:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::uint32_t kRemoved = kNone - 1;
    static constexpr std::size_t kNoSlot = std::numeric_limits<std::size_t>::max();
    // Removed entries are compacted away once they outnumber the live ones (and there are at
    // least this many), which keeps both the raise and the compaction linear overall.
    static constexpr std::size_t kMinDeadToCompact = 16;

    /// The list: handlers in subscription order, removed ones marked until a compaction, and
    /// for each handler its newest live entry. The entries of one handler form a chain through
    /// `links` (the live entry before it with the same handler, or kNone; kRemoved once
    /// removed), newest first, so "the last equal entry" is found without a search. The
    /// handlers sit in a list of their own, which a raise with nothing removed walks straight.
    ///
    /// The newest entries are found through an open-addressing index of entry numbers, keyed
    /// by the handler stored at that entry: no allocation per handler, so a level's thousands
    /// of cubes joining and leaving cost no allocator calls beyond the lists' growth.
    struct Table {
        std::vector<Handler> handlers;
        std::vector<std::uint32_t> links;
        std::vector<std::uint32_t> slots;  // newest entry per handler; kNone empty, kRemoved freed
        std::size_t used = 0;              // slots not empty (live and freed)
        std::size_t live = 0;

        bool Contains(const Handler& h) const { return Find(h) != kNoSlot; }

        void Append(const Handler& h) {
            const auto index = static_cast<std::uint32_t>(handlers.size());
            handlers.push_back(h);
            const std::size_t slot = Find(h);
            if (slot != kNoSlot) {
                links.push_back(slots[slot]);
                slots[slot] = index;
            } else {
                links.push_back(kNone);
                Insert(index);
            }
            ++live;
        }

        void Remove(const Handler& h) {
            const std::size_t slot = Find(h);
            if (slot == kNoSlot) return;
            std::uint32_t& link = links[slots[slot]];
            slots[slot] = link == kNone ? kRemoved : link;
            link = kRemoved;
            --live;
            // Removing in reverse order leaves no marks behind.
            while (!links.empty() && links.back() == kRemoved) {
                links.pop_back();
                handlers.pop_back();
            }
            const std::size_t dead = handlers.size() - live;
            if (dead >= kMinDeadToCompact && dead > live) Compact();
        }

        void Compact() {
            std::vector<std::uint32_t> moved(handlers.size(), kNone);
            std::uint32_t kept = 0;
            for (std::size_t i = 0; i < handlers.size(); ++i) {
                if (links[i] == kRemoved) continue;
                // A chain only links live entries, all earlier than this one: already moved.
                links[kept] = links[i] == kNone ? kNone : moved[links[i]];
                handlers[kept] = handlers[i];
                moved[i] = kept++;
            }
            handlers.resize(kept);
            links.resize(kept);
            std::vector<std::uint32_t> newest;
            newest.reserve(slots.size());
            for (std::uint32_t s : slots)
                if (s != kNone && s != kRemoved) newest.push_back(moved[s]);
            Reindex(newest);
        }

        /// The slot holding `h`'s newest entry, or kNoSlot.
        std::size_t Find(const Handler& h) const {
            if (slots.empty()) return kNoSlot;
            const std::size_t mask = slots.size() - 1;
            for (std::size_t i = Home(h, mask);; i = (i + 1) & mask) {
                const std::uint32_t s = slots[i];
                if (s == kNone) return kNoSlot;
                if (s != kRemoved && handlers[s] == h) return i;
            }
        }

        /// Indexes entry `index` as the newest of a handler not indexed yet.
        void Insert(std::uint32_t index) {
            // At most half full, freed slots included, so every probe ends at an empty slot.
            if ((used + 1) * 2 > slots.size()) {
                std::vector<std::uint32_t> newest;
                newest.reserve(used + 1);
                for (std::uint32_t s : slots)
                    if (s != kNone && s != kRemoved) newest.push_back(s);
                Reindex(newest, newest.size() + 1);
            }
            Place(index);
        }

        /// Rebuilds the index for these newest entries, with room for `least` of them.
        void Reindex(const std::vector<std::uint32_t>& newest, std::size_t least = 0) {
            std::size_t size = 16;
            while (size < 4 * std::max(least, newest.size())) size *= 2;
            slots.assign(size, kNone);
            used = 0;
            for (std::uint32_t s : newest) Place(s);
        }

        /// Where a probe for `h` starts: the hash mixed, since handlers of objects laid out at a
        /// fixed stride would otherwise crowd a few runs of slots.
        static std::size_t Home(const Handler& h, std::size_t mask) {
            std::uint64_t x = h.Hash();
            x ^= x >> 33;
            x *= 0xff51afd7ed558ccdULL;
            x ^= x >> 33;
            return static_cast<std::size_t>(x) & mask;
        }

        void Place(std::uint32_t index) {
            const std::size_t mask = slots.size() - 1;
            std::size_t i = Home(handlers[index], mask);
            while (slots[i] != kNone) i = (i + 1) & mask;
            slots[i] = index;
            ++used;
        }
    };

    /// Takes the flag with a compare-and-swap, retried until it succeeds.
    class Guard {
    public:
        explicit Guard(std::atomic<bool>& flag) : flag_(flag) {
            bool expected = false;
            while (!flag_.compare_exchange_weak(expected, true, std::memory_order_acquire,
                                                std::memory_order_relaxed)) {
                expected = false;
                std::this_thread::yield();
            }
        }
        ~Guard() { flag_.store(false, std::memory_order_release); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        std::atomic<bool>& flag_;
    };

    /// The list to edit, under the flag: the current one when nobody else holds it, otherwise
    /// a compacted copy that replaces it (a raise under way keeps the old one).
    Table& Writable() {
        if (!table_) {
            table_ = std::make_shared<Table>();
        } else if (table_.use_count() > 1) {
            auto copy = std::make_shared<Table>(*table_);
            copy->Compact();
            table_ = std::move(copy);
        } else {
            // The last raise to let go of the list did so before this edit writes to it.
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *table_;
    }

    std::shared_ptr<Table> table_;
    mutable std::atomic<bool> busy_{false};
};

}  // namespace engine
