// PNG files through libpng. libpng reports errors by a long jump back to the setjmp of the
// function that started the call, so every call into libpng that can fail runs in a small
// function holding only plain data, and the C++ objects live in its callers.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "keldraw/io/codecs_p.h"

namespace kd {
namespace {

struct PngStream {
  const BYTE* input = nullptr;
  size_t size = 0;
  size_t offset = 0;
  std::vector<BYTE>* output = nullptr;
  char message[200] = "";
};

void OnError(png_structp png, png_const_charp message) {
  auto* stream = static_cast<PngStream*>(png_get_error_ptr(png));
  std::snprintf(stream->message, sizeof stream->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* stream = static_cast<PngStream*>(png_get_io_ptr(png));
  if (length > stream->size - stream->offset) png_error(png, "the file is cut short");
  std::memcpy(out, stream->input + stream->offset, length);
  stream->offset += length;
}

void WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* stream = static_cast<PngStream*>(png_get_io_ptr(png));
  try {
    stream->output->insert(stream->output->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void FlushNothing(png_structp) {}

// ---------------------------------------------------------------- reading

// What the header chunks say, and the layout of the rows libpng hands over.
struct PngHeader {
  png_uint_32 width, height;
  int colour, depth;
  bool interlaced;
  RGBQUAD palette[256];
  int paletteCount;
  BYTE entryAlpha[256];  // per palette entry, 255 where the file gives none
  bool hasTrns;          // a transparency chunk: entry alphas, or one transparent colour
  png_color_16 transparent;
  png_uint_32 xPelsPerMeter, yPelsPerMeter;
  size_t rowBytes;  // of a row as libpng delivers it (after the transforms below)
};

struct PngReader {
  PngStream stream;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Reads the chunks up to the image data and sets the transforms: 2-bit samples one a byte
// (so they can be re-packed as nibbles), grey samples of 1 to 4 bits widened to 8 when
// `widenGrey`, passes of an interlaced file combined.
bool ReadHeader(PngReader* r, bool widenGrey, PngHeader* h) {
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
  png_color_16p colour = nullptr;
  h->hasTrns = png_get_tRNS(r->png, r->info, &alphas, &alphaCount, &colour) != 0;
  std::memset(&h->transparent, 0, sizeof h->transparent);
  if (h->hasTrns) {
    if (h->colour == PNG_COLOR_TYPE_PALETTE && alphas != nullptr) {
      for (int i = 0; i < alphaCount && i < 256; ++i) h->entryAlpha[i] = alphas[i];
    } else if (colour != nullptr) {
      h->transparent = *colour;
    }
  }
  png_uint_32 xRes = 0, yRes = 0;
  int unit = 0;
  h->xPelsPerMeter = h->yPelsPerMeter = 0;
  if (png_get_pHYs(r->png, r->info, &xRes, &yRes, &unit) && unit == PNG_RESOLUTION_METER &&
      xRes <= 0x7FFFFFFF && yRes <= 0x7FFFFFFF) {
    h->xPelsPerMeter = xRes;
    h->yPelsPerMeter = yRes;
  }
  const bool grey = (h->colour & PNG_COLOR_MASK_COLOR) == 0;
  if (grey && h->depth < 8 && widenGrey) {
    png_set_expand_gray_1_2_4_to_8(r->png);
  } else if (h->depth == 2) {
    png_set_packing(r->png);
  }
  if (h->interlaced) png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  h->rowBytes = png_get_rowbytes(r->png, r->info);
  return true;
}

bool ReadRow(PngReader* r, BYTE* row) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_read_row(r->png, row, nullptr);
  return true;
}

bool ReadAllRows(PngReader* r, png_bytep* rows) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_read_image(r->png, rows);
  return true;
}

// How rows go from libpng's layout into the image.
enum class RowMode {
  kCopy,     // the file's bits are the image's (1-, 4- and 8-bit palette and grey)
  kNibbles,  // 2-bit samples, one a byte, packed as nibbles (grey levels times 5)
  kSamples,  // samples read one by one, with alpha applied (everything else)
};

struct RowPlan {
  RowMode mode;
  int32_t type;
  int channels;  // samples a pixel in libpng's row
  bool wide;     // 16-bit samples
  bool composite;
  bool greyLevels;         // kNibbles: scale levels to the 16-grey ramp
  uint32_t background[3];  // red, green, blue at the samples' depth
};

uint32_t Sample(const BYTE* p, bool wide) { return wide ? (uint32_t{p[0]} << 8) | p[1] : p[0]; }

void ConvertRow(const RowPlan& plan, const PngHeader& h, const BYTE* src, BYTE* dst) {
  const png_uint_32 width = h.width;
  switch (plan.mode) {
    case RowMode::kCopy: {
      const size_t bits = size_t{width} * h.depth;
      std::memcpy(dst, src, (bits + 7) / 8);
      if (bits % 8 != 0) dst[bits / 8] &= static_cast<BYTE>(0xFF00 >> (bits % 8));
      return;
    }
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
    case RowMode::kSamples:
      break;
  }
  const size_t step = plan.wide ? 2 : 1;
  const uint32_t max = plan.wide ? 65535 : 255;
  const bool colour = plan.channels >= 3;
  const bool alphaChannel = plan.channels == 2 || plan.channels == 4;
  for (png_uint_32 x = 0; x < width; ++x) {
    const BYTE* p = src + size_t{x} * plan.channels * step;
    uint32_t c[3];
    c[0] = Sample(p, plan.wide);
    c[1] = colour ? Sample(p + step, plan.wide) : c[0];
    c[2] = colour ? Sample(p + 2 * step, plan.wide) : c[0];
    uint32_t a = max;
    if (alphaChannel) {
      a = Sample(p + (plan.channels - 1) * step, plan.wide);
    } else if (h.hasTrns) {
      const bool match = colour ? c[0] == h.transparent.red && c[1] == h.transparent.green &&
                                      c[2] == h.transparent.blue
                                : c[0] == h.transparent.gray;
      if (match) a = 0;
    }
    if (plan.composite && a != max) {
      for (int i = 0; i < 3; ++i) {
        c[i] = plan.wide ? Composite16(c[i], a, plan.background[i])
                         : Composite8(c[i], a, plan.background[i]);
      }
    }
    switch (plan.type) {
      case KD_TYPE_GRAY8:
        dst[x] = static_cast<BYTE>(c[0]);
        break;
      case KD_TYPE_RGB24:
        dst[3 * x] = static_cast<BYTE>(c[2]);
        dst[3 * x + 1] = static_cast<BYTE>(c[1]);
        dst[3 * x + 2] = static_cast<BYTE>(c[0]);
        break;
      default: {  // KD_TYPE_RGB48: blue, green, red, each little-endian
        BYTE* q = dst + 6 * size_t{x};
        for (int i = 0; i < 3; ++i) {
          q[2 * i] = static_cast<BYTE>(c[2 - i]);
          q[2 * i + 1] = static_cast<BYTE>(c[2 - i] >> 8);
        }
      }
    }
  }
}

// The image type and row conversion for a file, and the palette it gets.
RowPlan PlanRows(const PngHeader& h, const KdReadOptions& options, bool hasAlpha,
                 RGBQUAD* palette) {
  RowPlan plan{};
  plan.channels = h.colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                  : h.colour == PNG_COLOR_TYPE_RGB      ? 3
                  : h.colour == PNG_COLOR_TYPE_RGBA     ? 4
                                                        : 1;
  plan.wide = h.depth == 16;
  plan.composite = hasAlpha && options.alpha == KD_ALPHA_COMPOSITE;
  const uint32_t bg[3] = {GetRValue(options.background), GetGValue(options.background),
                          GetBValue(options.background)};
  for (int i = 0; i < 3; ++i) plan.background[i] = plan.wide ? bg[i] * 257 : bg[i];
  const bool greyBackground = bg[0] == bg[1] && bg[1] == bg[2];
  std::memcpy(palette, h.palette, sizeof h.palette);
  if (h.colour == PNG_COLOR_TYPE_PALETTE) {
    plan.type = h.depth == 1 ? KD_TYPE_MONO : h.depth == 8 ? KD_TYPE_PAL8 : KD_TYPE_PAL4;
    plan.mode = h.depth == 2 ? RowMode::kNibbles : RowMode::kCopy;
    if (plan.composite) {
      for (int i = 0; i < h.paletteCount; ++i) {
        const BYTE a = h.entryAlpha[i];
        palette[i].rgbRed = Composite8(palette[i].rgbRed, a, bg[0]);
        palette[i].rgbGreen = Composite8(palette[i].rgbGreen, a, bg[1]);
        palette[i].rgbBlue = Composite8(palette[i].rgbBlue, a, bg[2]);
      }
    }
  } else if (h.colour == PNG_COLOR_TYPE_GRAY && !plan.composite && h.depth < 16) {
    plan.type = h.depth == 1 ? KD_TYPE_MONO : h.depth == 8 ? KD_TYPE_GRAY8 : KD_TYPE_GRAY4;
    plan.mode = h.depth == 2 ? RowMode::kNibbles : RowMode::kCopy;
    plan.greyLevels = true;
  } else {
    const bool grey = (h.colour & PNG_COLOR_MASK_COLOR) == 0;
    plan.mode = RowMode::kSamples;
    plan.type = plan.wide                                     ? KD_TYPE_RGB48
                : grey && (!plan.composite || greyBackground) ? KD_TYPE_GRAY8
                                                              : KD_TYPE_RGB24;
  }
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

bool Fail(const DecodeJob& job, const PngReader& r, const char* what) {
  job.report->message = std::string(what);
  if (r.stream.message[0] != '\0') job.report->message += std::string(": ") + r.stream.message;
  return false;
}

// ---------------------------------------------------------------- writing

enum class PngLayout { kGrey, kPalette, kRgb8, kRgb16, kGrey16 };

bool IsGreyRamp(const PKel& image) {
  const RGBQUAD* entries = image.GetPaletteEntries();
  const int32_t count = image.GetPaletteSize();
  const int32_t levels = 1 << image.GetBitCount();
  if (entries == nullptr || count != levels) return false;
  const int32_t step = 255 / (levels - 1);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t v = i * step;
    if (entries[i].rgbRed != v || entries[i].rgbGreen != v || entries[i].rgbBlue != v) return false;
  }
  return true;
}

bool AllGrey48(const PKel& image) {
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    const BYTE* p = image.GetRowBits(y);
    for (LONG x = 0; x < image.GetImageWidth(); ++x, p += 6) {
      if (std::memcmp(p, p + 2, 2) != 0 || std::memcmp(p, p + 4, 2) != 0) return false;
    }
  }
  return true;
}

// The palette entries a palette file needs: the image's, and as many zero entries beyond
// them as the largest index used reaches (the library shows such pixels black).
int32_t EntriesNeeded(const PKel& image) {
  int32_t largest = 0;
  const int32_t bits = image.GetBitCount();
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    const BYTE* row = image.GetRowBits(y);
    for (LONG x = 0; x < image.GetImageWidth(); ++x) {
      const int32_t v = bits == 8   ? row[x]
                        : bits == 4 ? (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15
                                    : (row[x / 8] >> (7 - x % 8)) & 1;
      if (v > largest) largest = v;
    }
  }
  const int32_t count = image.GetPaletteSize();
  return largest + 1 > count ? largest + 1 : count;
}

void FillRow(const PKel& image, PngLayout layout, LONG y, BYTE* row) {
  const LONG width = image.GetImageWidth();
  const BYTE* bits = image.GetRowBits(y);
  switch (layout) {
    case PngLayout::kGrey:
    case PngLayout::kPalette:
      std::memcpy(row, bits, (size_t{static_cast<size_t>(width)} * image.GetBitCount() + 7) / 8);
      return;
    case PngLayout::kRgb8:
      image.Get24bitHorLine(0, width - 1, y, row, nullptr);
      for (LONG x = 0; x < width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
      return;
    case PngLayout::kRgb16:
      // Stored blue, green, red, little-endian; PNG wants red first and the high byte first.
      for (LONG x = 0; x < width; ++x) {
        const BYTE* p = bits + 6 * x;
        BYTE* q = row + 6 * x;
        q[0] = p[5], q[1] = p[4], q[2] = p[3], q[3] = p[2], q[4] = p[1], q[5] = p[0];
      }
      return;
    case PngLayout::kGrey16:
      for (LONG x = 0; x < width; ++x) {
        row[2 * x] = bits[6 * x + 1];
        row[2 * x + 1] = bits[6 * x];
      }
      return;
  }
}

struct PngPlan {
  PngLayout layout;
  int depth;
  int colour;
  png_color palette[256];
  int paletteCount;
};

bool RunEncode(PngStream* stream, const PKel& image, const PngPlan& plan, BYTE* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, stream, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, stream, WriteToMemory, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetImageWidth()),
               static_cast<png_uint_32>(image.GetImageHeight()), plan.depth, plan.colour,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (plan.layout == PngLayout::kPalette) png_set_PLTE(png, info, plan.palette, plan.paletteCount);
  const BITMAPINFOHEADER* header = image.GetBitmapInfoHeader();
  if (header->biXPelsPerMeter > 0 && header->biYPelsPerMeter > 0) {
    png_set_pHYs(png, info, static_cast<png_uint_32>(header->biXPelsPerMeter),
                 static_cast<png_uint_32>(header->biYPelsPerMeter), PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    FillRow(image, plan.layout, y, row);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

PngPlan PlanFile(const PKel& image) {
  PngPlan plan{};
  const int32_t type = image.GetImageType();
  switch (type) {
    case KD_TYPE_MONO:
    case KD_TYPE_PAL4:
    case KD_TYPE_PAL8:
    case KD_TYPE_GRAY4:
    case KD_TYPE_GRAY8:
      plan.depth = image.GetBitCount();
      if (IsGreyRamp(image)) {
        plan.layout = PngLayout::kGrey;
        plan.colour = PNG_COLOR_TYPE_GRAY;
      } else {
        plan.layout = PngLayout::kPalette;
        plan.colour = PNG_COLOR_TYPE_PALETTE;
        plan.paletteCount = EntriesNeeded(image);
        const RGBQUAD* entries = image.GetPaletteEntries();
        for (int i = 0; i < plan.paletteCount; ++i) {
          plan.palette[i] = png_color{entries[i].rgbRed, entries[i].rgbGreen, entries[i].rgbBlue};
        }
      }
      break;
    case KD_TYPE_RGB48:
      plan.depth = 16;
      plan.layout = AllGrey48(image) ? PngLayout::kGrey16 : PngLayout::kRgb16;
      plan.colour = plan.layout == PngLayout::kGrey16 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
      break;
    default:
      plan.depth = 8;
      plan.layout = PngLayout::kRgb8;
      plan.colour = PNG_COLOR_TYPE_RGB;
  }
  return plan;
}

}  // namespace

bool DecodePng(const DecodeJob& job, PKel* image) {
  const KdReadOptions& options = *job.options;
  // The header is read twice when compositing a grey file of under 8 bits: the first pass
  // finds out, the second sets the widening transform libpng needs before any row.
  for (int attempt = 0; attempt < 2; ++attempt) {
    PngReader r;
    r.stream.input = job.data;
    r.stream.size = job.size;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.stream, OnError, OnWarning);
    if (r.png != nullptr) r.info = png_create_info_struct(r.png);
    if (r.info == nullptr) return Fail(job, r, "out of memory for the PNG reader");
    PngHeader h;
    if (!ReadHeader(&r, attempt == 1, &h)) return Fail(job, r, "not a readable PNG image");
    if (!SizeWithinLimits(job, h.width, h.height)) return false;
    const bool hasAlpha = HasAlpha(h);
    job.report->hadAlpha = hasAlpha ? 1 : 0;
    const bool grey = (h.colour & PNG_COLOR_MASK_COLOR) == 0;
    const bool composite = hasAlpha && options.alpha == KD_ALPHA_COMPOSITE;
    if (attempt == 0 && grey && h.depth < 8 && composite) continue;
    // The transparent level was read as stored; the rows now come widened to 8 bits.
    if (attempt == 1) {
      h.transparent.gray =
          static_cast<png_uint_16>(h.transparent.gray * (255 / ((1 << h.depth) - 1)));
    }

    RGBQUAD palette[256];
    const RowPlan plan = PlanRows(h, options, hasAlpha, palette);
    const bool ownPalette = h.colour == PNG_COLOR_TYPE_PALETTE;
    if (!image->CreateImage(
            plan.type, static_cast<int32_t>(h.width), static_cast<int32_t>(h.height), 0,
            ownPalette ? palette : nullptr, ownPalette ? h.paletteCount : 0, 0, 15,
            static_cast<int32_t>(h.xPelsPerMeter), static_cast<int32_t>(h.yPelsPerMeter))) {
      return Fail(job, r, "out of memory for the image");
    }
    try {
      if (h.interlaced) {
        // Every pass fills in the same rows, so the whole image is held in libpng's layout.
        std::vector<BYTE> pixels(h.rowBytes * h.height);
        std::vector<png_bytep> rows(h.height);
        for (png_uint_32 y = 0; y < h.height; ++y) rows[y] = pixels.data() + y * h.rowBytes;
        if (!ReadAllRows(&r, rows.data())) return Fail(job, r, "the PNG image data is damaged");
        for (png_uint_32 y = 0; y < h.height; ++y) {
          ConvertRow(plan, h, rows[y], image->GetRowBits(static_cast<LONG>(y)));
        }
      } else {
        std::vector<BYTE> row(h.rowBytes);
        for (png_uint_32 y = 0; y < h.height; ++y) {
          if (!ReadRow(&r, row.data())) return Fail(job, r, "the PNG image data is damaged");
          ConvertRow(plan, h, row.data(), image->GetRowBits(static_cast<LONG>(y)));
        }
      }
    } catch (const std::bad_alloc&) {
      return Fail(job, r, "out of memory for the PNG rows");
    }
    return true;
  }
  return false;
}

bool EncodePng(const PKel& image, std::vector<BYTE>* out, std::string* error) {
  const PngPlan plan = PlanFile(image);
  std::vector<BYTE> row(static_cast<size_t>(image.GetImageWidth()) * 6 + 8);
  PngStream stream;
  stream.output = out;
  if (!RunEncode(&stream, image, plan, row.data())) {
    if (error != nullptr) *error = std::string("PNG encoding failed: ") + stream.message;
    return false;
  }
  return true;
}

}  // namespace kd
