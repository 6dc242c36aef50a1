// PKelDraw: a drawing context. It is an image (PKel) with a selected texture, shield, pen,
// brush and mask, a member of the process-wide registry of live contexts, and the owner of
// every drawing operation (the raster/ files define them by family).
//
// Any 32-bit coordinates are safe. On a non-repeating image a call costs about what lands
// on the image; on a repeating one nothing is clipped, so a call costs the whole extent its
// coordinates span (every row of a fill, every stamp of a line), however small the image:
// there the caller bounds the coordinates. An ellipse outline costs its whole outline on any
// image. docs/limits.md gives the costs.
#pragma once

#include "keldraw/image/kel.h"
#include "keldraw/module/export.h"
#include "keldraw/platform/object.h"
#include "keldraw/platform/rect.h"
#include "keldraw/platform/types.h"

class PGDIObject;
class PPen;
class PBrush;
class PTexture;
class PShield;
class PPointArray;
class PPointStack;
namespace kd {
struct KeptRows;
}

class KD_API PKelDraw : public PKel {
  KD_DECLARE_RUNTIME_CLASS(PKelDraw)

 public:
  PKelDraw();
  ~PKelDraw() override;
  PKelDraw(const PKelDraw&) = delete;
  PKelDraw& operator=(const PKelDraw&) = delete;

  void Serialize(CArchive& ar) override;
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;

  // ---- virtual operations, in the order of their slots ----------------------------------
 protected:
  // Stamps the selected pen centred at the point (raster/pen_stamp.cpp).
  virtual int32_t xDrawPixel(POINT* point);

 public:
  // Each returns the object that was selected before; null selects nothing of that kind.
  virtual PTexture* SelectTexture(PTexture* texture);
  // Selects a pen (null: none), moving it to (0, 0); the pen selected before.
  virtual PPen* SelectPen(PPen* pen);
  // Selects a brush (null: none); the brush selected before.
  virtual PBrush* SelectBrush(PBrush* brush);
  // The previous mask, or null when a non-repeating mask of another size is refused.
  virtual PKel* SelectMask(PKel* mask);
  // Selects a shield (null: none), which evaluates its conditions over this image; the
  // shield selected before.
  virtual PShield* SelectShield(PShield* shield);
  // Paints x0..x1 of row y with the brush (raster/brush_fill.cpp).
  virtual int32_t FillBrushHorLine(LONG x0, LONG x1, LONG y);
  // Fills the rectangle (null: the whole image), right and bottom excluded, with the brush
  // through the shield, texture and mask; 0 without a brush of this bit depth.
  virtual int32_t FillRect(RECT* rect, KdProgressProc progress = nullptr, int32_t lo = 0,
                           int32_t hi = 100);
  // Transfers a rectangle of the source context, merged under its mask (raster/block_transfer.cpp).
  virtual int32_t BitBlt(LONG x, LONG y, LONG width, LONG height, PKelDraw* source, LONG sx,
                         LONG sy, KdProgressProc progress = nullptr, int32_t lo = 0,
                         int32_t hi = 100);
  // Brings the shield's protection up to date over the changed area, then validates.
  virtual void Update();

  // ---- colours ---------------------------------------------------------------------------
  // The host's foreground colour (m_llFgColor); the library stores it only.
  static int64_t GetFgColor();
  // The host's background colour (m_llBkColor); the library stores it only.
  static int64_t GetBkColor();
  // Stores the host's foreground colour.
  static void SetFgColor(int64_t color);
  // Stores the host's background colour.
  static void SetBkColor(int64_t color);
  // The colour value (red in bits 0-7) as a pixel value of this context's format; a colour
  // with alpha (KdRGBA) keeps its transparency in bits 56-63 (image/rgba.h).
  int64_t GetColorRef(int64_t color);

  // ---- selection -------------------------------------------------------------------------
  // 1 when the object is null or sits in the texture, shield, pen or brush slot.
  int32_t IsSelect(PGDIObject* object);
  // Empties the slot holding the object; returns the object, or null when no slot holds it.
  PGDIObject* UnSelect(PGDIObject* object);
  // The selected mask, or null.
  PKel* GetMask() const { return m_poMask; }
  // The selected texture, or null.
  PTexture* GetTexture() const { return m_poTexture; }
  // The selected shield, or null.
  PShield* GetShield() const { return m_poShield; }
  // The selected pen, or null.
  PPen* GetPen() const { return m_poPen; }
  // The selected brush, or null.
  PBrush* GetBrush() const { return m_poBrush; }
  // The next newer live context of the registry, or null.
  PKelDraw* GetNext() const { return m_poNext; }
  // The next older live context of the registry, or null.
  PKelDraw* GetPrev() const { return m_poPrev; }

  // ---- forwarding to the pen, the shield and the image -----------------------------------
  // The selected pen's SetFeather (second is not used); 0 without a pen.
  int32_t SetFeather(int32_t feather, int32_t second = 0);
  // A new colour for the selected pen; 0 without a pen, else 1.
  int32_t ChangePenColor(int64_t color);
  // The selected pen's dash style (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot);
  // always 1.
  int32_t SetLineStyle(int32_t style);
  // The image's EnableRepeat, carried to the selected mask and shield.
  void EnableRepeat(BOOL enable);
  // The image's SetRepeat, carried to the selected mask and shield.
  void SetRepeat(LONG x, LONG y);

