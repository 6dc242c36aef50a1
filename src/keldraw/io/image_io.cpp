// Format detection, file access and the hand-over of decoded images for every image file
// format; the PNG and JPEG codecs themselves are png_read.cpp, png_write.cpp and
// jpeg_file.cpp.
#include "keldraw/io/image_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "keldraw/image/alpha_rows_p.h"
#include "keldraw/image/bmp_format_p.h"
#include "keldraw/image/image_access_p.h"
#include "keldraw/io/codecs_p.h"
#include "keldraw/platform/replace_file_p.h"

namespace kd {

// The declared size goes into the report before any test, so a refused file still tells the caller
// how large it claims to be. An empty image fails without setting overLimits, which is kept for
// sizes beyond the options.
bool SizeWithinLimits(const DecodeJob& job, int64_t width, int64_t height) {
  KdReadReport& report = *job.report;
  report.width = width;
  report.height = height;
  if (width <= 0 || height <= 0) {
    report.message = "the file declares an empty image";
    return false;
  }
  const KdReadOptions& options = *job.options;
  // A side or pixel count equal to its limit still passes. The sides are tested first and the ||
  // stops there, so the product is formed only when both fit maxSide, a 32-bit value, and cannot
  // overflow 64 bits.
  if (width > options.maxSide || height > options.maxSide || width * height > options.maxPixels) {
    report.overLimits = 1;
    report.message = "an image of " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels exceeds the limits (" + std::to_string(options.maxSide) +
                     " a side, " + std::to_string(options.maxPixels) + " pixels)";
    return false;
  }
  return true;
}

bool HasGreyPalette(const PKel& image) {
  const RGBQUAD* entries = image.GetPaletteEntries();
  const int32_t count = image.GetPaletteSize();
  // Without this test the loop below would run zero times for an image with no palette and call it
  // grey.
  if (entries == nullptr || count <= 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i].rgbRed != entries[i].rgbGreen || entries[i].rgbRed != entries[i].rgbBlue) {
      return false;
    }
  }
  return true;
}

}  // namespace kd

namespace {

constexpr BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The largest file read: any image the library can hold, compressed or not, fits.
constexpr int64_t kMaxFileBytes = KD_MAX_IMAGE_BYTES + (int64_t{1} << 20);

// Always returns false, so callers can store the reason and leave in one statement; in the
// functions returning int32_t that false becomes 0. A null error just drops the text.
bool Fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return false;
}

// Assembles the value byte by byte, so p needs no alignment and the host's byte order does not
// matter: bytes 00 01 00 00 give 256. The casts keep a high p[3] from being shifted into the sign
// bit of an int.
uint32_t ReadLe32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A type-10 image made 24-bit over the options' background.
bool CompositeOverBackground(const kd::DecodeJob& job, PKel* image) {
  const COLORREF b = job.options->background;
  // Blue comes first, as in the stored pixels of a 24-bit row.
  const BYTE background[3] = {GetBValue(b), GetGValue(b), GetRValue(b)};
  PKel opaque;
  // The new image keeps the old one's row order and resolution, so only the pixel type and the
  // colours change.
  if (!opaque.CreateImage(KD_TYPE_RGB24, image->GetImageWidth(), image->GetImageHeight(),
                          image->IsBottomUp() ? 0 : KD_CREATE_TOPDOWN, nullptr, 0, 0, 15,
                          image->GetBitmapInfoHeader()->biXPelsPerMeter,
                          image->GetBitmapInfoHeader()->biYPelsPerMeter)) {
    job.report->message = "out of memory for the image";
    return false;
  }
  for (LONG y = 0; y < image->GetImageHeight(); ++y)
    kd::CompositeRowOver(image->GetRowBits(y), static_cast<size_t>(image->GetImageWidth()),
                         background, opaque.GetRowBits(y));
  // The rows above are read from image, so it is replaced only after the last one is composited; a
  // failed CreateImage leaves it as it was.
  kd::ImageAccess::Take(image, &opaque);
  return true;
}

// The size a bitmap's header declares is checked first, so that a file declaring a huge
// image is refused for its size, not for the pixel data it lacks.
bool DecodeBmpWithin(const kd::DecodeJob& job, PKel* image) {
  const BYTE* p = job.data;
  // 26 bytes reach to the end of a 32-bit height at offset 22. Shorter data skips the size check
  // and goes straight to DecodeBmp.
  if (job.size >= 26) {
    const bool core = ReadLe32(p + 14) == kd::kBmpCoreHeaderBytes;
    // A core header holds two unsigned 16-bit sizes at 18 and 20, the longer headers two signed
    // 32-bit ones at 18 and 22. Core width bytes 40 01 (hex) give 320.
    const int64_t width = core ? p[18] | p[19] << 8 : static_cast<int32_t>(ReadLe32(p + 18));
    int64_t height = core ? p[20] | p[21] << 8 : static_cast<int32_t>(ReadLe32(p + 22));
    // A negative height marks rows stored from the top down. It is negated in 64 bits, so even
    // -2147483648 becomes 2147483648 and is then measured against the limits.
    if (height < 0) height = -height;
    if (!kd::SizeWithinLimits(job, width, height)) return false;
  }
  // The image is the caller's fresh one: a failed decode leaves nothing it needs.
  bool hadAlpha = false;
  const int32_t alpha = job.options->alpha;
  // Compositing needs the alpha as much as keeping it does, so only KD_ALPHA_DROP asks the decoder
  // to leave it out.
  if (!kd::DecodeBmp(job.data, job.size, image, alpha != KD_ALPHA_DROP, &hadAlpha)) {
    job.report->message = "not a readable BMP image";
    return false;
  }
  job.report->hadAlpha = hadAlpha ? 1 : 0;
  // A file without alpha skips compositing and stays in the type the decoder gave it.
  if (hadAlpha && alpha == KD_ALPHA_COMPOSITE) return CompositeOverBackground(job, image);
  return true;
}

