// The library's version: KD_VERSION_MAJOR, _MINOR, _PATCH and _STRING (keldraw/config.h).
#pragma once

#include "keldraw/config.h"
