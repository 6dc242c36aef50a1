// JPEG files through libjpeg(-turbo). Its errors end in a long jump back to the function
// that started the call, so the functions holding a setjmp keep only plain data, and the
// buffers they need come from libjpeg's own pools (released by jpeg_destroy_*).
#include <algorithm>
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE and size_t without including them
#include <cstdlib>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "keldraw/image/alpha_rows_p.h"
#include "keldraw/image/image_access_p.h"
#include "keldraw/io/codecs_p.h"

namespace kd {
namespace {

// A progressive file may hold any number of scans, and each one walks every block of the
// image: a file may hold at most max(kMinScans, kScanPixels / pixels) of them (32 in an
// image of 5792 x 5792 pixels, about half a second of decoding; 16, enough for the usual
// progressions of 6 to 10 scans, from 8192 x 8192 up), counted before anything is decoded
// and again as libjpeg reads them.
constexpr int64_t kMinScans = 16;
constexpr int64_t kScanPixels = int64_t{1} << 30;

int64_t MaxScans(int64_t pixels) { return std::max(kMinScans, kScanPixels / pixels); }

struct JpegErrors {
  jpeg_error_mgr manager;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings: damaged data is decoded as far as it goes, but data that ends before the image
// does (libjpeg would fill the rest with grey) is an error.
void OnMessage(j_common_ptr info, int level) {
  const int code = info->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) OnError(info);
}

void LimitScans(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  const int64_t pixels = int64_t{decompress->image_width} * decompress->image_height;
  if (decompress->input_scan_number > MaxScans(pixels)) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    std::snprintf(errors->message, sizeof errors->message, "more than %lld scans",
                  static_cast<long long>(MaxScans(pixels)));
    std::longjmp(errors->jump, 1);
  }
}

void SetErrors(JpegErrors* errors) {
  jpeg_std_error(&errors->manager);
  errors->manager.error_exit = OnError;
  errors->manager.emit_message = OnMessage;
  errors->message[0] = '\0';
}

// The start-of-scan markers of the data: marker segments are skipped by their lengths, and
// the coded data after a scan's header up to the next marker (0xFF followed by neither a
// stuffed 0 nor a restart marker).
int64_t CountScans(const BYTE* data, size_t size) {
  int64_t scans = 0;
  size_t at = 2;  // after the start-of-image marker
  while (at + 1 < size) {
    if (data[at] != 0xFF) {
      ++at;
      continue;
    }
    const BYTE marker = data[at + 1];
    at += 2;
    if (marker == 0xFF) {  // fill bytes before a marker
      --at;
      continue;
    }
    if (marker == 0xD9) break;  // end of image
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (at + 1 >= size) break;
    at += size_t{data[at]} << 8 | data[at + 1];
    if (marker != 0xDA) continue;
    ++scans;
    while (at + 1 < size && !(data[at] == 0xFF && data[at + 1] != 0x00 &&
                              (data[at + 1] < 0xD0 || data[at + 1] > 0xD7))) {
      ++at;
    }
  }
  return scans;
}

// Pixels a metre from the file's density (0 when it gives none in a real unit).
int32_t PelsPerMeter(int unit, unsigned density) {
  if (unit == 1) return static_cast<int32_t>((density * 10000u + 127) / 254);  // dots an inch
  if (unit == 2) return static_cast<int32_t>(density * 100u);                  // dots a cm
  return 0;
}

// Four-channel files are CMYK (YCCK converted to it by libjpeg); Adobe's files store the
// channels inverted, the others as ink amounts.
void CmykToBgr(const BYTE* cmyk, JDIMENSION width, bool inverted, BYTE* bgr) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const uint32_t k = inverted ? cmyk[3] : 255u - cmyk[3];
    for (int i = 0; i < 3; ++i) {
      const uint32_t c = inverted ? cmyk[i] : 255u - cmyk[i];
      bgr[2 - i] = static_cast<BYTE>((c * k + 127) / 255);
    }
  }
}

struct JpegReader {
  jpeg_decompress_struct info;
  JpegErrors errors;
  jpeg_progress_mgr progress;
};

enum class ReadResult { kDone, kFailed, kRefused, kNoMemory };