  // ---- pen drawing (raster/pen_stamp.cpp) ------------------------------------------------
  // On a non-repeating image a line costs only the stamps that reach the image; on a
  // repeating one every stamp of its length is painted, so the caller bounds the length
  // there (docs/limits.md).
  // Both hand the point to the virtual xDrawPixel; inline, as hosts call them by the
  // hundred thousand.
  int32_t DrawPixel(LONG x, LONG y) {
    POINT p{x, y};
    return xDrawPixel(&p);
  }
  // Stamps the selected pen centred at the point; 0 without a pen or a point.
  int32_t DrawPixel(POINT* point) { return xDrawPixel(point); }
  // Moves the pen's current point; 0 without a pen or a point.
  int32_t MoveTo(POINT* point);
  // Draws from the current point to the point, which becomes current, the stamp spacing and
  // dash pattern running on from the line before; 0 without a pen or a point.
  int32_t LineTo(POINT* point);
  // Draws the line from (x0, y0) to (x1, y1); 0 without a pen.
  int32_t DrawLine(LONG x0, LONG y0, LONG x1, LONG y1);
  // Draws a path through count points; 0 without a pen.
  int32_t DrawPolyLine(POINT* points, int32_t count);
  // Draws the rectangle's outline with the pen, the stamps kept inside it.
  void FrameRect(RECT* rect);
  // Stamps pen once at each point of the array (whole pixels, also on a sub-pixel context),
  // with the pen selected for the stroke and the pen before selected again after it.
  int32_t DoStroke(PPointArray* points, PPen* pen);

  // ---- ellipses (raster/ellipse.cpp) -----------------------------------------------------
  // Fills the ellipse inscribed in the rectangle (null: the whole image) with the brush,
  // one span a row; 0 without a brush.
  int32_t FillEllipse(RECT* rect, KdProgressProc progress = nullptr, int32_t lo = 0,
                      int32_t hi = 100);
  // Strokes the outline as a closed chain of LineTo segments, each carrying the pen's
  // spacing and dash phase into the next, so every segment is stepped, on the image or not:
  // the cost follows the rectangle, on any image. With M the larger side of the rectangle
  // inset by the pen and s the pen size, about pi M / ceil(s / 2) segments and
  // 22 pi M / s + segments stamps. Callers bound the rectangle (docs/limits.md: up to
  // 4096 across is quick; across the 32-bit range, half an hour or more).
  int32_t FrameEllipse(RECT* rect);

  // ---- triangles and polygons (raster/polygon.cpp) ---------------------------------------
  // Fills the triangle with the brush, row by row from its top, each row from the leftmost
  // to the rightmost point where it meets the triangle.
  int32_t FillTriangle(CPoint p0, CPoint p1, CPoint p2, KdProgressProc progress = nullptr,
                       int32_t lo = 0, int32_t hi = 100);
  // Fills the polygon through count points, closed back to the first, by the even-odd rule;
  // with a pen selected the pen is also stamped at every vertex.
  void FillPolygon(POINT* points, int32_t count, KdProgressProc progress = nullptr,
                   int32_t lo = 0, int32_t hi = 100);

  // ---- flood fill (raster/flood_fill.cpp) ------------------------------------------------
  // Fills with the brush the 4-connected region around the seed whose pixels lie within
  // tolerance of the seed's colour in each of red, green and blue, the colours read from
  // source (of this size) when given; nothing is painted for a seed outside the image.
  int32_t FloodFill(CPoint seed, int16_t tolerance, PKel* source = nullptr);

  // ---- block transfer (raster/block_transfer.cpp) ----------------------------------------
  // This context's pixels x0..x1 of row y merged over the background under its mask.
  int32_t GetUnMaskHorLine(LONG x0, LONG x1, LONG y, BYTE* background, BYTE* out);

  // ---- process-wide state ----------------------------------------------------------------
  static PKelDraw* m_poKelDrawFirst;  // oldest live context
  static PKelDraw* m_poKelDrawLast;   // newest live context
  static int64_t m_llFgColor;         // the host's foreground colour, initially -1
  static int64_t m_llBkColor;         // the host's background colour, initially 0

 protected:
  // The leftmost and rightmost x where row y meets the triangle; 0 when it does not.
  int32_t xGetIntersection(CPoint p0, CPoint p1, CPoint p2, LONG y, LONG& xmin, LONG& xmax);
  // Where the edge from p1 to p2 crosses row y; -1 when it does not.
  LONG xGetXPos(CPoint p1, CPoint p2, LONG y);
  // The run of clear bits around column x of a one-bit row of width pixels, into *left and
  // *right; 0 when it is empty.
  int32_t xFindMaskBound(LONG* left, LONG* right, LONG x, LONG width, BYTE* bits);
  // The run around column x of the blue, green, red pixels *left..*right whose channels lie
  // within lo..hi (3 red, 2 green, 1 blue), into *left and *right; 0 when it is empty.
  int32_t xFindImageBound(LONG* left, LONG* right, LONG x, BYTE* pixels, BYTE lo3, BYTE hi3,
                          BYTE lo2, BYTE hi2, BYTE lo1, BYTE hi1);
  // Pushes onto stack the first pixel of every run of row y, x0..x1, whose bits are clear and
  // whose pixels lie within the ranges.
  void xFindNewPoint(LONG x0, LONG x1, LONG y, BYTE* pixels, BYTE* bits, BYTE lo3, BYTE hi3,
                     BYTE lo2, BYTE hi2, BYTE lo1, BYTE hi1, PPointStack& stack);

  PKel* m_poMask;          // selected mask image, not counted, not owned
  PTexture* m_poTexture;   // selected texture
  PShield* m_poShield;     // selected shield
  PPen* m_poPen;           // selected pen
  PBrush* m_poBrush;       // selected brush
  PKelDraw* m_poNext;      // next context of the registry
  PKelDraw* m_poPrev;      // previous context of the registry
  // The row buffers the brush fills keep between calls (context/kept_rows_p.h), made on the
  // first fill; null before, or when that could not be had.
  kd::KeptRows* m_pKeptRows = nullptr;
};
