// PNG files through libpng. libpng reports errors by a long jump back to the setjmp of the
// function that started the work, so each job keeps its state in a struct the jump leaves
// intact and only plain C calls run between setjmp and the end of the job.
#include "keldraw/image_files.h"

#if KD_HAVE_PNG
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#endif

namespace kdhost {

#if KD_HAVE_PNG
namespace {

// Handed to libpng both as its error pointer and as its I/O pointer. Decoding sets input and
// encoding sets output; offset counts the input bytes consumed. The message is a fixed array, so
// recording an error allocates nothing.
struct PngJob {
  char message[200] = "";
  const std::vector<BYTE>* input = nullptr;
  size_t offset = 0;
  std::vector<BYTE>* output = nullptr;
};

// libpng requires that this does not return. A longer message is cut to 199 characters, then
// control lands at the setjmp in RunEncode or RunDecode.
void OnPngError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", message);
  png_longjmp(png, 1);
}

// Replaces libpng's default, which prints warnings to standard error; the job simply goes on.
void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  // offset never passes the input's size, so the subtraction cannot wrap. With 100 bytes and
  // offset 90, a request for 20 finds 10 and fails.
  if (length > job->input->size() - job->offset) png_error(png, "the file is cut short");
  std::memcpy(out, job->input->data() + job->offset, length);
  job->offset += length;
}

void WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  // A C++ exception must not unwind through libpng's C frames, so a failed allocation becomes a
  // libpng error.
  try {
    job->output->insert(job->output->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

// Passing null instead would select libpng's default flush, which takes the I/O pointer for a
// FILE.
void FlushNothing(png_structp) {}

// One, three and six bytes a pixel, in that order.
enum class PngMode { kGrey8, kRgb8, kRgb16 };

// One PNG row of the image in the chosen mode.
void FillPngRow(const PKel& image, PngMode mode, LONG y, BYTE* row) {
  const LONG width = image.GetImageWidth();
  switch (mode) {
    case PngMode::kGrey8:
      image.GetGrayHorLine(0, width - 1, y, row, nullptr);
      break;
    case PngMode::kRgb8:
      image.Get24bitHorLine(0, width - 1, y, row, nullptr);
      // The line arrives blue first and PNG wants red first; green stays where it is.
      for (LONG x = 0; x < width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
      break;
    case PngMode::kRgb16: {
      // Stored blue, green, red as little-endian 16-bit channels; PNG wants red first and
      // the high byte first.
      const BYTE* bits = image.GetRowBits(y);
      for (LONG x = 0; x < width; ++x) {
        const BYTE* p = bits + 6 * x;
        BYTE* q = row + 6 * x;
        // A red of 0x1234 is stored as p[4] = 0x34 and p[5] = 0x12, and leaves as q[0] = 0x12 and
        // q[1] = 0x34.
        q[0] = p[5], q[1] = p[4], q[2] = p[3], q[3] = p[2], q[4] = p[1], q[5] = p[0];
      }
      break;
    }
  }
}

// The row buffer belongs to the caller: a vector declared here would be skipped by the long jump
// and never freed.
bool RunEncode(PngJob* job, const PKel& image, PngMode mode, BYTE* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 at first and nonzero when OnPngError jumps back, so this one branch cleans up
  // after every later error. png and info are not changed in between, which keeps their values
  // valid after the jump.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, job, WriteToMemory, FlushNothing);
  const int colour = mode == PngMode::kGrey8 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetImageWidth()),
               static_cast<png_uint_32>(image.GetImageHeight()), mode == PngMode::kRgb16 ? 16 : 8,
               colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    FillPngRow(image, mode, y, row);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Reads the header, makes the image, then reads the rows straight into its pixel store.
bool RunDecode(PngJob* job, const Limits& limits, PKel* image, png_bytep* rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, job, ReadFromMemory);
  // A larger width or height fails in png_read_info. This also keeps the height within the rows
  // array, which has maxSide entries.
  png_set_user_limits(png, static_cast<png_uint_32>(limits.maxSide),
                      static_cast<png_uint_32>(limits.maxSide));
  // Caps what a single chunk may make libpng allocate, at 8 MiB.
  png_set_chunk_malloc_max(png, 8u << 20);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // Both sides may pass while the product does not: with the default limits 16384 by 16384 is 268
  // million pixels against 33.5 million. The cast keeps the product from overflowing 32 bits.
  if (static_cast<int64_t>(width) * height > limits.maxPixels) {
    png_error(png, "the image exceeds the host's pixel limit");
  }
  const int colour = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  // Palette images carry the colour bit as well, so they are read as 24-bit colour even when their
  // entries are grey.
  const bool grey = (colour & PNG_COLOR_MASK_COLOR) == 0;
  const bool wide = depth == 16 && !grey;
  // Expanding turns palettes into RGB, widens grey below 8 bits and makes transparency an alpha
  // channel, which the next call strips. Only 16-bit colour keeps its depth; 16-bit grey is cut to
  // 8.
  png_set_expand(png);
  png_set_strip_alpha(png);
  if (grey || depth < 16) png_set_strip_16(png);
  // The pixel store is blue first with the low byte first, the reverse of PNG on both counts.
  if (!grey) png_set_bgr(png);
  if (wide) png_set_swap(png);
  png_set_interlace_handling(png);
  // Must follow all the transformations: from here on png_get_rowbytes tells the size of the
  // converted rows.
  png_read_update_info(png, info);
  const int32_t type = grey ? KD_TYPE_GRAY8 : wide ? KD_TYPE_RGB48 : KD_TYPE_RGB24;
  if (!image->CreateImage(type, static_cast<int32_t>(width), static_cast<int32_t>(height))) {
    png_error(png, "out of memory for the image");
  }
  // libpng writes straight into the image, so a converted row must fit its line; 5 pixels of 24
  // bits need 15 bytes.
  if (png_get_rowbytes(png, info) > static_cast<size_t>(image->GetLineBytes())) {
    png_error(png, "unexpected row layout");
  }
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = image->GetRowBits(static_cast<LONG>(y));
  png_read_image(png, rows);
  // Reads on to the end chunk, so a file cut off after its pixels is still refused.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool HavePng() { return true; }

bool EncodePng(const PKel& image, std::vector<BYTE>* data, std::string* error) {
  const int32_t type = image.GetImageType();
  // The 48-bit type is tested first, so such an image keeps its depth whatever its colours.
  const PngMode mode = type == KD_TYPE_RGB48   ? PngMode::kRgb16
                       : HasGreyPalette(image) ? PngMode::kGrey8
                                               : PngMode::kRgb8;
  // Sized for the widest mode: 100 pixels give 604 bytes.
  std::vector<BYTE> row(static_cast<size_t>(image.GetImageWidth()) * 6 + 4);
  PngJob job;
  data->clear();
  job.output = data;
  // After a failure data may hold the part already written, so it is of use only when this returns
  // true.
  if (!RunEncode(&job, image, mode, row.data())) {
    *error = std::string("PNG encoding failed: ") + job.message;
    return false;
  }
  return true;
}

bool DecodePng(const std::vector<BYTE>& data, const Limits& limits, PKel* image,
               std::string* error) {
  // The height is unknown until the header is read, so there is a pointer for each row the limits
  // allow.
  std::vector<png_bytep> rows(static_cast<size_t>(limits.maxSide));
  PngJob job;
  job.input = &data;
  if (!RunDecode(&job, limits, image, rows.data())) {
    // The error may have come after CreateImage, with the rows partly filled; the caller gets no
    // half-read picture.
    image->DestroyImage();
    *error = std::string("not a readable PNG image: ") + job.message;
    return false;
  }
  return true;
}

#else

// Without libpng the same three functions exist, so callers need no conditional code; the other
// two fail with a message and leave their image and data arguments alone.
bool HavePng() { return false; }

bool EncodePng(const PKel&, std::vector<BYTE>*, std::string* error) {
  *error = "this keldraw was built without libpng; save as .bmp";
  return false;
}

bool DecodePng(const std::vector<BYTE>&, const Limits&, PKel*, std::string* error) {
  *error = "this keldraw was built without libpng; PNG files cannot be read";
  return false;
}

#endif

}  // namespace kdhost
