// PKel: an in-memory image in one of eleven pixel formats, stored as a device-independent
// bitmap, with the row access, coverage mixing, shapes and bitmap files the drawing library
// is built on. Hosts use it directly to make, read and save images.
#pragma once

#include <vector>

#include "keldraw/module/export.h"
#include "keldraw/platform/object.h"
#include "keldraw/platform/palette.h"
#include "keldraw/platform/rect.h"
#include "keldraw/image/rgba.h"
#include "keldraw/platform/types.h"
#include "keldraw/support/mem.h"

namespace kd {
struct ImageAccess;
}  // namespace kd

// Image type codes (GetImageType) and their pixel formats.
constexpr int32_t KD_TYPE_MONO = 0;     // 1 bit, first pixel in bit 7; palette black, white
constexpr int32_t KD_TYPE_RGB24 = 1;    // blue, green, red bytes
constexpr int32_t KD_TYPE_PAL4 = 2;     // 4-bit index, high nibble first; 16 colours
constexpr int32_t KD_TYPE_PAL8 = 3;     // 8-bit index; 256 colours
constexpr int32_t KD_TYPE_GRAY4 = 4;    // 4-bit grey index; 16 greys
constexpr int32_t KD_TYPE_GRAY8 = 5;    // 8-bit grey, index = level; 256 greys
constexpr int32_t KD_TYPE_RGB555 = 6;   // 16 bits: red 10-14, green 5-9, blue 0-4
constexpr int32_t KD_TYPE_RGB565 = 7;   // 16 bits: red 11-15, green 5-10, blue 0-4
constexpr int32_t KD_TYPE_RGB32 = 8;    // blue, green, red, extra bytes
constexpr int32_t KD_TYPE_RGB48 = 9;    // three 16-bit channels: blue, green, red
constexpr int32_t KD_TYPE_RGBA32 = 10;  // blue, green, red, alpha; premultiplied (rgba.h)
constexpr int32_t KD_TYPE_COUNT = 11;   // the number of type codes

// CreateImage flags (its fourth argument).
constexpr int32_t KD_CREATE_TOPDOWN = 1;  // store rows top-down (negative header height)

// The largest image CreateImage and the bitmap reader accept, in pixels a side and in bytes.
constexpr int32_t KD_MAX_IMAGE_SIDE = 1 << 20;
constexpr int64_t KD_MAX_IMAGE_BYTES = int64_t{1} << 31;  // bytes of the pixel store

// Pixel values (SetPixel, GetPixel, Clear, the shapes): for palette and grey types the
// index (its low bits), for the one-bit type 0 or 1 (any non-zero value sets the bit), for
// every other type the pixel's bytes in storage order read as a little-endian number (24
// bits: blue in bits 0-7; 48 bits: blue in 0-15).
//
// Coordinates: x grows to the right, row y is counted from the top in both row orders. A row
// part x0..x1 (inclusive) maps buffer pixel i to image pixel x0 + i; for one- and four-bit
// images the buffer is re-aligned so that x0 is its first pixel (bit 7, or the high nibble,
// of byte 0). On a non-repeating image the parts outside the image are neither read nor
// written (a read leaves those buffer pixels as they were) and a call fails when nothing is
// left. On a repeating image every coordinate is wrapped (Repeat below) and spans may be
// longer than the image.
class KD_API PKel : public CObject {
  KD_DECLARE_RUNTIME_CLASS(PKel)

 public:
  PKel();
  ~PKel() override;
  PKel(const PKel&) = delete;
  PKel& operator=(const PKel&) = delete;

  void Serialize(CArchive& ar) override;
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;
  // Called by hosts once an image is ready; nothing here.
  virtual void InitialUpdate();

