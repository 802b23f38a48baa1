// SPDX-License-Identifier: MIT
// Linked into the player of a sanitizer build alone. LeakSanitizer's check at exit starts a
// process to stop the threads, traces them and reads /proc, all of which the lockdown refuses:
// the player turns it off (its code is leak-checked where the tests run it in-process) rather
// than keep a hole in the lockdown for it.
extern "C" int __lsan_is_turned_off() {  // NOLINT(bugprone-reserved-identifier): the runtime's
  return 1;
}
