// Writing images as PNG files (png_stream_p.h: how libpng is called).
#include <csetjmp>
#include <cstring>
#include <new>

#include "keldraw/image/alpha_rows_p.h"
#include "keldraw/io/codecs_p.h"
#include "keldraw/io/png_stream_p.h"

namespace kd {
namespace {

using pngio::OnError;
using pngio::OnWarning;
using pngio::PngStream;

void WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* stream = static_cast<PngStream*>(png_get_io_ptr(png));
  try {
    stream->output->insert(stream->output->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void FlushNothing(png_structp) {}

enum class PngLayout { kPacked, kRgb8, kRgb16, kGrey16, kRgba8 };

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

// Row y as libpng takes it (blue first, 16-bit samples little-endian): the stored row itself
// where it is that already, else made in `row`.
const BYTE* FileRow(const PKel& image, PngLayout layout, LONG y, BYTE* row) {
  const LONG width = image.GetImageWidth();
  const BYTE* bits = image.GetRowBits(y);
  switch (layout) {
    case PngLayout::kPacked:
    case PngLayout::kRgb16:
      return bits;
    case PngLayout::kRgb8:
      image.Get24bitHorLine(0, width - 1, y, row, nullptr);
      return row;
    case PngLayout::kGrey16:
      for (LONG x = 0; x < width; ++x) std::memcpy(row + 2 * x, bits + 6 * x, 2);
      return row;
    case PngLayout::kRgba8:
      UnpremultiplyRow(bits, row, static_cast<size_t>(width));
      return row;
  }
  return bits;
}

struct PngPlan {
  PngLayout layout;
  int depth;
  int colour;
  png_color palette[256];
  int paletteCount;
};

bool RunEncode(PngStream* stream, const PKel& image, const PngPlan& plan, int32_t compression,
               BYTE* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, stream, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, stream, WriteToMemory, FlushNothing);
  png_set_compression_level(png, compression);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetImageWidth()),
               static_cast<png_uint_32>(image.GetImageHeight()), plan.depth, plan.colour,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (plan.colour == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, plan.palette, plan.paletteCount);
  const BITMAPINFOHEADER* header = image.GetBitmapInfoHeader();
  if (header->biXPelsPerMeter > 0 && header->biYPelsPerMeter > 0) {
    png_set_pHYs(png, info, static_cast<png_uint_32>(header->biXPelsPerMeter),
                 static_cast<png_uint_32>(header->biYPelsPerMeter), PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  png_set_bgr(png);
  png_set_swap(png);
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    png_write_row(png, FileRow(image, plan.layout, y, row));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

PngPlan PlanFile(const PKel& image) {
  PngPlan plan{};
  switch (image.GetImageType()) {
    case KD_TYPE_MONO:
    case KD_TYPE_PAL4:
    case KD_TYPE_PAL8:
    case KD_TYPE_GRAY4:
    case KD_TYPE_GRAY8:
      plan.depth = image.GetBitCount();
      plan.layout = PngLayout::kPacked;
      plan.colour = IsGreyRamp(image) ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
      if (plan.colour == PNG_COLOR_TYPE_PALETTE) {
        plan.paletteCount = EntriesNeeded(image);
        const RGBQUAD* entries = image.GetPaletteEntries();
        for (int i = 0; i < plan.paletteCount; ++i) {
          plan.palette[i] = png_color{entries[i].rgbRed, entries[i].rgbGreen, entries[i].rgbBlue};
        }
      }
      break;
    case KD_TYPE_RGBA32:
      plan.depth = 8;
      plan.layout = PngLayout::kRgba8;
      plan.colour = PNG_COLOR_TYPE_RGB_ALPHA;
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

bool EncodePng(const PKel& image, int32_t compression, std::vector<BYTE>* out, std::string* error) {
  const PngPlan plan = PlanFile(image);
  std::vector<BYTE> row(static_cast<size_t>(image.GetImageWidth()) * 6 + 8);
  PngStream stream;
  stream.output = out;
  if (!RunEncode(&stream, image, plan, compression, row.data())) {
    if (error != nullptr) *error = std::string("PNG encoding failed: ") + stream.message;
    return false;
  }
  return true;
}

}  // namespace kd
