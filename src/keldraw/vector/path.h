// Anti-aliased paths: outlines in double coordinates filled and stroked through the context's
// brush, shield, texture and mask.
#pragma once

#include <cstdint>

// Which points a set of outlines encloses: those around which the outlines wind a non-zero
// number of times, or an odd number of times.
constexpr int32_t KD_FILL_NONZERO = 0;
constexpr int32_t KD_FILL_EVENODD = 1;
