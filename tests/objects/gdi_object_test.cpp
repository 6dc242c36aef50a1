/*
 * Follows the state that drawing objects keep about the contexts holding them: a selection count,
 * an owner image and a bit depth. Selecting raises the count and makes that context the owner;
 * replacing the object lowers it, and the last release clears owner and depth. Since contexts and
 * objects point at each other, the tests destroy them in either order and check that no pointer to
 * the destroyed side remains. The final test covers the run-time class records.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"

namespace {

PKelDraw* NewContext(int32_t type) {
  auto* dc = new PKelDraw();
  EXPECT_EQ(dc->CreateImage(type, 4, 4, 0, nullptr, 0, 0, 15, 0, 0), 1);
  return dc;
}

void ExpectState(const PGDIObject& o, int32_t count, const PKel* owner, int32_t bits) {
  EXPECT_EQ(o.GetSelectCount(), count);
  EXPECT_EQ(o.GetOwnerImage(), owner);
  EXPECT_EQ(o.GetBitCount(), bits);
}

TEST(GDIObject, CountOwnerAndBitDepthFollowTheSelections) {
  PKelDraw* a = NewContext(KD_TYPE_RGB24);
  PKelDraw* b = NewContext(KD_TYPE_RGB24);
  PKelDraw* gray = NewContext(KD_TYPE_GRAY8);
  PBrush brush, other;
  // A fresh object reports 8 bits, but one whose last selection has ended reports 0. DeleteObject
  // brings back the 8.
  ExpectState(brush, 0, nullptr, 8);

  a->SelectBrush(&brush);
  b->SelectBrush(&brush);
  // The owner is the context that selected last, here b, and the depth is its 24 bits.
  ExpectState(brush, 2, b, 24);
  b->SelectBrush(&other);
  ExpectState(brush, 1, b, 24);  // the owner stays until the last selection ends
  gray->SelectBrush(&brush);     // refused: bound to 24 bits
  EXPECT_EQ(gray->GetBrush(), nullptr);
  ExpectState(brush, 1, b, 24);
  a->SelectBrush(&other);
  ExpectState(brush, 0, nullptr, 0);

  gray->SelectBrush(&brush);  // any depth once released
  ExpectState(brush, 1, gray, 8);
  delete gray;
  delete b;
  delete a;
}

TEST(GDIObject, AddRefAndReleaseEdges) {
  PKelDraw* dc = NewContext(KD_TYPE_GRAY8);
  PTexture texture;
  // The qualified name calls the base class's function directly. A null image is refused and the
  // state stays fresh.
  EXPECT_EQ(texture.PGDIObject::AddRef(nullptr), 0);
  ExpectState(texture, 0, nullptr, 8);
  EXPECT_EQ(texture.PGDIObject::AddRef(dc), 1);
  EXPECT_EQ(texture.Release(dc), 1);
  // The surplus release still returns 1, and the count stops at 0 instead of going negative.
  EXPECT_EQ(texture.Release(dc), 1);  // once more than selected
  ExpectState(texture, 0, nullptr, 0);
  delete dc;
}

TEST(GDIObject, DeleteObjectEmptiesEverySlotAndRestoresTheFreshState) {
  PKelDraw* a = NewContext(KD_TYPE_RGB24);
  PKelDraw* b = NewContext(KD_TYPE_RGB24);
  PBrush brush;
  a->SelectBrush(&brush);
  b->SelectBrush(&brush);
  EXPECT_EQ(brush.DeleteObject(), 1);
  EXPECT_EQ(a->GetBrush(), nullptr);
  EXPECT_EQ(b->GetBrush(), nullptr);
  ExpectState(brush, 0, nullptr, 8);
  delete b;
  delete a;
}

TEST(GDIObject, DestroyedObjectLeavesEveryContext) {
  PKelDraw* dcs[3] = {NewContext(KD_TYPE_RGB24), NewContext(KD_TYPE_RGB24),
                      NewContext(KD_TYPE_RGB24)};
  auto* shield = new PShield();
  auto* texture = new PTexture();
  for (PKelDraw* dc : dcs) {
    dc->SelectShield(shield);
    dc->SelectTexture(texture);
  }
  // Both objects are destroyed while three contexts still hold them, so their destruction has to
  // clear the slots; otherwise the getters below would return dangling pointers.
  delete shield;
  delete texture;
  for (PKelDraw* dc : dcs) {
    EXPECT_EQ(dc->GetShield(), nullptr);
    EXPECT_EQ(dc->GetTexture(), nullptr);
    delete dc;
  }
}

TEST(GDIObject, OwnerPassesToAContextThatStillHoldsTheObjectWhenItsOwnerGoes) {
  PKelDraw* a = NewContext(KD_TYPE_RGB24);
  PKelDraw* b = NewContext(KD_TYPE_RGB24);
  // This context selects nothing, so ownership must pass over it when b goes.
  PKelDraw* c = NewContext(KD_TYPE_RGB24);
  PShield shield;
  PBrush brush, other;
  a->SelectShield(&shield);
  b->SelectShield(&shield);
  a->SelectBrush(&brush);
  b->SelectBrush(&brush);
  b->SelectBrush(&other);  // b stays the brush's owner without holding it
  ASSERT_EQ(shield.GetOwnerImage(), b);
  ASSERT_EQ(brush.GetOwnerImage(), b);
  // The shield sits in one of b's slots, but the brush does not: b is merely its recorded owner.
  // Clearing the slots alone would leave the brush pointing at a deleted context.
  delete b;
  EXPECT_EQ(shield.GetOwnerImage(), a);
  EXPECT_EQ(brush.GetOwnerImage(), a);
  EXPECT_EQ(shield.GetSelectCount(), 1);
  a->SetPixel(1, 1, 0xFFFFFF);
  a->Update();  // rebuilds from the remaining owner
  EXPECT_EQ(shield.RebuildShield(1), 1);
  delete c;
  delete a;
}

struct ClassCase {
  const CRuntimeClass* cls;
  const char* name;
  const CRuntimeClass* base;
};

TEST(GDIObject, RunTimeClassRecords) {
  const ClassCase cases[] = {
      {&PGDIObject::classPGDIObject, "PGDIObject", &CObject::classCObject},
      {&PBrush::classPBrush, "PBrush", &PGDIObject::classPGDIObject},
      {&PTexture::classPTexture, "PTexture", &PGDIObject::classPGDIObject},
      {&PShield::classPShield, "PShield", &PGDIObject::classPGDIObject},
      {&PKelDraw::classPKelDraw, "PKelDraw", &PKel::classPKel},
  };
  for (const ClassCase& c : cases) {
    EXPECT_STREQ(c.cls->m_lpszClassName, c.name);
    // The schema 0xFFFF is MFC's mark for a class that is not serializable, and the null creation
    // function means that objects cannot be made from the record.
    EXPECT_EQ(c.cls->m_wSchema, 0xFFFFu);
    EXPECT_EQ(c.cls->m_pfnCreateObject, nullptr);
    ASSERT_NE(c.cls->m_pfnGetBaseClass, nullptr);
    EXPECT_EQ(c.cls->m_pfnGetBaseClass(), c.base) << c.name;
  }
  PShield shield;
  PKelDraw dc;
  EXPECT_EQ(shield.GetRuntimeClass(), &PShield::classPShield);
  // IsKindOf climbs the base records, so the parent class matches but a sibling under the same
  // parent does not.
  EXPECT_TRUE(shield.IsKindOf(&PGDIObject::classPGDIObject));
  EXPECT_FALSE(shield.IsKindOf(&PBrush::classPBrush));
  EXPECT_EQ(dc.GetRuntimeClass(), &PKelDraw::classPKelDraw);
  EXPECT_TRUE(dc.IsKindOf(&PKel::classPKel));
}

}  // namespace
