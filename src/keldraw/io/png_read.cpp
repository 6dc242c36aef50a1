// Reading PNG files into images (png_stream_p.h: how libpng is called).
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include "keldraw/image/alpha_rows_p.h"
#include "keldraw/image/image_access_p.h"
#include "keldraw/io/codecs_p.h"
#include "keldraw/io/png_stream_p.h"
#include "keldraw/io/row_blocks_p.h"

namespace kd {
namespace {

using pngio::OnError;
using pngio::OnWarning;
using pngio::PngStream;

// Deflate packs at most 1032 bytes into one (a run of 258 in two bits): image data shorter
// than the rows it declares / 1032 cannot hold them.
constexpr uint64_t kMaxInflateRatio = 1032;

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* stream = static_cast<PngStream*>(png_get_io_ptr(png));
  if (length > stream->size - stream->offset) png_error(png, "the file is cut short");
  std::memcpy(out, stream->input + stream->offset, length);
  stream->offset += length;
}

// What the header chunks say.
struct PngHeader {
  png_uint_32 width, height;
  int colour, depth;
  bool interlaced;
  RGBQUAD palette[256];
  int paletteCount;
  BYTE entryAlpha[256];  // per palette entry, 255 where the file gives none
  bool hasTrns;          // a transparency chunk: entry alphas, or one transparent colour
  png_uint_32 xPelsPerMeter, yPelsPerMeter;
};

struct PngReader {
  PngStream stream;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Reads the chunks up to the image data.
bool ReadHeader(PngReader* r, PngHeader* h) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_set_read_fn(r->png, &r->stream, ReadFromMemory);
  // libpng refuses only what no image can be; the caller's limits are checked on the size
  // read, so that the report can say what the file declares.
  png_set_user_limits(r->png, KD_MAX_IMAGE_SIDE, KD_MAX_IMAGE_SIDE);
  png_set_chunk_malloc_max(r->png, 8u << 20);
  png_read_info(r->png, r->info);
  h->width = png_get_image_width(r->png, r->info);
  h->height = png_get_image_height(r->png, r->info);
  h->colour = png_get_color_type(r->png, r->info);
  h->depth = png_get_bit_depth(r->png, r->info);
  h->interlaced = png_get_interlace_type(r->png, r->info) != PNG_INTERLACE_NONE;
  h->paletteCount = 0;
  std::memset(h->palette, 0, sizeof h->palette);
  std::memset(h->entryAlpha, 255, sizeof h->entryAlpha);
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_PLTE(r->png, r->info, &entries, &count) && count > 0) {
    if (count > 256) count = 256;
    for (int i = 0; i < count; ++i) {
      h->palette[i] = RGBQUAD{entries[i].blue, entries[i].green, entries[i].red, 0};
    }
    h->paletteCount = count;
  }
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  h->hasTrns = png_get_tRNS(r->png, r->info, &alphas, &alphaCount, nullptr) != 0;
  if (h->hasTrns && h->colour == PNG_COLOR_TYPE_PALETTE && alphas != nullptr) {
    for (int i = 0; i < alphaCount && i < 256; ++i) h->entryAlpha[i] = alphas[i];
  }
  png_uint_32 xRes = 0, yRes = 0;
  int unit = 0;
  h->xPelsPerMeter = h->yPelsPerMeter = 0;
  if (png_get_pHYs(r->png, r->info, &xRes, &yRes, &unit) && unit == PNG_RESOLUTION_METER &&
      xRes <= 0x7FFFFFFF && yRes <= 0x7FFFFFFF) {
    h->xPelsPerMeter = xRes;
    h->yPelsPerMeter = yRes;
  }
  return true;
}

// How rows go from libpng's layout into the image.
enum class RowMode {
  kCopy,     // the file's bits are the image's (1-, 4- and 8-bit palette and grey, and
             // samples libpng has put in the image's layout)
  kNibbles,  // 2-bit samples, one a byte, packed as nibbles (grey levels times 5)
  kComposite,  // samples with an alpha channel, composited over the background
  kPremultiply,  // blue, green, red, alpha bytes, premultiplied into type 10
};

