// PGDIObject: the base of every object a drawing context can select (pens, brushes,
// textures, shields). It counts the selections that hold it, binds itself to the bit depth
// all of them must share, remembers the context that selected it last (its owner image),
// and takes itself out of every live context before it is deleted or destroyed.
#pragma once

#include "keldraw/module/export.h"
#include "keldraw/platform/object.h"
#include "keldraw/platform/types.h"

class PKel;
class PKelDraw;

class KD_API PGDIObject : public CObject {
  KD_DECLARE_RUNTIME_CLASS(PGDIObject)

 public:
  PGDIObject();
  ~PGDIObject() override;
  PGDIObject(const PGDIObject&) = delete;
  PGDIObject& operator=(const PGDIObject&) = delete;

  void Serialize(CArchive& ar) override;
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;

  // Admits one more selection by the image; refused (0) for a null image, or for an image
  // of another bit depth while any selection holds the object (type 10 and the other 32-bit
  // type count as two depths).
  int32_t AddRef(PKel* image);
  // Ends one selection; always 1. The context is not read.
  int32_t Release(PKelDraw* context);
  // Unselects the object everywhere, forgets the owner, restores the bit depth 8; always 1.
  int32_t DeleteObject();

  // The number of selections that hold the object.
  int32_t GetSelectCount() const { return m_lSelectCount; }
  // The bit depth the selections share (8 for a fresh object).
  int32_t GetBitCount() const { return m_nBitCount; }
  // The context that selected the object last; null when none holds it.
  PKel* GetOwnerImage() const { return m_poImage; }

 protected:
  // A context being destroyed hands its ownership to a context that still holds the object.
  friend class PKelDraw;

  // Asks every live context that holds the object to unselect it.
  void xUnSelectAll();

  int32_t m_lSelectCount;  // selections that hold the object
  int32_t m_nBitCount;     // bits per pixel of those selections (8 fresh, 0 released)
  PKel* m_poImage;         // owner image: the context that selected the object last
};