bool Decode(const kd::DecodeJob& job, int32_t format, PKel* image) {
  switch (format) {
    case KD_FILE_BMP:
      return DecodeBmpWithin(job, image);
#if KD_IO_PNG
    case KD_FILE_PNG:
      return kd::DecodePng(job, image);
#endif
#if KD_IO_JPEG
    case KD_FILE_JPEG:
      return kd::DecodeJpeg(job, image);
#endif
    case KD_FILE_UNKNOWN:
      job.report->message = "not a BMP, PNG or JPEG image";
      return false;
    default:
      // A format whose codec is not built has no case above, so a recognised PNG or JPEG file
      // lands here and the message can name it.
      job.report->message = std::string("this build of keldraw does not read ") +
                            KdImageFormatName(format) + " files";
      return false;
  }
}

bool Encode(const PKel& image, int32_t format, [[maybe_unused]] const KdWriteOptions& options,
            std::vector<BYTE>* out, std::string* error) {
  switch (format) {
    case KD_FILE_BMP:
      // SaveDIBImageToMemory returns no reason, so one is supplied here; Fail's false then becomes
      // the result.
      return image.SaveDIBImageToMemory(out) != 0 || Fail(error, "BMP encoding failed");
#if KD_IO_PNG
    case KD_FILE_PNG:
      // Each format checks only its own option, so an out-of-range PNG level does not stop a JPEG
      // or BMP save.
      if (options.pngCompression < 0 || options.pngCompression > 9) {
        return Fail(error, "the PNG compression level must be 0..9, not " +
                               std::to_string(options.pngCompression));
      }
      return kd::EncodePng(image, options.pngCompression, out, error);
#endif
#if KD_IO_JPEG
    case KD_FILE_JPEG:
      if (options.jpegQuality < 1 || options.jpegQuality > 100) {
        return Fail(error,
                    "the JPEG quality must be 1..100, not " + std::to_string(options.jpegQuality));
      }
      return kd::EncodeJpeg(image, options.jpegQuality, options.jpegBackground, out, error);
#endif
    case KD_FILE_UNKNOWN:
      return Fail(error, "unknown image format");
    default:
      return Fail(error, std::string("this build of keldraw does not write ") +
                             KdImageFormatName(format) + " files");
  }
}

// Only text is lower-cased, so tail must be given in lower case: "A.PNG" ends with ".png". Just
// the letters A to Z are folded, whatever the locale.
bool EndsWith(const char* text, const char* tail) {
  const size_t n = std::strlen(text);
  const size_t m = std::strlen(tail);
  // Keeps n - m below from wrapping round, both being unsigned.
  if (n < m) return false;
  for (size_t i = 0; i < m; ++i) {
    char c = text[n - m + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != tail[i]) return false;
  }
  return true;
}

}  // namespace

int32_t KdImageFormatOfData(const void* data, size_t size) {
  const BYTE* p = static_cast<const BYTE*>(data);
  if (p == nullptr) return KD_FILE_UNKNOWN;
  // Each test checks size before it touches the bytes, so short or zero-length data falls through
  // to KD_FILE_UNKNOWN.
  if (size >= sizeof kPngSignature && std::memcmp(p, kPngSignature, sizeof kPngSignature) == 0) {
    return KD_FILE_PNG;
  }
  if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return KD_FILE_JPEG;
  if (size >= 2 && p[0] == 'B' && p[1] == 'M') return KD_FILE_BMP;
  return KD_FILE_UNKNOWN;
}

int32_t KdImageFormatOfPath(const char* path) {
  if (path == nullptr) return KD_FILE_UNKNOWN;
  if (EndsWith(path, ".bmp") || EndsWith(path, ".dib")) return KD_FILE_BMP;
  if (EndsWith(path, ".png")) return KD_FILE_PNG;
  if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg") || EndsWith(path, ".jpe")) {
    return KD_FILE_JPEG;
  }
  return KD_FILE_UNKNOWN;
}

// KD_IO_PNG and KD_IO_JPEG are used here as values, not in #if, so both must be defined as 0 when
// a codec is off, not left undefined.
int32_t KdHaveImageFormat(int32_t format) {
  return format == KD_FILE_BMP || (format == KD_FILE_PNG && KD_IO_PNG) ||
                 (format == KD_FILE_JPEG && KD_IO_JPEG)
             ? 1
             : 0;
}

