// PPen: a grey coverage stamp painted in a colour. A pen is made from a size, a shape and a
// feather (built-in shapes, or shapes cut from the process-wide shape library), or from a
// colour image and a shape image. Selected into a drawing context it keeps the row buffers
// its stamps use: a colour line, a target line and a coverage line.
#pragma once

#include "keldraw/image/kel.h"
#include "keldraw/module/export.h"
#include "keldraw/objects/line_base.h"
#include "keldraw/platform/types.h"

class PMem;

// Pen shape numbers.
constexpr int32_t KD_PEN_CIRCLE = 0;
constexpr int32_t KD_PEN_SQUARE = 1;       // a square stamp
constexpr int32_t KD_PEN_ELLIPSE_135 = 2;  // flat ellipses, turned by the angle named
constexpr int32_t KD_PEN_ELLIPSE_45 = 3;   // a flat ellipse turned by 45 degrees
constexpr int32_t KD_PEN_ELLIPSE_0 = 4;    // a flat ellipse lying along the x axis
constexpr int32_t KD_PEN_ELLIPSE_90 = 5;   // a flat ellipse standing along the y axis
constexpr int32_t KD_PEN_LIBRARY = 10;  // 10 + k: shape k of the shape library
constexpr int32_t KD_PEN_IMAGE = 100;   // a pen made from images

class KD_API PPen : public PLineBaseObject {
  KD_DECLARE_RUNTIME_CLASS(PPen)

 public:
  // Also loads the shape library from "_default.shp" in the current directory, once per
  // process (the result is ignored: built-in shapes work without it).
  PPen();
  ~PPen() override;

  // Loads the process-wide shape library: square shapes side by side in a bitmap file as
  // many rows high as each shape is wide. 0 when a library is loaded already or the file
  // cannot be read.
  static int32_t LoadShape(const char* path);

  // A pen of size x size pixels. 0, with the pen left empty, for a size of 0 or less, an
  // unknown shape, or when the stamp cannot be made. The same size, shape and feather as
  // now only store the colour.
  int32_t CreatePen(int32_t size, int32_t shape, int64_t color, int32_t feather);
  // An image pen: per-pixel colours from colourImage and the stamp from shapeImage; the pen
  // takes both (either may be null) and destroys them. Always 1.
  int32_t CreatePen(PKel* colourImage, PKel* shapeImage);
  // Destroys the images and frees the buffers; back to an empty pen (the anti-alias choice
  // is kept). 1.
  int32_t DeleteObject();

  // Stores the feather (0 sharp .. 255 soft) and rebuilds the stamp when it changed; the
  // previous feather. Without a stamp, or for an image pen, the argument and no change.
  int32_t SetFeather(int32_t feather);
  // Draw stamps with sub-pixel precision from the next rebuild on.
  void EnableAntiAlias(BOOL enable);
  // Redraws the stamp from the shape, the size, the feather and the anti-alias flag. 1 or 0.
  int32_t RebuildShape();
  // A new solid colour; 0 for an image pen.
  int32_t SetPenColor(int64_t color);

  // Selection into a context: buffers sized for it, bound to its bit depth, moved to (0, 0).
  int32_t AddRef(PKelDraw* context);

