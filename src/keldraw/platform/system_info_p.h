// System information and version as the processor probe and the memory blocks need them, and
// the processor identification instruction on x86.
#pragma once

#include <cstdint>

#include "keldraw/platform/types.h"

// wProcessorArchitecture values. Both x86 and x86-64 report PROCESSOR_ARCHITECTURE_INTEL:
// the probe treats the whole x86 family alike, and on x86-64 the identification instruction
// answers exactly as it does on x86.
#ifndef PROCESSOR_ARCHITECTURE_INTEL
constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
#endif
#ifndef PROCESSOR_ARCHITECTURE_ARM
constexpr WORD PROCESSOR_ARCHITECTURE_ARM = 5;
#endif
#ifndef PROCESSOR_ARCHITECTURE_ARM64
constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
#endif
#ifndef PROCESSOR_ARCHITECTURE_UNKNOWN
constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;
#endif

// dwProcessorType values of the x86 family, by the processor's family number.
#ifndef PROCESSOR_INTEL_386
constexpr DWORD PROCESSOR_INTEL_386 = 386;
#endif
#ifndef PROCESSOR_INTEL_486
constexpr DWORD PROCESSOR_INTEL_486 = 486;
#endif
#ifndef PROCESSOR_INTEL_PENTIUM
constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;
#endif

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;   // first field: the probe reads it as the first 16 bits
  WORD wReserved;
  DWORD dwPageSize;              // bytes in a page of memory
  DWORD dwProcessorType;         // x86: 386, 486 or 586 (family 5 and later); elsewhere 0
  DWORD dwAllocationGranularity; // where mappings may start: one page here
  WORD wProcessorLevel;          // x86: the family number (with its extension); elsewhere 0
  WORD wProcessorRevision;       // x86: model and stepping, model in the high byte
};

// Read once and kept; every call copies the same answers.
void GetSystemInfo(SYSTEM_INFO* info);

// The system version: low byte major, next byte minor, high word the build. The high bit is
// always clear, the mark of the NT family of versions. Here the numbers are the running
// kernel's release (for "6.8.12" major 6, minor 8, build 12), 0 where it cannot be read.
DWORD GetVersion();

#if defined(__i386__) || defined(__x86_64__)
namespace kd {

// Runs the processor identification instruction for `leaf` (sub-leaf 0) and stores EAX, EBX,
// ECX, EDX in regs; false, with regs zeroed, when the processor does not have that leaf.
bool Cpuid(uint32_t leaf, uint32_t regs[4]);

}  // namespace kd
#endif
