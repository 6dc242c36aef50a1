// PBrush: the colour lines of brush fills. A brush is solid (one colour), hatched (one of six
// 8 x 8 two-colour patterns, drawn into a 128 x 128 tile) or a pattern brush (a host image
// tiled over the plane).
#pragma once

#include "keldraw/module/export.h"
#include "keldraw/objects/gdi_object.h"
#include "keldraw/platform/rect.h"

class PKel;
class PKelDraw;

// Hatch styles: the patterns of m_pHatchPattern, painted in the fore colour over the back.
constexpr int32_t KD_HATCH_HORIZONTAL = 0;  // a line on row 7 of each 8 x 8 cell
constexpr int32_t KD_HATCH_VERTICAL = 1;    // a line on column 7
constexpr int32_t KD_HATCH_FDIAGONAL = 2;   // a diagonal from the top left to the bottom right
constexpr int32_t KD_HATCH_BDIAGONAL = 3;   // a diagonal from the top right to the bottom left
constexpr int32_t KD_HATCH_CROSS = 4;       // row 7 and column 7
constexpr int32_t KD_HATCH_DIAGCROSS = 5;   // both diagonals

// Brush styles besides the hatch styles.
constexpr int32_t KD_BRUSH_SOLID = 100;
constexpr int32_t KD_BRUSH_PATTERN = 101;  // a tiled host image

class KD_API PBrush : public PGDIObject {
  KD_DECLARE_RUNTIME_CLASS(PBrush)

 public:
  PBrush();
  ~PBrush() override;

  void Serialize(CArchive& ar) override;
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;

  // Colours are pixel values of the target format; for 24- and 32-bit targets they keep the
  // colour-value layout (red in bits 0-7) and the brush reorders them.
  int32_t CreateSolidBrush(int64_t color);
  // Style 0..5; 0 for any other style, nothing changed.
  int32_t CreateHatchBrush(int32_t style, int64_t fore, int64_t back);
  // The brush takes the image and destroys it with itself; 0 for null or the held image.
  int32_t CreatePatternBrush(PKel* image);
  // Unselects the brush everywhere, destroys its image and makes it a black solid brush; 1.
  int32_t DeleteObject();
  // Stores both colours and redraws the hatch tile; the result of the redraw.
  int32_t SetBrushColor(int64_t fore, int64_t back);
  // The colour line of columns x0..x1 of row y; 0 for a solid brush of an unknown depth.
  int32_t GetHorLine(LONG x0, LONG x1, LONG y, BYTE* line);
  // Binds the brush to a context; a hatch brush builds its tile here.
  int32_t AddRef(PKelDraw* context);

  // The pattern origin into *point (ignored when null).
  void GetOrgPoint(CPoint* point) const;
  // A new pattern origin from *point (ignored when null): row y of a fill starts with pattern
  // column x + origin.x of pattern row y + origin.y.
  void SetOrgPoint(CPoint* point);
  // 0..5 for a hatch brush, KD_BRUSH_SOLID or KD_BRUSH_PATTERN.
  int32_t GetStyle() const { return m_nStyle; }
  // The solid colour, or the hatch foreground.
  int64_t GetForeColor() const { return m_llForeColor; }
  // The hatch background.
  int64_t GetBackColor() const { return m_llBackColor; }
  // The hatch tile or the host's pattern image; null for a solid brush.
  PKel* GetPattern() const { return m_poPattern; }

  // The hatch patterns: eight row bytes each, the most significant bit being column 0.
  static const BYTE m_pHatchPattern[6][8];

 protected:
  // Draws the 8 x 8 pattern and widens it to the whole tile by doubling copies.
  int32_t xRebuildPattern();

  PKel* m_poPattern;       // owned: the hatch tile or the host's pattern image
  CPoint m_ptOrg;          // pattern origin
  int64_t m_llForeColor;   // solid colour; hatch foreground
  int64_t m_llBackColor;   // hatch background
  int32_t m_nStyle;        // 0..5 hatch, 100 solid, 101 pattern
};
