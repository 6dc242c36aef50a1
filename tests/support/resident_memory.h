// The process's resident memory, for tests that show what an operation keeps. Under
// AddressSanitizer the figures say little (its quarantine keeps freed memory, and the shadow
// of a large reservation is resident although the reservation is not), so such tests state
// them but check them only without it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define KD_RESIDENT_MEMORY_SAYS_LITTLE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KD_RESIDENT_MEMORY_SAYS_LITTLE 1
#endif
#endif

namespace kdtest {

#ifdef KD_RESIDENT_MEMORY_SAYS_LITTLE
constexpr bool kResidentMemoryCounts = false;
#else
constexpr bool kResidentMemoryCounts = true;
#endif

// A field of /proc/self/status in bytes ("VmRSS:", "VmHWM:"); -1 where there is none.
inline int64_t ProcessStatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::strlen(field)) * int64_t{1024};
  }
  return -1;
}

// How far the peak resident memory rises above the memory resident before `work` runs, in
// bytes; -1 where the system cannot reset the peak.
inline int64_t PeakGrowth(const std::function<void()>& work) {
  if (!(std::ofstream("/proc/self/clear_refs") << "5")) return -1;
  const int64_t before = ProcessStatusBytes("VmRSS:");
  work();
  const int64_t peak = ProcessStatusBytes("VmHWM:");
  return before < 0 || peak < 0 ? -1 : peak - before;
}

}  // namespace kdtest