  // ---- life ------------------------------------------------------------------------------
  // Makes a blank image: type code, width, height (both 1..KD_MAX_IMAGE_SIDE, the pixel
  // store at most KD_MAX_IMAGE_BYTES), then:
  //   flags          KD_CREATE_TOPDOWN for top-down row storage, else bottom-up;
  //   palette, paletteSize   the palette of a palette type, at most its 2, 16 or 256
  //                  entries kept (null or a size of 0: the type's default, palette_p.h);
  //   fillValue      the pixel value every pixel starts with;
  //   undoLevels     the depth of undo asked for (kept only; no history is recorded);
  //   xPelsPerMeter, yPelsPerMeter   resolution for the file header (0: 2835, 72 dpi).
  // Any earlier content is released first; the repeat, sub-pixel and undo flags are the
  // object's and stay. The changed area starts empty. 1, or 0 with the image left empty.
  int32_t CreateImage(int32_t type, int32_t width, int32_t height, int32_t flags = 0,
                      const RGBQUAD* palette = nullptr, int32_t paletteSize = 0,
                      int32_t fillValue = 0, int32_t undoLevels = 15, int32_t xPelsPerMeter = 0,
                      int32_t yPelsPerMeter = 0);
  // Releases the pixels and palette; the image is empty afterwards, its flags kept.
  void DestroyImage();
  // A copy of another image: pixels, palette, row order, repeat, sub-pixel and undo flags;
  // the whole image counts as changed. 1, or 0 (null or empty src, no memory) with this image
  // as it was.
  int32_t CopyImage(const PKel* src);
  // TRUE when the image has no pixels.
  BOOL IsEmpty() const { return m_pBits == nullptr ? TRUE : FALSE; }
  // The undo flag, stored only (no history is recorded).
  void EnableUndo(BOOL enable);
  // The undo flag.
  BOOL IsEnableUndo() const { return m_bUndo; }

  // ---- bitmap files ----------------------------------------------------------------------
  // Loads a BMP file; a malformed file gives 0 and leaves the image as it was.
  int32_t OpenDIBImage(const char* path);
  // Reads size bytes of a BMP file's content, as OpenDIBImage reads a file.
  int32_t OpenDIBImageFromMemory(const void* data, size_t size);
  // Writes a BMP file (a 48-bit image as 24 bits, the high byte of each channel), all or
  // nothing: through a temporary file renamed over it, so a failed write leaves the old file.
  int32_t SaveDIBImage(const char* path) const;
  // The BMP file SaveDIBImage writes, into out.
  int32_t SaveDIBImageToMemory(std::vector<BYTE>* out) const;

  // ---- format ----------------------------------------------------------------------------
  // The width in pixels; 0 when empty.
  LONG GetImageWidth() const { return m_bih.biWidth; }
  // The height in pixels, in either row order; 0 when empty.
  LONG GetImageHeight() const { return m_bih.biHeight < 0 ? -m_bih.biHeight : m_bih.biHeight; }
  // Bits a pixel: 1, 4, 8, 16, 24, 32 or 48.
  int32_t GetBitCount() const { return m_bih.biBitCount; }
  LONG GetLineBytes() const { return m_lLineBytes; }  // bytes of one stored row, padded to 4
  int32_t GetImageType() const { return m_nImageType; }  // -1 when empty
  // TRUE when the rows are stored bottom-up (the default of CreateImage).
  BOOL IsBottomUp() const { return m_bih.biHeight > 0 ? TRUE : FALSE; }
  // The bitmap header of the image as a BMP file has it.
  const BITMAPINFOHEADER* GetBitmapInfoHeader() const { return &m_bih; }
  // A palette object of this image's palette (null without one); the caller deletes it.
  HPALETTE GetPalette(void* reserved = nullptr) const;
  // The number of palette entries; 0 for types without a palette.
  int32_t GetPaletteSize() const;
  const RGBQUAD* GetPaletteEntries() const;  // null without a palette
  // Replaces the palette of a palette type with count entries (1 up to the type's size);
  // every pixel counts as changed. 1, or 0 (no palette type, bad count) with nothing changed.
  int32_t SetPaletteEntries(const RGBQUAD* entries, int32_t count);
  // The stored bytes of row y (counted from the top), or null outside the image.
  BYTE* GetRowBits(LONG y) {
    return const_cast<BYTE*>(static_cast<const PKel*>(this)->GetRowBits(y));
  }
  // The stored bytes of row y, read-only.
  const BYTE* GetRowBits(LONG y) const {
    const LONG h = GetImageHeight();
    if (m_pBits == nullptr || y < 0 || y >= h) return nullptr;
    return m_pBits + (m_bih.biHeight > 0 ? int64_t{h} - 1 - y : int64_t{y}) * m_lLineBytes;
  }

