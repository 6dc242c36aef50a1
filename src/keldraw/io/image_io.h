// Image files beyond the bitmap reader of PKel: PNG and JPEG (each built when its library was
// found, see keldraw/config.h), and BMP through the same calls, as free functions over PKel.
//
// Reading picks the format from the data's signature, never from a file name, and makes the
// image in the type that keeps the file's information:
//   PNG palette, 1 bit        type 0 (KD_TYPE_MONO) with the file's palette
//   PNG palette, 2 or 4 bits  type 2 (KD_TYPE_PAL4), indices unchanged
//   PNG palette, 8 bits       type 3 (KD_TYPE_PAL8)
//   PNG grey, 1 bit           type 0 with black and white
//   PNG grey, 2 or 4 bits     type 4 (KD_TYPE_GRAY4); a 2-bit level v becomes index 5 v
//   PNG grey, 8 bits          type 5 (KD_TYPE_GRAY8)
//   PNG grey, 16 bits         type 9 (KD_TYPE_RGB48), the level in all three channels
//   PNG colour, 8 bits        type 1 (KD_TYPE_RGB24)
//   PNG colour, 16 bits       type 9
//   JPEG grey                 type 5;  JPEG colour (and CMYK, converted) type 1
//   BMP                       as PKel::OpenDIBImage
// Interlaced PNG files and progressive JPEG files read like the others. The resolution a PNG
// file gives (pHYs in pixels a metre) goes into the bitmap header.
//
// Alpha (an alpha channel, a PNG transparency chunk, a 32-bit BMP file's alpha mask): by
// default (KD_ALPHA_KEEP) such a file opens as type 10, its colour premultiplied by its alpha
// (keldraw/image/rgba.h; a 16-bit file by the high byte of each sample): round(c a / 255).
// A pixel saved from type 10 opens back to the same bytes; a straight colour survives where
// premultiplying keeps it (every colour at alpha 255, fewer below; none at alpha 0). Or a
// reader drops the alpha (KD_ALPHA_DROP: the colour channels are kept as stored, a BMP file
// is type 8 with the alpha in its fourth byte) or composites every pixel over a background
// colour (KD_ALPHA_COMPOSITE): out = (c a + b (max - a) + max / 2) / max per channel, max
// being 255 or 65535 by the file's depth, the background widened to 16 bits as b * 257.
// Composited, a palette file stays a palette image (its entries are composited); a grey file
// of up to 8 bits becomes type 5, or type 1 over a colour that is not grey; 16-bit files stay
// type 9; a BMP file becomes type 1. The report says whether the file had alpha.
//
// Writing takes every type:
//   PNG: types 0, 2, 3, 4 and 5 at their own depth (1, 4, 8 bits), as grey files when their
//   palette is that depth's full grey ramp (black and white for type 0), else as palette
//   files (with zero entries added up to the largest index used); types 1, 6, 7 and 8 as
//   8-bit colour (5- and 6-bit channels widened by rounding, the fourth byte of type 8
//   dropped); type 9 as 16-bit colour, or as 16-bit grey when every pixel is grey; type 10 as
//   8-bit colour with alpha, its colour un-premultiplied, round(p 255 / a).
//   PNG files are compressed at a level 0..9: 0 stores, 1 is the fast setting
//   (KD_PNG_FAST_COMPRESSION: rows filtered by the row above, deflated as runs or by
//   Huffman codes alone), 2 to 9 choose each row's filter and deflate at zlib's level, busy
//   rows two levels lower (KD_PNG_DEFAULT_COMPRESSION is 6). The pixels are the same at
//   every level. Measured on 2048 x 2048 24-bit pictures, one core: a photo-like picture
//   (smooth colour with noise) takes 5.98 MB at 6 (0.95 of Pillow's default file, in 0.54 of
//   its time, 7.9 Mpx/s) and 6.26 MB at 1 (5 % more, 54 Mpx/s); a drawing of flat shapes
//   107 KB at 6 (74 Mpx/s) and 239 KB at 1 (2.2 times as much, 150 Mpx/s).
//   JPEG: images whose palette is all grey as grey files, every other as colour (type 9 by
//   the high byte of each channel; type 10 composited over the write options' background),
//   at a quality of 1..100 (KD_JPEG_DEFAULT_QUALITY).
//   BMP: as PKel::SaveDIBImage.
//
// Every call returns 1, or 0 with the reason in the read report's message or the save's
// error string; nothing is thrown and nothing is printed. A failed read leaves the image as
// it was. Reading is bounded: sizes are checked against the options' limits before anything
// is allocated, and no input makes a reader crash or work without end. Memory follows the
// data a file delivers: a reader decodes into an image of its own whose memory is touched
// only as rows arrive (an interlaced PNG file's rows are kept as they arrive and the image
// made once all have), so a file that ends early fails holding about the rows it gave; the
// caller's image takes the decoded one over without a copy. A PNG file whose
// image data cannot hold the rows it declares (deflate packs at most 1032 bytes into one) is
// refused before any row is read; a JPEG file whose data ends before its image does is an
// error; a JPEG file of more than max(16, 2^30 / pixels) scans (each walks the whole image:
// 32 for 5792 x 5792 pixels) is refused from its markers, before any is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "keldraw/config.h"
#include "keldraw/image/kel.h"
#include "keldraw/module/export.h"
#include "keldraw/platform/types.h"