struct PngRowLayout {
  RowMode mode;
  int32_t type;
  int32_t bits;  // of an image pixel
  // The transforms asked of libpng.
  bool pack2, expandGrey, alphaFromKey, stripAlpha, greyToColour, expandPalette, strip16;
  bool greyLevels;         // kNibbles: scale levels to the 16-grey ramp
  int channels;            // kComposite: samples a pixel in libpng's row, alpha last
  bool wide;               // 16-bit samples
  uint32_t background[3];  // blue, green, red at the samples' depth
};

bool StartRows(PngReader* r, const PngRowLayout& plan, size_t* rowBytes) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  if (plan.pack2) png_set_packing(r->png);
  if (plan.expandGrey) png_set_expand_gray_1_2_4_to_8(r->png);
  if (plan.alphaFromKey) png_set_tRNS_to_alpha(r->png);
  if (plan.stripAlpha) png_set_strip_alpha(r->png);
  if (plan.greyToColour) png_set_gray_to_rgb(r->png);
  if (plan.expandPalette) png_set_palette_to_rgb(r->png);
  if (plan.strip16) png_set_strip_16(r->png);
  png_set_bgr(r->png);
  png_set_swap(r->png);
  png_read_update_info(r->png, r->info);
  *rowBytes = png_get_rowbytes(r->png, r->info);
  return true;
}

bool ReadRow(PngReader* r, BYTE* row) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_read_row(r->png, row, nullptr);
  return true;
}

uint32_t Sample(const BYTE* p, bool wide) { return wide ? p[0] | uint32_t{p[1]} << 8 : p[0]; }

// Clears the bits of a row's last byte that lie past its pixels.
void ClearPastWidth(BYTE* row, png_uint_32 width, int bits) {
  const size_t used = size_t{width} * bits;
  if (used % 8 != 0) row[used / 8] &= static_cast<BYTE>(0xFF00 >> (used % 8));
}

// A row of `width` pixels from libpng's layout into the image's.
void ConvertRow(const PngRowLayout& plan, const BYTE* src, png_uint_32 width, BYTE* dst) {
  switch (plan.mode) {
    case RowMode::kCopy:
      std::memcpy(dst, src, (size_t{width} * plan.bits + 7) / 8);
      ClearPastWidth(dst, width, plan.bits);
      return;
    case RowMode::kNibbles:
      for (png_uint_32 x = 0; x < width; ++x) {
        const BYTE v = static_cast<BYTE>(plan.greyLevels ? src[x] * 5 : src[x]);
        if (x % 2 == 0) {
          dst[x / 2] = static_cast<BYTE>(v << 4);
        } else {
          dst[x / 2] |= v;
        }
      }
      return;
    case RowMode::kPremultiply:
      std::memcpy(dst, src, size_t{width} * 4);
      PremultiplyRow(dst, width);
      return;
    case RowMode::kComposite:
      break;
  }
  const size_t step = plan.wide ? 2 : 1;
  const int colours = plan.channels - 1;
  for (png_uint_32 x = 0; x < width; ++x, src += plan.channels * step) {
    const uint32_t a = Sample(src + colours * step, plan.wide);
    for (int i = 0; i < colours; ++i, dst += step) {
      const uint32_t c = Sample(src + i * step, plan.wide);
      if (plan.wide) {
        const uint16_t v = Composite16(c, a, plan.background[i]);
        dst[0] = static_cast<BYTE>(v);
        dst[1] = static_cast<BYTE>(v >> 8);
      } else {
        dst[0] = Composite8(c, a, plan.background[i]);
      }
    }
  }
}