// Decodes the rows straight into the image, made without clearing once the header is read,
// so that the memory touched follows the rows the data delivers.
ReadResult RunDecode(JpegReader* r, const DecodeJob& job, PKel* image) {
  jpeg_decompress_struct& info = r->info;
  SetErrors(&r->errors);
  info.err = &r->errors.manager;
  if (setjmp(r->errors.jump)) return ReadResult::kFailed;
  jpeg_create_decompress(&info);
  r->progress.progress_monitor = LimitScans;
  info.progress = &r->progress;
  jpeg_mem_src(&info, job.data, static_cast<unsigned long>(job.size));
  jpeg_read_header(&info, TRUE);
  if (!SizeWithinLimits(job, info.image_width, info.image_height)) return ReadResult::kRefused;
  const int64_t pixels = int64_t{info.image_width} * info.image_height;
  const int64_t scans = CountScans(job.data, job.size);
  if (scans > MaxScans(pixels)) {
    job.report->message = "the JPEG file holds " + std::to_string(scans) + " scans; at most " +
                          std::to_string(MaxScans(pixels)) + " are read in an image of " +
                          std::to_string(pixels) + " pixels";
    return ReadResult::kRefused;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
  info.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  if (!ImageAccess::CreateUnfilled(image, grey ? KD_TYPE_GRAY8 : KD_TYPE_RGB24,
                                   static_cast<int32_t>(info.output_width),
                                   static_cast<int32_t>(info.output_height), nullptr, 0,
                                   PelsPerMeter(info.density_unit, info.X_density),
                                   PelsPerMeter(info.density_unit, info.Y_density))) {
    return ReadResult::kNoMemory;
  }
  const size_t rowBytes = size_t{info.output_width} * (grey ? 1 : 3);
  const size_t line = static_cast<size_t>(image->GetLineBytes());
  JSAMPARRAY scratch = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                        JPOOL_IMAGE, info.output_width * 4, 1)
                            : nullptr;
  while (info.output_scanline < info.output_height) {
    BYTE* row = image->GetRowBits(static_cast<LONG>(info.output_scanline));
    JSAMPROW target = cmyk ? scratch[0] : row;
    if (jpeg_read_scanlines(&info, &target, 1) != 1) return ReadResult::kFailed;
    if (cmyk) CmykToBgr(scratch[0], info.output_width, info.saw_Adobe_marker != 0, row);
    std::memset(row + rowBytes, 0, line - rowBytes);
  }
  // What follows the last row (the end marker) is not read: the image is whole.
  return ReadResult::kDone;
}

struct JpegWriter {
  jpeg_compress_struct info;
  JpegErrors errors;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

bool RunEncode(JpegWriter* w, const PKel& image, int32_t quality, COLORREF background) {
  jpeg_compress_struct& info = w->info;
  SetErrors(&w->errors);
  info.err = &w->errors.manager;
  if (setjmp(w->errors.jump)) return false;
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &w->buffer, &w->size);
  const bool grey = HasGreyPalette(image);
  const LONG width = image.GetImageWidth();
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(image.GetImageHeight());
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  const BITMAPINFOHEADER* header = image.GetBitmapInfoHeader();
  const int64_t xDpi = (int64_t{header->biXPelsPerMeter} * 254 + 5000) / 10000;
  const int64_t yDpi = (int64_t{header->biYPelsPerMeter} * 254 + 5000) / 10000;
  if (xDpi > 0 && yDpi > 0 && xDpi <= 65535 && yDpi <= 65535) {
    info.density_unit = 1;
    info.X_density = static_cast<UINT16>(xDpi);
    info.Y_density = static_cast<UINT16>(yDpi);
  }
  const BYTE under[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
  jpeg_start_compress(&info, TRUE);
  JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                             static_cast<JDIMENSION>(width) * 3 + 4, 1);
  while (info.next_scanline < info.image_height) {
    const LONG y = static_cast<LONG>(info.next_scanline);
    if (grey) {
      image.GetGrayHorLine(0, width - 1, y, row[0], nullptr);
    } else if (image.GetImageType() == KD_TYPE_RGBA32) {
      CompositeRowOver(image.GetRowBits(y), static_cast<size_t>(width), under, row[0]);
    } else {
      image.Get24bitHorLine(0, width - 1, y, row[0], nullptr);
    }
    jpeg_write_scanlines(&info, row, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

}  // namespace

bool DecodeJpeg(const DecodeJob& job, PKel* image) {
  JpegReader r{};
  const ReadResult result = RunDecode(&r, job, image);
  jpeg_destroy_decompress(&r.info);
  switch (result) {
    case ReadResult::kDone:
      return true;
    case ReadResult::kRefused:
      return false;  // the report says why
    case ReadResult::kNoMemory:
      job.report->message = "out of memory for the image";
      return false;
    case ReadResult::kFailed:
      job.report->message = std::string("not a readable JPEG image: ") + r.errors.message;
      return false;
  }
  return false;
}

bool EncodeJpeg(const PKel& image, int32_t quality, COLORREF background, std::vector<BYTE>* out,
                std::string* error) {
  JpegWriter w{};
  const bool done = RunEncode(&w, image, quality, background);
  jpeg_destroy_compress(&w.info);
  if (done) out->assign(w.buffer, w.buffer + w.size);
  std::free(w.buffer);
  if (!done && error != nullptr) *error = std::string("JPEG encoding failed: ") + w.errors.message;
  return done;
}

}  // namespace kd
