// SPDX-License-Identifier: MIT
// Planted: a call of the C library spelled as the C++ runtime's own names are.
extern "C" int __cxa_thread_atexit_impl(void (*call)(void*), void* object, void* handle);

namespace melvane {

void atThreadExit(void (*call)(void*)) {
  __cxa_thread_atexit_impl(call, nullptr, nullptr);
}

}  // namespace melvane
