#pragma once

// The C++20 coroutine library types the engine's routines use, as std::coroutine_handle,
// std::suspend_always and friends. A standard library that predates <coroutine> (libc++ 13,
// which the browser build's Emscripten ships) still has them in <experimental/coroutine>,
// and its compiler accepts coroutines against those; there they are brought into std under
// their C++20 names, so routine code reads the same on every target.

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>

namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
