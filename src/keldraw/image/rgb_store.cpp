/*
 * Packs a line of three-byte colours into the stored layout of one pixel type. Only the indexed
 * cases use nearest, so it may be null for the others; its cache carries over between calls.
 */
#include "keldraw/image/rgb_store_p.h"

#include <algorithm>

#include "keldraw/image/palette_p.h"

namespace kd {

void StoreRgbRow(int32_t type, const BYTE* bgr, int64_t n, BYTE* row, NearestEntry* nearest) {
  switch (type) {
    case KD_TYPE_MONO:
      for (int64_t i = 0; i < n; i += 8) {
        BYTE byte = 0;
        // Stopping at n leaves zero bits behind the last pixel: with n = 10 the second byte holds
        // pixels 8 and 9 in bits 7 and 6.
        for (int64_t k = i; k < std::min(i + 8, n); ++k)
          byte |= static_cast<BYTE>((nearest->Find(bgr[3 * k], bgr[3 * k + 1], bgr[3 * k + 2]) & 1)
                                    << (7 - (k - i)));
        row[i / 8] = byte;
      }
      break;
    case KD_TYPE_PAL4:
    case KD_TYPE_GRAY4:
      for (int64_t i = 0; i < n; i += 2) {
        const BYTE high = nearest->Find(bgr[3 * i], bgr[3 * i + 1], bgr[3 * i + 2]);
        // With odd n the last byte has no second pixel; the test keeps the read inside bgr.
        const BYTE low =
            i + 1 < n ? nearest->Find(bgr[3 * i + 3], bgr[3 * i + 4], bgr[3 * i + 5]) : 0;
        row[i / 2] = static_cast<BYTE>(high << 4 | (low & 15));
      }
      break;
    case KD_TYPE_PAL8:
      for (int64_t i = 0; i < n; ++i, bgr += 3) row[i] = nearest->Find(bgr[0], bgr[1], bgr[2]);
      break;
    case KD_TYPE_GRAY8:
      for (int64_t i = 0; i < n; ++i, bgr += 3) row[i] = GreyOf(bgr[2], bgr[1], bgr[0]);
      break;
    case KD_TYPE_RGB24:
      std::memcpy(row, bgr, static_cast<size_t>(n * 3));
      break;
    case KD_TYPE_RGB555:
    case KD_TYPE_RGB565: {
      const Fields16 f = FieldsOf(type);
      for (int64_t i = 0; i < n; ++i, bgr += 3, row += 2) {
        // On 5-6-5, blue 255, green 128, red 0 narrow to 31, 32, 0, so v is 0x041F, stored as 1F
        // 04.
        const uint32_t v = Narrow8(bgr[0], 31) | Narrow8(bgr[1], f.greenMax) << 5 |
                           Narrow8(bgr[2], 31) << f.redShift;
        row[0] = static_cast<BYTE>(v);
        row[1] = static_cast<BYTE>(v >> 8);
      }
      break;
    }
    case KD_TYPE_RGB32:
    case KD_TYPE_RGBA32: {
      // A colour from a type without alpha is opaque on type 10.
      const BYTE fourth = type == KD_TYPE_RGBA32 ? 255 : 0;
      for (int64_t i = 0; i < n; ++i, bgr += 3, row += 4) {
        row[0] = bgr[0], row[1] = bgr[1], row[2] = bgr[2], row[3] = fourth;
      }
      break;
    }
    default:  // KD_TYPE_RGB48
      // Equal bytes make v * 257 in either byte order: 0x80 gives 0x8080.
      for (int64_t i = 0; i < 3 * n; ++i, row += 2) row[0] = row[1] = bgr[i];
      break;
  }
}

}  // namespace kd
