#pragma once

#include <cstdint>
#include <exception>
#include <utility>

#include "engine/time/Coroutine.h"

namespace engine {

/// What a suspended routine waits for.
enum class WaitKind { none, seconds, nextFrame, endOfFrame };

/// A timed routine: a C++20 coroutine started on a component with StartRoutine.
///
///   Routine Blink() {
///       co_await WaitSeconds{0.5f};   // seconds of game time (≤ 0: the next frame)
///       co_await NextFrame{};         // the next frame's routine step
///       co_await EndOfFrame{};        // after this frame's render
///   }
///
/// Routines resume on the main thread, in the frame step for timed routines (after Update) or
/// at the end of the frame. Write routines as member functions; a lambda coroutine's captures
/// do not outlive the lambda.
class Routine {
public:
    struct promise_type {
        WaitKind kind = WaitKind::none;
        float seconds = 0;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    /// Hands the coroutine over to the scheduler.
    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_{};
};

namespace detail {
struct WaitAwaiter {
    WaitKind kind;
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().kind = kind;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits this many seconds of game time. A wait of zero or fewer seconds ends at the next frame.
struct WaitSeconds {
    float seconds;
    detail::WaitAwaiter operator co_await() const { return {WaitKind::seconds, seconds}; }
};
/// Waits until the routine step of the next frame.
struct NextFrame {
    detail::WaitAwaiter operator co_await() const { return {WaitKind::nextFrame, 0}; }
};
/// Waits until the end of the current frame (after rendering).
struct EndOfFrame {
    detail::WaitAwaiter operator co_await() const { return {WaitKind::endOfFrame, 0}; }
};

/// Names a running routine so it can be stopped. Empty when default-constructed, after the
/// routine ends or after StopRoutine.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

}  // namespace engine