  // ---- rows ------------------------------------------------------------------------------
  // The colour line holding row y (all of it, or columns x0..x1) of the colour image; for a
  // solid pen the line prepared at selection. Null before the first selection. A row beyond
  // a non-repeating colour image reads its nearest row.
  BYTE* GetHorLine(LONG y);
  // The colour line holding columns x0..x1 of row y, as above.
  BYTE* GetHorLine(LONG x0, LONG x1, LONG y) {
    if (m_poColorImage != nullptr) xReadColorImage(x0, x1, y);
    return m_pColorLine;
  }
  // Row y (or columns x0..x1) of the colour image into line; for a solid pen pen-size (or
  // x1 - x0 + 1) pixels of the colour. 1, or 0 for a bit depth without a solid fill.
  int32_t GetHorLine(LONG y, BYTE* line);
  // Columns x0..x1 of row y of the colour image into line, as above.
  int32_t GetHorLine(LONG x0, LONG x1, LONG y, BYTE* line);
  // Row y of the stamp (all of it, or columns x0..x1) as coverage bytes; columns beyond the
  // stamp image are 255 (no paint). 0 without a stamp or for a row outside it.
  int32_t GetShapeLine(LONG y, BYTE* line);
  // Columns x0..x1 of stamp row y into line, as above; 0 also for a null line or x1 < x0.
  int32_t GetShapeLine(LONG x0, LONG x1, LONG y, BYTE* line);
  // Columns x0..x1 of stamp row y in place, when the stamp image holds them as coverage
  // bytes; else null (GetShapeLine then copies them). For stamps that nothing filters.
  const BYTE* GetShapeRowBits(LONG x0, LONG x1, LONG y) const {
    const PKel* shape = m_poShapeImage;
    if (shape == nullptr || shape->GetImageType() != KD_TYPE_GRAY8 || shape->IsEnableRepeat() ||
        x0 < 0 || x1 < x0 || x1 >= shape->GetImageWidth())
      return nullptr;
    const BYTE* row = shape->GetRowBits(y);
    return row == nullptr ? nullptr : row + x0;
  }
  BYTE* GetPenBuffer1() const { return m_pPenBuffer1; }  // target line
  BYTE* GetPenBuffer2() const { return m_pPenBuffer2; }  // coverage line
  // Bytes each buffer holds; 0 before the first selection.
  size_t GetColorLineBytes() const {
    return m_pColorLine == nullptr ? 0 : static_cast<size_t>(m_pPenBuffer1 - m_pColorLine);
  }
  // Bytes the target line holds; 0 before the first selection.
  size_t GetPenBuffer1Bytes() const {
    return m_pColorLine == nullptr ? 0 : static_cast<size_t>(m_pPenBuffer2 - m_pPenBuffer1);
  }
  // Bytes the coverage line holds; 0 before the first selection.
  size_t GetPenBuffer2Bytes() const;

  // The shape number, KD_PEN_...
  int32_t GetShape() const { return m_nShape; }
  // The feather, 0 sharp .. 255 soft.
  int32_t GetFeather() const { return m_nFeather; }
  // The solid colour.
  int64_t GetPenColor() const { return m_llPenColor; }
  // TRUE when stamps are drawn with sub-pixel precision.
  BOOL IsEnableAntiAlias() const { return m_bAntiAlias; }
  // The stamp: one grey byte a pixel, 0 paints fully, 255 not at all; null without one.
  const PKel* GetShapeImage() const { return m_poShapeImage; }
  // An image pen's colour image; null for a solid pen.
  const PKel* GetColorImage() const { return m_poColorImage; }
  // The block holding the three row buffers; null before the first selection.
  const PMem* GetMem() const { return m_poMem; }

  // ---- the shape library (process-wide) ---------------------------------------------------
  static PKel m_oExtShape;        // shapes side by side; empty until loaded
  static LONG m_lShapeHeight;     // side of each shape
  static LONG m_lMaxShape;        // number of shapes

 protected:
  // Draws the pen's shape into image at size a (pixels, or eighths with anti-aliasing).
  int32_t xDrawShape(PKel* image, int32_t a);
  // Columns x0..x1 of row y of the colour image into the colour line, where it holds them.
  void xReadColorImage(LONG x0, LONG x1, LONG y);
  // Solid fill of n pixels of the pen colour at the pen's bit depth; 0 for other depths.
  int32_t xFillColor(BYTE* line, int64_t n);

  PMem* m_poMem;            // the buffer block, owned
  BYTE* m_pColorLine;       // start of the block
  BYTE* m_pPenBuffer1;      // target line
  BYTE* m_pPenBuffer2;      // coverage line
  BOOL m_bAntiAlias;        // stamps with sub-pixel precision
  PKel* m_poColorImage;     // owned
  PKel* m_poShapeImage;     // owned; one grey byte a pixel, 0 paints fully, 255 not at all
  int32_t m_nShape;         // KD_PEN_...
  int64_t m_llPenColor;     // the solid colour
  int32_t m_nFeather;       // 0 sharp .. 255 soft
};
