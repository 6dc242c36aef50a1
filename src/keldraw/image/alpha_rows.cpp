/*
 * Integer-only loops over one row at a time, with no state kept between calls; n counts pixels,
 * not bytes, and zero does nothing.
 */
#include "keldraw/image/alpha_rows_p.h"

namespace kd {

void PremultiplyRow(BYTE* bgra, size_t n) {
  for (size_t i = 0; i < n; ++i, bgra += 4) {
    const uint32_t a = bgra[3];
    // At alpha 255 the product rounds back to the colour itself, so the pixel can stay as it is.
    if (a == 255) continue;
    for (int k = 0; k < 3; ++k) bgra[k] = PremultiplyChannel(bgra[k], a);
  }
}

void UnpremultiplyRow(const BYTE* src, BYTE* out, size_t n) {
  for (size_t i = 0; i < n; ++i, src += 4, out += 4) {
    const uint32_t a = src[3];
    for (int k = 0; k < 3; ++k) {
      // Capping p at a keeps the quotient within a byte: p = a gives exactly 255.
      const uint32_t p = src[k] < a ? src[k] : a;
      out[k] = a == 0 ? 0 : static_cast<BYTE>((p * 255 + a / 2) / a);
    }
    out[3] = static_cast<BYTE>(a);
  }
}

void CompositeRowOver(const BYTE* bgra, size_t n, const BYTE background[3], BYTE* bgr) {
  for (size_t i = 0; i < n; ++i, bgra += 4, bgr += 3) {
    const uint32_t clear = 255u - bgra[3];
    for (int k = 0; k < 3; ++k) {
      const uint32_t v = bgra[k] + PremultiplyChannel(background[k], clear);
      // Only a colour byte above its alpha can pass 255: 200 at alpha 100 over 255 gives 200 + 155
      // = 355, stored as 255.
      bgr[k] = static_cast<BYTE>(v < 255 ? v : 255);
    }
  }
}

// The buffers must not overlap from the same start: the first alpha written would replace the
// second pixel's blue before it is read.
void OpaqueRow(const BYTE* bgr, size_t n, BYTE* bgra) {
  for (size_t i = 0; i < n; ++i, bgr += 3, bgra += 4) {
    bgra[0] = bgr[0];
    bgra[1] = bgr[1];
    bgra[2] = bgr[2];
    bgra[3] = 255;
  }
}

}  // namespace kd
