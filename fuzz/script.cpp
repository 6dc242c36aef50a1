// Fuzz target for the script reader and interpreter: any bytes are run as a script with
// file access off (saves are still encoded, in memory) and small limits, so every input
// finishes fast. Any crash, leak or sanitizer report is a fault; errors are expected.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if __has_include("keldraw/interpreter.h")
#include <sstream>
#include <string>

#include "keldraw/interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const kdhost::HostOptions options = [] {
    kdhost::HostOptions o;
    o.fileAccess = false;
    o.limits.maxSide = 256;
    o.limits.maxPixels = 1 << 16;
    o.limits.maxTotalPixels = 1 << 20;
    o.limits.maxSpan = 4096;
    o.limits.maxPenSize = 64;
    o.limits.maxObjects = 64;
    o.limits.maxStamps = 1 << 16;
    o.limits.maxWork = 1 << 21;
    o.limits.maxScriptWork = 1 << 23;
    return o;
  }();
  kdhost::Interpreter interpreter(options);
  std::ostringstream errors;
  interpreter.Run("fuzz.kds", std::string(reinterpret_cast<const char*>(data), size), errors);
  return 0;
}

#else

// The interpreter lives in the host's library, which builds only with KELDRAW_TOOLS=ON.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::fprintf(stderr, "fuzz_script needs the keldraw host: configure with KELDRAW_TOOLS=ON\n");
  std::exit(1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }

#endif
