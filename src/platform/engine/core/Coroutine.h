#pragma once
/// <coroutine>, also where the standard library only has it as std::experimental (libc++ 13,
/// which the web build's clang 14 uses): the names the engine uses, in std.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