// The image type and row conversion for a file, and the palette it gets.
PngRowLayout ChooseRowLayout(const PngHeader& h, const KdReadOptions& options, bool hasAlpha,
                 RGBQUAD* palette) {
  PngRowLayout plan{};
  plan.wide = h.depth == 16;
  if (hasAlpha && options.alpha == KD_ALPHA_KEEP) {
    // Every kind of file as blue, green, red, alpha bytes (16-bit samples by their high byte).
    plan.type = KD_TYPE_RGBA32;
    plan.bits = 32;
    plan.mode = RowMode::kPremultiply;
    plan.expandPalette = h.colour == PNG_COLOR_TYPE_PALETTE;
    plan.expandGrey = (h.colour & PNG_COLOR_MASK_COLOR) == 0 && h.depth < 8;
    plan.alphaFromKey = h.hasTrns;
    plan.greyToColour = (h.colour & PNG_COLOR_MASK_COLOR) == 0;
    plan.strip16 = plan.wide;
    return plan;
  }
  const bool composite = hasAlpha && options.alpha == KD_ALPHA_COMPOSITE;
  const uint32_t bg[3] = {GetBValue(options.background), GetGValue(options.background),
                          GetRValue(options.background)};
  for (int i = 0; i < 3; ++i) plan.background[i] = plan.wide ? bg[i] * 257 : bg[i];
  const bool greyBackground = bg[0] == bg[1] && bg[1] == bg[2];
  const bool grey = (h.colour & PNG_COLOR_MASK_COLOR) == 0;
  std::memcpy(palette, h.palette, sizeof h.palette);
  if (h.colour == PNG_COLOR_TYPE_PALETTE ||
      (h.colour == PNG_COLOR_TYPE_GRAY && !composite && h.depth < 16)) {
    plan.type = h.depth == 1   ? KD_TYPE_MONO
                : h.depth == 8 ? (grey ? KD_TYPE_GRAY8 : KD_TYPE_PAL8)
                               : (grey ? KD_TYPE_GRAY4 : KD_TYPE_PAL4);
    plan.bits = h.depth == 2 ? 4 : h.depth;
    plan.mode = h.depth == 2 ? RowMode::kNibbles : RowMode::kCopy;
    plan.pack2 = h.depth == 2;
    plan.greyLevels = grey;
    if (composite) {  // a palette file: its entries are composited
      for (int i = 0; i < h.paletteCount; ++i) {
        const BYTE a = h.entryAlpha[i];
        palette[i].rgbBlue = Composite8(palette[i].rgbBlue, a, bg[0]);
        palette[i].rgbGreen = Composite8(palette[i].rgbGreen, a, bg[1]);
        palette[i].rgbRed = Composite8(palette[i].rgbRed, a, bg[2]);
      }
    }
    return plan;
  }
  plan.type = plan.wide                                ? KD_TYPE_RGB48
              : grey && (!composite || greyBackground) ? KD_TYPE_GRAY8
                                                       : KD_TYPE_RGB24;
  plan.bits = plan.type == KD_TYPE_RGB48 ? 48 : plan.type == KD_TYPE_GRAY8 ? 8 : 24;
  plan.mode = composite ? RowMode::kComposite : RowMode::kCopy;
  plan.expandGrey = grey && h.depth < 8;
  plan.alphaFromKey = composite && h.hasTrns;
  plan.stripAlpha = !composite && (h.colour & PNG_COLOR_MASK_ALPHA) != 0;
  plan.greyToColour = grey && plan.type != KD_TYPE_GRAY8;
  plan.channels = (plan.type == KD_TYPE_GRAY8 ? 1 : 3) + (composite ? 1 : 0);
  return plan;
}

bool HasAlpha(const PngHeader& h) {
  if ((h.colour & PNG_COLOR_MASK_ALPHA) != 0) return true;
  if (!h.hasTrns) return false;
  if (h.colour != PNG_COLOR_TYPE_PALETTE) return true;
  for (int i = 0; i < h.paletteCount; ++i) {
    if (h.entryAlpha[i] != 255) return true;
  }
  return false;
}

// One pass of the rows: all of them, or one of the seven of an interlaced file, whose pixel
// (i, j) is image pixel (x0 + (i << xShift), y0 + (j << yShift)).
struct Pass {
  png_uint_32 x0, y0, columns, rows;
  int xShift, yShift;
};

int PassesOf(const PngHeader& h, Pass* passes) {
  if (!h.interlaced) {
    passes[0] = Pass{0, 0, h.width, h.height, 0, 0};
    return 1;
  }
  int count = 0;
  for (int p = 0; p < PNG_INTERLACE_ADAM7_PASSES; ++p) {
    const Pass pass{static_cast<png_uint_32>(PNG_PASS_START_COL(p)),
                    static_cast<png_uint_32>(PNG_PASS_START_ROW(p)),
                    PNG_PASS_COLS(h.width, p),
                    PNG_PASS_ROWS(h.height, p),
                    PNG_PASS_COL_SHIFT(p),
                    PNG_PASS_ROW_SHIFT(p)};
    if (pass.columns > 0 && pass.rows > 0) passes[count++] = pass;  // libpng skips the others
  }
  return count;
}

