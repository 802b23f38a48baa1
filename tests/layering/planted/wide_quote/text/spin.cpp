// SPDX-License-Identifier: MIT
// Planted: a wide character literal of a quote, which a reader of the text may take for the start
// of a string that hides the inline system call after it.
namespace melvane {

wchar_t quoteAndCall() {
  const wchar_t quote = L'"';
  asm volatile("syscall" : : "a"(24L) : "rcx", "r11", "memory");
  return quote;
}

}  // namespace melvane
