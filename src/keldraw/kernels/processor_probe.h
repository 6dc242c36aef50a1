// The packed-integer flag: 1 when the eight-pixels-at-once path of the masked merges may
// run, else 0. Set once while the library is loaded, read-only afterwards, unlocked.
#pragma once

#include <cstdint>

namespace kd {

extern int32_t g_bPackedIntegers;

}  // namespace kd
