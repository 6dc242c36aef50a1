// The processor probe's flag and its internals (not installed: a host has no use for them).
#pragma once

#include <cstdint>

#include "keldraw/platform/system_info_p.h"

namespace kd {

// The packed-integer flag: 1 when the eight-pixels-at-once path of the masked merges may
// run, else 0. Set once while the library is loaded, read-only afterwards, unlocked.
extern int32_t g_bPackedIntegers;

// The probe's decision from its inputs: the system version, the system information and a
// reader of the feature word (EDX of identification function 1). The reader runs only when
// the processor is of the x86 family and new enough; a null reader counts as "no feature".
int32_t ProbePackedIntegers(DWORD version, const SYSTEM_INFO& info, uint32_t (*readFeatures)());

}  // namespace kd

namespace kd::test {

// Forces the packed-integer flag to 0 or 1 (any other value counts as 1) so that one test
// binary can compare both kernel paths; returns the value it replaced.
int32_t ForcePackedIntegers(int32_t value);

}  // namespace kd::test