// File formats.
constexpr int32_t KD_FILE_UNKNOWN = 0;
constexpr int32_t KD_FILE_BMP = 1;   // Windows bitmap
constexpr int32_t KD_FILE_PNG = 2;   // Portable Network Graphics
constexpr int32_t KD_FILE_JPEG = 3;  // JPEG (JFIF)

// What a reader does with alpha (see above).
constexpr int32_t KD_ALPHA_DROP = 0;
constexpr int32_t KD_ALPHA_COMPOSITE = 1;  // composite over KdReadOptions::background
constexpr int32_t KD_ALPHA_KEEP = 2;       // keep it: type 10, premultiplied

// The JPEG quality KdWriteOptions starts with.
constexpr int32_t KD_JPEG_DEFAULT_QUALITY = 90;
constexpr int32_t KD_PNG_DEFAULT_COMPRESSION = 6;  // the PNG level KdWriteOptions starts with
constexpr int32_t KD_PNG_FAST_COMPRESSION = 1;     // the fast PNG setting (see above)

// How a file is read; the defaults serve most callers.
struct KdReadOptions {
  int32_t alpha = KD_ALPHA_KEEP;         // KD_ALPHA_KEEP, KD_ALPHA_DROP or KD_ALPHA_COMPOSITE
  COLORREF background = 0x00FFFFFF;      // white: what alpha is composited over
  int32_t maxSide = KD_MAX_IMAGE_SIDE;   // pixels a side; larger files are refused
  int64_t maxPixels = int64_t{1} << 28;  // pixels of the image
};

// What a read found, filled in as far as the read got.
struct KdReadReport {
  int32_t format = KD_FILE_UNKNOWN;  // the format the data was recognised as
  int32_t hadAlpha = 0;              // 1 when the file had an alpha channel or transparency
  int64_t width = 0;                 // the size the file declares, once its header is read
  int64_t height = 0;                // (width and height)
  int32_t overLimits = 0;            // 1 when that size is beyond the options' limits
  std::string message;               // why the read failed; empty on success
};

// How a file is written.
struct KdWriteOptions {
  int32_t jpegQuality = KD_JPEG_DEFAULT_QUALITY;      // 1..100
  int32_t pngCompression = KD_PNG_DEFAULT_COMPRESSION;  // 0..9 (above); the same pixels
  COLORREF jpegBackground = 0x00FFFFFF;  // white: what type 10 is composited over in JPEG
};

// The format of data by its signature; KD_FILE_UNKNOWN for anything else.
KD_API int32_t KdImageFormatOfData(const void* data, size_t size);
// The format a file name asks for by its extension (any case): .bmp and .dib, .png, .jpg,
// .jpeg and .jpe; KD_FILE_UNKNOWN for any other name.
KD_API int32_t KdImageFormatOfPath(const char* path);
// 1 when this build reads and writes the format (BMP always).
KD_API int32_t KdHaveImageFormat(int32_t format);
// The format's name ("BMP", "PNG", "JPEG"), "unknown" for any other value.
KD_API const char* KdImageFormatName(int32_t format);

// Options and report may be null (the defaults; no report).
KD_API int32_t KdOpenImage(PKel* image, const char* path, const KdReadOptions* options = nullptr,
                           KdReadReport* report = nullptr);
// Reads size bytes of a file's content, as KdOpenImage reads a file.
KD_API int32_t KdOpenImageFromMemory(PKel* image, const void* data, size_t size,
                                     const KdReadOptions* options = nullptr,
                                     KdReadReport* report = nullptr);

// Writes in the format of the path's extension; an unknown extension is an error. error (may
// be null) receives the reason of a failure. The file is written all or nothing: into a
// temporary file in the same folder (".NAME.kdtmp-" and six letters), renamed over the
// target once complete, so a failed save (a full disk, a file-size limit) leaves the old file
// byte for byte and no temporary file behind. A replaced file keeps its permission bits; a
// symbolic link is followed (the file it points to is replaced, the link stays), and a link
// to nothing is refused.
KD_API int32_t KdSaveImage(const PKel* image, const char* path,
                           const KdWriteOptions* options = nullptr, std::string* error = nullptr);
// Writes the image in format (KD_FILE_...) into out, replacing its content.
KD_API int32_t KdSaveImageToMemory(const PKel* image, int32_t format, std::vector<BYTE>* out,
                                   const KdWriteOptions* options = nullptr,
                                   std::string* error = nullptr);
