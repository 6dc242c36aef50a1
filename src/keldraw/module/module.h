// The library as a module of its host: the version it was built as. Loading needs nothing
// else on this system: the dynamic loader runs the constructors of the library's process-wide
// objects (the processor probe among them) before the host can call it, and their
// destructors when it is unloaded or the process ends.
#pragma once

#include "keldraw/module/export.h"

// The version of the loaded library, "major.minor.patch": a host compares it with the
// KD_VERSION_STRING of the headers it was built with.
KD_API const char* KdGetVersion();