  // ---- rows (1, or 0 for a null buffer or nothing left to touch) ---------------------------
  // The whole-row forms are the spans 0..width - 1 (wrapped too on a repeating image).
  int32_t GetHorLine(LONG y, BYTE* buf) const;
  // Pixels x0..x1 of row y in the image's own format into buf.
  int32_t GetHorLine(LONG x0, LONG x1, LONG y, BYTE* buf) const;
  // Writes the whole row y from buf.
  int32_t PutHorLine(LONG y, const BYTE* buf);
  // Writes pixels x0..x1 of row y from buf, in the image's own format.
  int32_t PutHorLine(LONG x0, LONG x1, LONG y, const BYTE* buf);
  // Pixels x0..x1 as blue, green, red bytes, 3 a pixel.
  int32_t Get24bitHorLine(LONG x0, LONG x1, LONG y, BYTE* buf, void* reserved = nullptr) const;
  // Pixels x0..x1 as grey bytes, (77 R + 150 G + 29 B) >> 8, palette pixels by their entry.
  int32_t GetGrayHorLine(LONG x0, LONG x1, LONG y, BYTE* buf, void* reserved = nullptr) const;
  // The pixel value (0 outside a non-repeating image); non-zero for a set one-bit pixel.
  uint64_t GetPixel(LONG x, LONG y, void* reserved = nullptr) const;
  int32_t SetPixel(LONG x, LONG y, uint64_t value);  // 0 outside a non-repeating image

  // ---- coverage (one byte a pixel: 0 paints fully, 255 leaves the pixel) ------------------
  // Stores into row y, x0..x1, the colour line mixed over the target line by the coverage.
  int32_t MixHorLineWithGrayMask(LONG x0, LONG x1, LONG y, const BYTE* colour,
                                 const BYTE* target, const BYTE* coverage);
  // cov = 255 - (255 - cov) * g / 255 with g this image's grey at the pixel.
  int32_t CombineMaskLine(LONG x0, LONG x1, LONG y, BYTE* coverage) const;
  // cov = max(cov, g); a set bit of a one-bit image gives 255.
  int32_t FilterHorLine(LONG x0, LONG x1, LONG y, BYTE* coverage) const;

  // ---- shapes (eighths of a pixel and area mixing when the sub-pixel flag is set) ---------
  int32_t Clear(uint64_t value);  // every pixel, the row padding zeroed
  // Sets the pixels of the rectangle, right and bottom excluded.
  int32_t FillRect(const RECT* rect, uint64_t value);
  int32_t FillCircle(const RECT* rect, uint64_t value);  // the ellipse inscribed in rect
  // An ellipse of full axis lengths a and b about centre, turned by degrees.
  int32_t FillEllipse(POINT centre, LONG a, LONG b, double degrees, uint64_t value);

  // ---- changed area: the bounding rectangle, in image pixels, of every write ----------------
  // Empties the changed area.
  void Validate();
  // The area written since the last Validate; 0 when it is empty (rect then untouched).
  int32_t GetInvalidateRect(CRect* rect) const;

  // ---- transfer --------------------------------------------------------------------------
  // src's rectangle (null: all of src) to dst (null: the origin), clipped, overlap-safe;
  // src must have this image's type.
  int32_t CopyRect(const PKel* src, const POINT* dst, const RECT* srcRect, int32_t flags = 0);
  // src scaled to this image's size by area averaging.
  int32_t RescaleImage(const PKel* src, KdProgressProc progress = nullptr, int32_t lo = 0,
                       int32_t hi = 100);
  // src converted into this image's format (same size). Into a one-bit image the bit is set
  // where src's grey is below (fromLevel + toLevel + 1) / 2: the pixels a mask forbids.
  int32_t ConvertImage(const PKel* src, int32_t fromLevel = 0, int32_t toLevel = 255,
                       int32_t dither = 0, KdProgressProc progress = nullptr, int32_t lo = 0,
                       int32_t hi = 100);

