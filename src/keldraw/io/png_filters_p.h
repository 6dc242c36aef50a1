// The five row filters of PNG files and the choice among them by the smallest bytes.
#pragma once

#include <cstddef>

#include "keldraw/platform/types.h"

namespace kd {

constexpr int kFilterNone = 0, kFilterSub = 1, kFilterUp = 2, kFilterAverage = 3,
              kFilterPaeth = 4, kFilterCount = 5;

// Writes the filter's byte and the n filtered bytes of row (above it the row up, zeros above
// the first row) into out, n + 1 bytes; bpp is the distance of a byte to the same byte of the
// pixel to its left, at least 1. Returns how many of the filtered bytes are zero.
size_t FilterRow(int filter, const BYTE* row, const BYTE* up, size_t n, int bpp, BYTE* out);

// Filters the row, as FilterRow, with the filter whose bytes, read as signed numbers, have
// the smallest sum of magnitudes (the usual choice).
size_t FilterBest(const BYTE* row, const BYTE* up, size_t n, int bpp, BYTE* out);

}  // namespace kd