// The names are string literals: the caller must not free them, and they stay valid for the whole
// run.
const char* KdImageFormatName(int32_t format) {
  switch (format) {
    case KD_FILE_BMP:
      return "BMP";
    case KD_FILE_PNG:
      return "PNG";
    case KD_FILE_JPEG:
      return "JPEG";
    default:
      return "unknown";
  }
}

int32_t KdOpenImageFromMemory(PKel* image, const void* data, size_t size,
                              const KdReadOptions* options, KdReadReport* report) {
  // A local report takes the place of a null one, so the code below and the decoders can write to
  // it without testing.
  KdReadReport ownReport;
  if (report == nullptr) report = &ownReport;
  *report = KdReadReport();
  if (image == nullptr || data == nullptr) return Fail(&report->message, "no image or no data");
  // The job holds only a pointer to the options, so the defaults must live until Decode has
  // returned.
  const KdReadOptions defaults;
  const kd::DecodeJob job{static_cast<const BYTE*>(data), size,
                          options != nullptr ? options : &defaults, report};
  // Set before decoding, so a failed read still reports what the data was recognised as.
  report->format = KdImageFormatOfData(data, size);
  // Decoded into an image of its own, which the caller's takes over whole (keeping its own
  // flags): a failure at any point leaves the caller's image as it was.
  PKel decoded;
  if (!Decode(job, report->format, &decoded)) {
    // Covers a decoder that fails without giving a reason, so that a 0 comes with a message.
    if (report->message.empty()) report->message = "the image could not be decoded";
    return 0;
  }
  kd::ImageAccess::Take(image, &decoded);
  return 1;
}

int32_t KdOpenImage(PKel* image, const char* path, const KdReadOptions* options,
                    KdReadReport* report) {
  KdReadReport ownReport;
  if (report == nullptr) report = &ownReport;
  *report = KdReadReport();
  if (image == nullptr || path == nullptr) return Fail(&report->message, "no image or no path");
  // Opened without blocking, so that naming a pipe cannot hang the call before fstat refuses
  // it; only regular files are read (a directory opens but does not read).
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
  if (file == nullptr) {
    // Saved first because close may overwrite errno. If fdopen was what failed, the descriptor is
    // still open and has to be closed here; once fdopen succeeds, fclose closes it too.
    const int cause = errno;
    if (fd >= 0) close(fd);
    return Fail(&report->message,
                std::string("cannot open '") + path + "': " + std::strerror(cause));
  }
  struct stat info;
  std::string problem;
  // The check is made on the open file, not on the path, so it describes the very file that is
  // read below.
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    problem = "not a regular file";
  } else if (info.st_size > kMaxFileBytes) {
    problem = "larger than any image file keldraw reads";
  }
  std::vector<BYTE> bytes;
  // From here problems are collected rather than returned, so that every path reaches the fclose
  // below.
  if (problem.empty()) {
    try {
      bytes.resize(static_cast<size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
      problem = "out of memory for the file";
    }
  }
  // A file that shrank since fstat reads short and fails. An empty file passes, 0 bytes of 0, and
  // is refused by KdOpenImageFromMemory.
  if (problem.empty() && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    problem = "read error";
  }
  std::fclose(file);
  if (!problem.empty())
    return Fail(&report->message, std::string("cannot read '") + path + "': " + problem);
  // The report is reset and filled again by this call, so decoding errors carry no path, unlike
  // the errors above.
  return KdOpenImageFromMemory(image, bytes.data(), bytes.size(), options, report);
}

int32_t KdSaveImageToMemory(const PKel* image, int32_t format, std::vector<BYTE>* out,
                            const KdWriteOptions* options, std::string* error) {
  if (image == nullptr || out == nullptr) return Fail(error, "no image or no output");
  if (image->IsEmpty()) return Fail(error, "the image is empty");
  const KdWriteOptions defaults;
  // Reached only after the argument checks, so a null or empty image leaves the caller's buffer
  // alone.
  out->clear();
  try {
    if (Encode(*image, format, options != nullptr ? *options : defaults, out, error)) return 1;
  } catch (const std::bad_alloc&) {
    Fail(error, "out of memory while encoding");
  }
  // Drops whatever a failed encoder had already written, so out never holds part of a file.
  out->clear();
  return 0;
}

int32_t KdSaveImage(const PKel* image, const char* path, const KdWriteOptions* options,
                    std::string* error) {
  if (path == nullptr) return Fail(error, "no path");
  // The extension is judged before any encoding, so an unknown one costs nothing.
  const int32_t format = KdImageFormatOfPath(path);
  if (format == KD_FILE_UNKNOWN) {
    return Fail(error, std::string("'") + path +
                           "': unknown image file extension (use .bmp, .png, .jpg or .jpeg)");
  }
  std::vector<BYTE> bytes;
  // The whole file is encoded in memory before the target is touched, so an encoding failure
  // leaves an existing file alone. A null image is also caught in this call.
  if (!KdSaveImageToMemory(image, format, &bytes, options, error)) return 0;
  return kd::ReplaceFile(path, bytes, error) ? 1 : 0;
}
