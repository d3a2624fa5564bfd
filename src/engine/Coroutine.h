#pragma once
// The coroutine types the sequences use. Compilers whose C++ library still keeps them in
// <experimental/coroutine> (the WebAssembly toolchain's clang 14 with libc++ 14) get the same
// names in std, where <coroutine> puts them in every other build.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