size_t PackedBytes(png_uint_32 pixels, int bits) { return (size_t{pixels} * bits + 7) / 8; }

// The bytes of the image data chunks, clamped to the data there is.
uint64_t ImageDataBytes(const DecodeJob& job) {
  uint64_t total = 0;
  for (size_t at = 8; at + 8 <= job.size;) {
    const BYTE* p = job.data + at;
    const uint64_t length = uint64_t{p[0]} << 24 | uint64_t{p[1]} << 16 | uint64_t{p[2]} << 8 | p[3];
    if (std::memcmp(p + 4, "IDAT", 4) == 0) total += std::min<uint64_t>(length, job.size - at - 8);
    if (std::memcmp(p + 4, "IEND", 4) == 0) break;
    at += static_cast<size_t>(std::min<uint64_t>(length + 12, job.size - at));
  }
  return total;
}

// The filtered rows the header declares, a filter byte each, at the file's own depth.
uint64_t DeclaredRowBytes(const PngHeader& h, const Pass* passes, int count) {
  const int samples = h.colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                      : h.colour == PNG_COLOR_TYPE_RGB      ? 3
                      : h.colour == PNG_COLOR_TYPE_RGBA     ? 4
                                                            : 1;
  uint64_t total = 0;
  for (int p = 0; p < count; ++p) {
    total += uint64_t{passes[p].rows} * (1 + PackedBytes(passes[p].columns, samples * h.depth));
  }
  return total;
}

// Puts `count` packed pixels of `bits` each at pixels x0, x0 + (1 << shift), ... of a row
// that holds zero there.
void PutPixels(const BYTE* src, png_uint_32 count, int bits, BYTE* row, png_uint_32 x0, int shift) {
  if (shift == 0) {
    std::memcpy(row + size_t{x0} * bits / 8, src, PackedBytes(count, bits));
    return;
  }
  const size_t bytes = static_cast<size_t>(bits) / 8;
  for (png_uint_32 i = 0; i < count; ++i) {
    const size_t x = x0 + (size_t{i} << shift);
    if (bytes > 0) {
      std::memcpy(row + x * bytes, src + i * bytes, bytes);
      continue;
    }
    const size_t from = size_t{i} * bits, to = x * bits;  // bit positions, high bit first
    const int value = (src[from / 8] >> (8 - bits - from % 8)) & ((1 << bits) - 1);
    row[to / 8] |= static_cast<BYTE>(value << (8 - bits - to % 8));
  }
}

bool Fail(const DecodeJob& job, const PngReader& r, const char* what) {
  job.report->message = std::string(what);
  if (r.stream.message[0] != '\0') job.report->message += std::string(": ") + r.stream.message;
  return false;
}

// The image a file makes.
struct Made {
  int32_t type, width, height;
  const RGBQUAD* palette;
  int32_t paletteCount;
  int32_t xPelsPerMeter, yPelsPerMeter;
};

// The rows of a file without interlacing, decoded straight into the image, which is made
// without clearing: each row's pages are touched as it arrives.
bool ReadRows(const DecodeJob& job, PngReader& r, const PngRowLayout& plan, const Made& made,
              BYTE* fileRow, size_t fileRowBytes, PKel* image) {
  if (!ImageAccess::CreateUnfilled(image, made.type, made.width, made.height, made.palette,
                                   made.paletteCount, made.xPelsPerMeter, made.yPelsPerMeter)) {
    return Fail(job, r, "out of memory for the image");
  }
  const png_uint_32 width = static_cast<png_uint_32>(made.width);
  const size_t used = PackedBytes(width, plan.bits);
  const size_t line = static_cast<size_t>(image->GetLineBytes());
  // Where libpng's layout is the image's, or premultiplying it is, libpng writes into the
  // image row itself.
  const bool premultiply = plan.mode == RowMode::kPremultiply;
  const bool direct = (plan.mode == RowMode::kCopy || premultiply) && fileRowBytes <= line;
  for (LONG y = 0; y < made.height; ++y) {
    BYTE* row = image->GetRowBits(y);
    if (!ReadRow(&r, direct ? row : fileRow)) return Fail(job, r, "the PNG image data is damaged");
    if (!direct) ConvertRow(plan, fileRow, width, row);
    else if (premultiply) PremultiplyRow(row, width);
    else ClearPastWidth(row, width, plan.bits);
    std::memset(row + used, 0, line - used);
  }
  return true;
}

