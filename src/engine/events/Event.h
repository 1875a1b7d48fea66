#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/events/AtomicSharedPtr.h"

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

private:
    void* target_ = nullptr;
    void (*thunk_)(void*, Args...) = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> method_{};
};

/// A class-wide event: an ordered list of delegates. Subscribe appends, Unsubscribe removes
/// the last equal entry, Raise calls the list as it stood when the raise began. The list is an
/// immutable vector, replaced as a whole with an atomic compare-and-swap, so handlers may
/// subscribe or unsubscribe during a raise (that changes only later raises).
/// Cost: Raise is one atomic load plus one indirect call per handler; Subscribe and
/// Unsubscribe copy the list. Meant for the main thread; the swap keeps the list whole even
/// when another thread subscribes at the same time.
template <class... Args>
class Event {
public:
    using Handler = Delegate<Args...>;
    using List = std::vector<Handler>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Subscribe(const Handler& h) {
        Update([&](List& list) {
            list.push_back(h);
            return true;
        });
    }
    template <auto Method, class T>
    void Subscribe(T* target) {
        Subscribe(Handler::template Bind<Method>(target));
    }

    void Unsubscribe(const Handler& h) {
        Update([&](List& list) {
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                if (*it == h) {
                    list.erase(std::next(it).base());
                    return true;
                }
            }
            return false;
        });
    }
    template <auto Method, class T>
    void Unsubscribe(T* target) {
        Unsubscribe(Handler::template Bind<Method>(target));
    }

    /// Calls every handler of the current list once, in order.
    void Raise(Args... args) const {
        std::shared_ptr<const List> snapshot = list_.load(std::memory_order_acquire);
        if (!snapshot) return;
        for (const Handler& h : *snapshot) h(args...);
    }

    bool HasSubscribers() const {
        auto snapshot = list_.load(std::memory_order_acquire);
        return snapshot && !snapshot->empty();
    }
    std::size_t Count() const {
        auto snapshot = list_.load(std::memory_order_acquire);
        return snapshot ? snapshot->size() : 0;
    }
    /// The list as it stands now.
    std::shared_ptr<const List> Snapshot() const { return list_.load(std::memory_order_acquire); }
    /// Empties the list (tests).
    void Clear() { list_.store(nullptr, std::memory_order_release); }

private:
    template <class Edit>
    void Update(Edit edit) {
        std::shared_ptr<const List> current = list_.load(std::memory_order_acquire);
        for (;;) {
            auto next = current ? std::make_shared<List>(*current) : std::make_shared<List>();
            if (!edit(*next)) return;  // nothing to change: the list stays as it is
            std::shared_ptr<const List> desired = std::move(next);
            if (list_.compare_exchange_weak(current, desired, std::memory_order_acq_rel,
                                            std::memory_order_acquire))
                return;
        }
    }

    AtomicSharedPtr<const List> list_;
};

}  // namespace engine
