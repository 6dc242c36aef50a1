// PTexture: a repeating grey image that modulates the coverage of every drawing operation of
// the context it is selected into: white lets paint through, black holds it back.
#pragma once

#include "keldraw/module/export.h"
#include "keldraw/objects/gdi_object.h"
#include "keldraw/platform/rect.h"

class PKel;
class PKelDraw;

class KD_API PTexture : public PGDIObject {
  KD_DECLARE_RUNTIME_CLASS(PTexture)

 public:
  PTexture();
  ~PTexture() override;

  void Serialize(CArchive& ar) override;
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;

  // The texture takes the image (null allowed) and destroys it with itself; a non-repeating
  // image is switched to repeat.
  int32_t CreateTexture(PKel* image);
  // Unselects the texture everywhere and destroys its image; 1.
  int32_t DeleteObject();
  // Binds the texture to a context and restarts its image's repeat at offset (0, 0).
  int32_t AddRef(PKelDraw* context);
  // Combines the image into the coverage line at the drawing's own coordinates.
  int32_t CombineTextureLine(LONG x0, LONG x1, LONG y, BYTE* coverage);
  // The image's grey values of columns x0..x1 of row y, moved by the origin.
  int32_t GetHorLine(LONG x0, LONG x1, LONG y, BYTE* line);

  // The texture's image; null before CreateTexture.
  PKel* GetKelTexture() const { return m_poKelTexture; }
  // The origin into *point (ignored when null).
  void GetOrgPoint(CPoint* point) const;
  // A new origin from *point (ignored when null), the offset GetHorLine applies.
  void SetOrgPoint(CPoint* point);

 protected:
  CPoint m_ptOrg;         // offset applied by GetHorLine
  PKel* m_poKelTexture;   // owned
};
