/*
 * Hands the host the version string compiled into the library.
 */
#include "keldraw/module/module.h"

#include "keldraw/module/version.h"

const char* KdGetVersion() { return KD_VERSION_STRING; }
