// Random stored bytes for benchmark images, so that conditions and mixes have something to
// decide; the same seed gives the same image.
#pragma once

#include <random>

#include "keldraw/image/kel.h"

inline void FillWithNoise(PKel& image, unsigned seed) {
  std::mt19937 rng(seed);
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    BYTE* row = image.GetRowBits(y);
    for (LONG i = 0; i < image.GetLineBytes(); ++i) row[i] = BYTE(rng() >> 24);
  }
}
