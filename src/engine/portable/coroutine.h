#pragma once

// The coroutine library under one name, `engine::coro`: the standard <coroutine>, or the
// Coroutines TS header of libc++ 13 (the web toolchain's), which has the same types in
// std::experimental.
//
// GLIMMERFEN_SYMMETRIC_TRANSFER says whether an awaiter may hand control straight to
// another coroutine (`await_suspend` returning a handle). That needs a guaranteed tail call,
// which WebAssembly has only with the tail-call feature, missing from older browsers (iOS
// Safari before 18.2); there the scheduler resumes the next coroutine itself in a loop.
// Defined to 0 or 1 by the build; by default on everywhere but WebAssembly.

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif

#ifndef GLIMMERFEN_SYMMETRIC_TRANSFER
#if defined(__wasm__)
#define GLIMMERFEN_SYMMETRIC_TRANSFER 0
#else
#define GLIMMERFEN_SYMMETRIC_TRANSFER 1
#endif
#endif
