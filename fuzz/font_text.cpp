// Fuzzes fonts and text together. The input is a flag byte, a text length byte, the text, and
// then either a whole font file (flag bit 0 clear) or patches to DejaVu Sans, where the
// machine has it (bit 0 set): five bytes each, a 32-bit offset into the file and the byte
// to put there, so that mutations reach deep into a real font's tables. Any font either
// fails to load or measures and draws every text; drawing changes no pixel outside the
// measured ink box.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_input.h"
#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/text/font.h"

namespace {

constexpr const char* kPatchedFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr LONG kWidth = 48, kHeight = 24;

using kdfuzz::Check;

const std::vector<uint8_t>& PatchBase() {
  static const std::vector<uint8_t> bytes = [] {
    std::ifstream file(kPatchedFont, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), {});
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  const size_t textBytes = data[1] < size - 2 ? data[1] : size - 2;
  const char* text = reinterpret_cast<const char*>(data + 2);
  const uint8_t* rest = data + 2 + textBytes;
  const size_t restBytes = size - 2 - textBytes;

  std::vector<uint8_t> font;
  if (flags & 1) {
    font = PatchBase();
    if (font.empty()) return 0;
    for (size_t i = 0; i + 5 <= restBytes; i += 5) {
      const uint32_t at = uint32_t{rest[i]} | uint32_t{rest[i + 1]} << 8 |
                          uint32_t{rest[i + 2]} << 16 | uint32_t{rest[i + 3]} << 24;
      font[at % font.size()] = rest[i + 4];
    }
  } else {
    font.assign(rest, rest + restBytes);
  }
  // Sizes 1 to 64: larger ones only slow the fuzzing down.
  const int32_t pixels = 1 + ((flags >> 2) & 63);
  PFont face;
  if (!face.CreateFromMemory(font.data(), font.size(), pixels)) {
    Check(face.IsEmpty() == TRUE);
    return 0;
  }
  KdTextExtent extent;
  Check(face.MeasureText(text, textBytes, &extent) == 1);

  PKelDraw dc;
  Check(dc.CreateImage(KD_TYPE_GRAY8, kWidth, kHeight, 0, nullptr, 0, 0, 15, 0, 0) == 1);
  dc.Clear(255);
  PBrush brush;
  brush.CreateSolidBrush(0);
  dc.SelectBrush(&brush);
  if (flags & 2) dc.EnableRepeat(TRUE);
  const LONG x = static_cast<LONG>(flags % 7) - 3, y = static_cast<LONG>(flags % 5) - 2;
  dc.Validate();
  Check(KdDrawText(&dc, x, y, text, textBytes, &face) == 1);
  CRect changed;
  if (!dc.IsEnableRepeat() && dc.GetInvalidateRect(&changed)) {
    Check(changed.left >= x + extent.ink.left && changed.right <= x + extent.ink.right);
    Check(changed.top >= y + extent.ink.top && changed.bottom <= y + extent.ink.bottom);
  }
  dc.SelectBrush(nullptr);
  return 0;
}
