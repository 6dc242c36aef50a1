// Writing images as PNG files: the chunks made here, the image data deflated by zlib.
//
// What each compression level does (png_filters_p.h has the filters):
//   0      no filter, stored blocks
//   1      the fast setting: every row filtered by Up; flat bands (below) deflated as runs
//          (Z_RLE), busy ones by Huffman codes alone
//   2..9   each row filtered by the filter whose bytes are smallest as signed numbers; flat
//          bands deflated at zlib's level, busy ones with Z_FILTERED at two levels below it
//          (from level 8 at the level itself)
// Rows are deflated in bands of kBandRows: a band most of whose filtered bytes are zero is
// flat (plain colour, where long matches pay), any other busy (photographs, whose filtered
// bytes are small noise that long matches rarely fit). image_io.h says what the fast and the
// default setting cost.
// Palette and grey images of fewer than 8 bits are not filtered, as is usual for them.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "keldraw/image/alpha_rows_p.h"
#include "keldraw/io/codecs_p.h"
#include "keldraw/io/png_filters_p.h"

namespace kd {
namespace {

constexpr BYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kChunkBytes = size_t{1} << 18;  // image data a chunk, at most
constexpr int32_t kBandRows = 16;

void PutBigEndian(std::vector<BYTE>* out, uint32_t v) {
  const BYTE bytes[4] = {BYTE(v >> 24), BYTE(v >> 16), BYTE(v >> 8), BYTE(v)};
  out->insert(out->end(), bytes, bytes + 4);
}

void PutChunk(std::vector<BYTE>* out, const char* type, const BYTE* data, size_t size) {
  PutBigEndian(out, static_cast<uint32_t>(size));
  const size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  if (size > 0) out->insert(out->end(), data, data + size);
  const uLong crc = crc32(0, out->data() + start, static_cast<uInt>(out->size() - start));
  PutBigEndian(out, static_cast<uint32_t>(crc));
}

enum class PngLayout { kPacked, kRgb8, kRgb16, kGrey16, kRgba8 };

struct PngPlan {
  PngLayout layout;
  int depth;
  int colour;  // 0 grey, 2 colour, 3 palette, 6 colour with alpha
  BYTE palette[3 * 256];
  int paletteCount;
  int bytesPerPixel;  // of the file's rows, at least 1 (the filters' distance)
  size_t rowBytes;    // of a file row without its filter byte
  bool filtered;
};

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

// A file of whole-byte pixels, filtered, without a palette.
PngPlan ColourPlan(PngLayout layout, int depth, int colour, int bytesPerPixel, size_t width) {
  PngPlan plan{};
  plan.layout = layout;
  plan.depth = depth;
  plan.colour = colour;
  plan.bytesPerPixel = bytesPerPixel;
  plan.rowBytes = width * size_t(bytesPerPixel);
  plan.filtered = true;
  return plan;
}

PngPlan PlanFile(const PKel& image) {
  PngPlan plan{};
  const size_t width = static_cast<size_t>(image.GetImageWidth());
  switch (image.GetImageType()) {
    case KD_TYPE_MONO:
    case KD_TYPE_PAL4:
    case KD_TYPE_PAL8:
    case KD_TYPE_GRAY4:
    case KD_TYPE_GRAY8:
      plan.depth = image.GetBitCount();
      plan.layout = PngLayout::kPacked;
      plan.colour = IsGreyRamp(image) ? 0 : 3;
      if (plan.colour == 3) {
        plan.paletteCount = EntriesNeeded(image);
        const RGBQUAD* entries = image.GetPaletteEntries();
        for (int i = 0; i < plan.paletteCount; ++i) {
          plan.palette[3 * i] = entries[i].rgbRed;
          plan.palette[3 * i + 1] = entries[i].rgbGreen;
          plan.palette[3 * i + 2] = entries[i].rgbBlue;
        }
      }
      plan.bytesPerPixel = 1;
      plan.rowBytes = (width * size_t(plan.depth) + 7) / 8;
      plan.filtered = plan.colour == 0 && plan.depth == 8;
      break;
    case KD_TYPE_RGBA32:
      return ColourPlan(PngLayout::kRgba8, 8, 6, 4, width);
    case KD_TYPE_RGB48:
      return AllGrey48(image) ? ColourPlan(PngLayout::kGrey16, 16, 0, 2, width)
                              : ColourPlan(PngLayout::kRgb16, 16, 2, 6, width);
    default:
      return ColourPlan(PngLayout::kRgb8, 8, 2, 3, width);
  }
  return plan;
}

// Row y as the file holds it: red first, 16-bit samples big-endian.
void FileRow(const PKel& image, const PngPlan& plan, LONG y, BYTE* row, BYTE* scratch) {
  const size_t width = static_cast<size_t>(image.GetImageWidth());
  const BYTE* bits = image.GetRowBits(y);
  switch (plan.layout) {
    case PngLayout::kPacked:
      std::memcpy(row, bits, plan.rowBytes);
      return;
    case PngLayout::kRgb8:
      // Colour rows are read as 24-bit lines, which follow the repeat offset of a repeating
      // image; a plain 24-bit image's stored row is that line already.
      if (image.GetImageType() != KD_TYPE_RGB24 || image.IsEnableRepeat()) {
        image.Get24bitHorLine(0, static_cast<LONG>(width) - 1, y, scratch, nullptr);
        bits = scratch;
      }
      for (size_t x = 0; x < 3 * width; x += 3) {
        row[x] = bits[x + 2];
        row[x + 1] = bits[x + 1];
        row[x + 2] = bits[x];
      }
      return;
    case PngLayout::kRgb16:
      for (size_t x = 0; x < 6 * width; x += 6) {
        row[x] = bits[x + 5], row[x + 1] = bits[x + 4];
        row[x + 2] = bits[x + 3], row[x + 3] = bits[x + 2];
        row[x + 4] = bits[x + 1], row[x + 5] = bits[x];
      }
      return;
    case PngLayout::kGrey16:
      for (size_t x = 0; x < width; ++x) {
        row[2 * x] = bits[6 * x + 1];
        row[2 * x + 1] = bits[6 * x];
      }
      return;
    case PngLayout::kRgba8:
      UnpremultiplyRow(bits, row, width);
      for (size_t x = 0; x < 4 * width; x += 4) std::swap(row[x], row[x + 2]);
      return;
  }
}

// The zlib settings of a band.
struct Deflating {
  int level, strategy;
  bool operator!=(const Deflating& o) const { return level != o.level || strategy != o.strategy; }
};

Deflating ForBand(int32_t compression, bool flat) {
  if (compression == 0) return {0, Z_DEFAULT_STRATEGY};
  if (compression == 1) return {1, flat ? Z_RLE : Z_HUFFMAN_ONLY};
  if (flat) return {compression, Z_DEFAULT_STRATEGY};
  return {compression >= 8 ? compression : std::max(2, compression - 2), Z_FILTERED};
}

// The image data stream: deflated bytes gathered into chunks of kChunkBytes.
class ImageData {
 public:
  ImageData(std::vector<BYTE>* out, BYTE* buffer) : m_pOut(out), m_pBuffer(buffer) {}
  ~ImageData() {
    if (m_bStarted) deflateEnd(&m_oStream);
  }
  bool Start(const Deflating& settings) {
    m_oSettings = settings;
    m_bStarted =
        deflateInit2(&m_oStream, settings.level, Z_DEFLATED, 15, 9, settings.strategy) == Z_OK;
    m_oStream.next_out = m_pBuffer;
    m_oStream.avail_out = kChunkBytes;
    return m_bStarted;
  }
  bool Use(const Deflating& settings) {
    if (!(settings != m_oSettings)) return true;
    m_oSettings = settings;
    // deflateParams flushes what it holds first, which may take more than the room left.
    for (;;) {
      const int result = deflateParams(&m_oStream, settings.level, settings.strategy);
      if (result == Z_OK) return true;
      if (result != Z_BUF_ERROR || m_oStream.avail_out != 0) return false;
      Emit();
    }
  }
  bool Add(const BYTE* bytes, size_t size, bool last) {
    m_oStream.next_in = const_cast<BYTE*>(bytes);
    m_oStream.avail_in = static_cast<uInt>(size);
    for (;;) {
      const int result = deflate(&m_oStream, last ? Z_FINISH : Z_NO_FLUSH);
      if (result == Z_STREAM_ERROR) return false;
      if (m_oStream.avail_out == 0) {
        Emit();
        continue;
      }
      if (last ? result == Z_STREAM_END : m_oStream.avail_in == 0) break;
    }
    if (last) Emit();
    return true;
  }