  // ---- repeat: pixel (X, Y) of the plane is pixel ((X + x) mod W, (Y + y) mod H) ----------
  // Switches repeat on or off, keeping the offset.
  void EnableRepeat(BOOL enable);
  // TRUE while the image repeats.
  BOOL IsEnableRepeat() const { return m_bRepeat; }
  void SetRepeat(LONG x, LONG y);  // switches repeat on with offset (x, y)
  // The horizontal repeat offset.
  LONG GetXRepeat() const { return m_lXRepeat; }
  // The vertical repeat offset.
  LONG GetYRepeat() const { return m_lYRepeat; }
  // Copies the repeat flag and offset of other (null or this: nothing).
  void SetSameRepeat(const PKel* other);

  // ---- sub-pixel flag --------------------------------------------------------------------
  // Switches the sub-pixel flag on or off: coordinates of shapes and pens in eighths.
  void EnableAntiAlias(BOOL enable);
  // TRUE while the sub-pixel flag is set.
  BOOL IsEnableAntiAlias() const { return m_bAntiAlias; }

  // Bit mask of pixel x in a one-bit row, indexed x mod 8.
  static const BYTE m_byMonoORBit[8];

 protected:
  // Adds the rectangle, in image pixels, to the changed area (clipped to the image). A
  // rectangle inside the area already, as most spans of one operation are, costs a compare.
  void xInvalidate(const RECT& rect) {
    if (rect.left >= m_rcInvalid.left && rect.right <= m_rcInvalid.right &&
        rect.top >= m_rcInvalid.top && rect.bottom <= m_rcInvalid.bottom &&
        rect.left < rect.right && rect.top < rect.bottom)
      return;
    xJoinInvalid(rect);
  }
  // Grows the changed area by the rectangle, clipped to the image: xInvalidate's slow path.
  void xJoinInvalid(const RECT& rect);
  // SetPixel for every pixel its short path does not store: the general mapping, any depth,
  // the changed area grown.
  int32_t xSetPixel(LONG x, LONG y, uint64_t value);
  // Replaces the palette of the current type with count entries (null or count <= 0: the
  // type's default) and brings the grey table and the header's colour count along. Every
  // change of m_aPalette goes through here.
  void xSetPalette(const RGBQUAD* entries, int32_t count);
  // Exchanges the content (pixel store, header, palette, type) with other's, so that an image
  // built aside replaces this one and the old content leaves with other. The flags (repeat,
  // sub-pixel, undo) stay each image's own; the whole new image counts as changed.
  void xTakePixels(PKel* other);

  BITMAPINFOHEADER m_bih;      // biHeight > 0: bottom-up rows
  BYTE* m_pBits;               // the pixel store, GetLineBytes() * height bytes
  RGBQUAD m_aPalette[256];     // entries past m_nPaletteSize are zero
  BYTE m_abyPaletteGrey[256];  // grey value of each palette entry
  int32_t m_nPaletteSize;      // entries of m_aPalette in use
  int32_t m_nImageType;        // -1 when empty
  LONG m_lLineBytes;           // bytes of one stored row, padded to 4
  BOOL m_bRepeat;              // the repeat flag
  LONG m_lXRepeat;             // the horizontal repeat offset
  LONG m_lYRepeat;             // the vertical repeat offset
  BOOL m_bAntiAlias;           // the sub-pixel flag
  BOOL m_bUndo;                // the undo flag
  int32_t m_nUndoLevels;       // the undo depth asked for
  // The changed area: empty, or inside the image. Every growth is clipped to the image and
  // every new content starts it anew; SetPixel's short path relies on it as a bounds test.
  CRect m_rcInvalid;

  friend struct kd::ImageAccess;  // images made aside by readers
};
