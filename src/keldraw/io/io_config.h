// The image file formats this build reads and writes: KD_IO_PNG and KD_IO_JPEG
// (keldraw/config.h).
#pragma once

#include "keldraw/config.h"