 private:
  void Emit() {
    const size_t size = kChunkBytes - m_oStream.avail_out;
    if (size > 0) PutChunk(m_pOut, "IDAT", m_pBuffer, size);
    m_oStream.next_out = m_pBuffer;
    m_oStream.avail_out = kChunkBytes;
  }
  std::vector<BYTE>* m_pOut;
  BYTE* m_pBuffer;
  z_stream m_oStream{};
  bool m_bStarted = false;
  Deflating m_oSettings{};
};

void PutHeader(const PKel& image, const PngPlan& plan, std::vector<BYTE>* out) {
  out->insert(out->end(), kSignature, kSignature + sizeof kSignature);
  std::vector<BYTE> header;
  PutBigEndian(&header, static_cast<uint32_t>(image.GetImageWidth()));
  PutBigEndian(&header, static_cast<uint32_t>(image.GetImageHeight()));
  header.insert(header.end(), {BYTE(plan.depth), BYTE(plan.colour), 0, 0, 0});
  PutChunk(out, "IHDR", header.data(), header.size());
  if (plan.colour == 3) PutChunk(out, "PLTE", plan.palette, size_t(plan.paletteCount) * 3);
  const BITMAPINFOHEADER* bih = image.GetBitmapInfoHeader();
  if (bih->biXPelsPerMeter > 0 && bih->biYPelsPerMeter > 0) {
    std::vector<BYTE> phys;
    PutBigEndian(&phys, static_cast<uint32_t>(bih->biXPelsPerMeter));
    PutBigEndian(&phys, static_cast<uint32_t>(bih->biYPelsPerMeter));
    phys.push_back(1);  // a metre
    PutChunk(out, "pHYs", phys.data(), phys.size());
  }
}

bool WriteImageData(const PKel& image, const PngPlan& plan, int32_t compression,
                    std::vector<BYTE>* out) {
  const size_t line = plan.rowBytes + 1;  // with the filter byte
  const LONG height = image.GetImageHeight();
  // Two file rows (this one and the one above, zeros at first), a band of filtered rows, the
  // 24-bit scratch row and the chunk buffer.
  const size_t width = static_cast<size_t>(image.GetImageWidth());
  std::vector<BYTE> block;
  block.resize(2 * plan.rowBytes + kBandRows * line + 3 * width + 4 + kChunkBytes);
  BYTE* previous = block.data();
  BYTE* current = previous + plan.rowBytes;
  BYTE* band = current + plan.rowBytes;
  BYTE* scratch = band + kBandRows * line;
  ImageData data(out, scratch + 3 * width + 4);
  const bool adaptive = plan.filtered && compression >= 2;
  // Images that are not filtered are taken as flat throughout.
  const bool judged = plan.filtered && compression >= 1;
  if (!data.Start(ForBand(compression, true))) return false;
  for (LONG y0 = 0; y0 < height; y0 += kBandRows) {
    const LONG rows = std::min<LONG>(kBandRows, height - y0);
    size_t zeros = 0;
    for (LONG r = 0; r < rows; ++r) {
      FileRow(image, plan, y0 + r, current, scratch);
      BYTE* filtered = band + size_t(r) * line;
      const BYTE* up = previous;  // zeros above the first row
      if (adaptive) {
        zeros += FilterBest(current, up, plan.rowBytes, plan.bytesPerPixel, filtered);
      } else {
        zeros += FilterRow(plan.filtered && compression == 1 ? kFilterUp : kFilterNone, current,
                           up, plan.rowBytes, plan.bytesPerPixel, filtered);
      }
      std::swap(previous, current);
    }
    const size_t bytes = size_t(rows) * line;
    if (!data.Use(ForBand(compression, !judged || 2 * zeros >= bytes))) return false;
    if (!data.Add(band, bytes, y0 + rows >= height)) return false;
  }
  return true;
}

}  // namespace

bool EncodePng(const PKel& image, int32_t compression, std::vector<BYTE>* out, std::string* error) {
  const PngPlan plan = PlanFile(image);
  PutHeader(image, plan, out);
  if (!WriteImageData(image, plan, compression, out)) {
    if (error != nullptr) *error = "PNG encoding failed: the compressor refused the data";
    return false;
  }
  PutChunk(out, "IEND", nullptr, 0);
  return true;
}

}  // namespace kd