// The seven passes of an interlaced file, kept as they arrive; the image is made once all
// have, since a pass spreads over every eighth row.
bool ReadPasses(const DecodeJob& job, PngReader& r, const PngRowLayout& plan, const Pass* passes,
                int passCount, const Made& made, BYTE* fileRow, PKel* image) {
  size_t declared = 0;
  for (int p = 0; p < passCount; ++p)
    declared += passes[p].rows * PackedBytes(passes[p].columns, plan.bits);
  RowBlocks rows(declared);
  for (int p = 0; p < passCount; ++p) {
    for (png_uint_32 y = 0; y < passes[p].rows; ++y) {
      if (!ReadRow(&r, fileRow)) return Fail(job, r, "the PNG image data is damaged");
      BYTE* row = rows.Append(PackedBytes(passes[p].columns, plan.bits));
      if (row == nullptr) return Fail(job, r, "out of memory for the PNG rows");
      ConvertRow(plan, fileRow, passes[p].columns, row);
    }
  }
  if (!image->CreateImage(made.type, made.width, made.height, 0, made.palette, made.paletteCount,
                          0, 15, made.xPelsPerMeter, made.yPelsPerMeter)) {
    return Fail(job, r, "out of memory for the image");
  }
  size_t next = 0;
  for (int p = 0; p < passCount; ++p) {
    const Pass& pass = passes[p];
    for (png_uint_32 j = 0; j < pass.rows; ++j) {
      BYTE* target = image->GetRowBits(static_cast<LONG>(pass.y0 + (j << pass.yShift)));
      PutPixels(rows.Row(next++), pass.columns, plan.bits, target, pass.x0, pass.xShift);
    }
  }
  return true;
}

}  // namespace

bool DecodePng(const DecodeJob& job, PKel* image) {
  PngReader r;
  r.stream.input = job.data;
  r.stream.size = job.size;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.stream, OnError, OnWarning);
  if (r.png != nullptr) r.info = png_create_info_struct(r.png);
  if (r.info == nullptr) return Fail(job, r, "out of memory for the PNG reader");
  PngHeader h;
  if (!ReadHeader(&r, &h)) return Fail(job, r, "not a readable PNG image");
  if (!SizeWithinLimits(job, h.width, h.height)) return false;
  const bool hasAlpha = HasAlpha(h);
  job.report->hadAlpha = hasAlpha ? 1 : 0;
  Pass passes[PNG_INTERLACE_ADAM7_PASSES];
  const int passCount = PassesOf(h, passes);
  const uint64_t data = ImageDataBytes(job);
  if (DeclaredRowBytes(h, passes, passCount) > data * kMaxInflateRatio + kMaxInflateRatio) {
    job.report->message = "the PNG file's image data (" + std::to_string(data) +
                          " bytes) cannot hold the " + std::to_string(h.width) + " x " +
                          std::to_string(h.height) + " image it declares";
    return false;
  }
  RGBQUAD palette[256];
  const PngRowLayout plan = ChooseRowLayout(h, *job.options, hasAlpha, palette);
  size_t fileRowBytes = 0;
  if (!StartRows(&r, plan, &fileRowBytes)) return Fail(job, r, "not a readable PNG image");
  // A palette file opened with its alpha kept has its entries expanded into the pixels.
  const bool ownPalette = h.colour == PNG_COLOR_TYPE_PALETTE && plan.bits <= 8;
  const Made made{plan.type, static_cast<int32_t>(h.width), static_cast<int32_t>(h.height),
                  ownPalette ? palette : nullptr, ownPalette ? h.paletteCount : 0,
                  static_cast<int32_t>(h.xPelsPerMeter), static_cast<int32_t>(h.yPelsPerMeter)};
  try {
    std::vector<BYTE> fileRow(fileRowBytes);
    return h.interlaced
               ? ReadPasses(job, r, plan, passes, passCount, made, fileRow.data(), image)
               : ReadRows(job, r, plan, made, fileRow.data(), fileRowBytes, image);
  } catch (const std::bad_alloc&) {
    return Fail(job, r, "out of memory for the PNG rows");
  }
}

}  // namespace kd
