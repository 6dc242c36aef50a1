/*
 * Exercises PKelDraw with GoogleTest: the linked list of live contexts, the static colours and
 * their conversion by image type, the selection of drawing objects, and the pen and repeat calls
 * passed on to what is selected. The selection tests compare the pointer a Select call returns
 * with the slot and the object's own count. Contexts join a global list and the colours are
 * static, so a test has to leave both as it found them.
 */
#include <gtest/gtest.h>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/pen.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"
#include "keldraw/platform/palette.h"

namespace {

// The caller deletes the context. EXPECT rather than ASSERT is used because ASSERT needs a
// function returning void; a failed creation is therefore reported, but the context is still
// returned.
PKelDraw* NewContext(int32_t type, LONG w = 8, LONG h = 8) {
  auto* dc = new PKelDraw();
  EXPECT_EQ(dc->CreateImage(type, w, h, 0, nullptr, 0, 0, 15, 0, 0), 1);
  return dc;
}

// Positions are checked relative to the context that was last on entry, so the test also holds
// when other contexts are alive. Removing b covers unlinking from the middle, and removing a and
// then c covers the ends of the new stretch.
TEST(KelDrawRegistry, ListsContextsInConstructionOrderAndUnlinksOnDestruction) {
  PKelDraw* const before = PKelDraw::m_poKelDrawLast;
  auto* a = new PKelDraw();
  auto* b = new PKelDraw();
  auto* c = new PKelDraw();
  EXPECT_EQ(a->GetPrev(), before);
  EXPECT_EQ(a->GetNext(), b);
  EXPECT_EQ(b->GetPrev(), a);
  EXPECT_EQ(b->GetNext(), c);
  EXPECT_EQ(c->GetPrev(), b);
  EXPECT_EQ(c->GetNext(), nullptr);
  EXPECT_EQ(PKelDraw::m_poKelDrawLast, c);

  delete b;
  EXPECT_EQ(a->GetNext(), c);
  EXPECT_EQ(c->GetPrev(), a);
  delete a;
  EXPECT_EQ(c->GetPrev(), before);
  EXPECT_EQ(PKelDraw::m_poKelDrawLast, c);
  // With older contexts in the list the first one is not c, so the head can be checked only when
  // the list began empty.
  if (before == nullptr) {
    EXPECT_EQ(PKelDraw::m_poKelDrawFirst, c);
  }
  delete c;
  EXPECT_EQ(PKelDraw::m_poKelDrawLast, before);
  if (before == nullptr) {
    EXPECT_EQ(PKelDraw::m_poKelDrawFirst, nullptr);
  } else {
    EXPECT_EQ(before->GetNext(), nullptr);
  }
}

// The colours are shared by all contexts, hence the saving and restoring. INT64_MIN shows that the
// full 64 bits are stored, not just a 24-bit colour.
TEST(KelDrawColours, StoredAndReturnedUnchanged) {
  const int64_t fg = PKelDraw::GetFgColor();
  const int64_t bk = PKelDraw::GetBkColor();
  PKelDraw::SetFgColor(5);
  PKelDraw::SetBkColor(INT64_MIN);
  EXPECT_EQ(PKelDraw::GetFgColor(), 5);
  EXPECT_EQ(PKelDraw::GetBkColor(), INT64_MIN);
  EXPECT_EQ(PKelDraw::m_llFgColor, 5);
  PKelDraw::SetFgColor(fg);
  PKelDraw::SetBkColor(bk);
}

TEST(KelDrawColours, InitialValues) {
  // Nothing in the library writes them; the tests that do restore them.
  EXPECT_EQ(PKelDraw::GetFgColor(), -1);
  EXPECT_EQ(PKelDraw::GetBkColor(), 0);
}

struct ColorRefCase {
  int32_t type;
  int64_t color;
  int64_t expected;
};

TEST(KelDrawColours, GetColorRefByType) {
  // The 16-bit cases keep each channel's low bits instead of scaling: in RGB565, 0x40 and 0x80
  // leave 0 in 5 and 6 bits while 0xFF leaves 0x1F, which gives 0x001F. RGB48 doubles each byte,
  // so 0x01 becomes 0x0101, with red in the highest word. RGB24 and RGB32 return all 64 bits as
  // given.
  const ColorRefCase cases[] = {
      {KD_TYPE_RGB565, RGB(0x40, 0x80, 0xFF), 0x001F},
      {KD_TYPE_RGB565, RGB(0xF8, 0x3F, 0x00), (0x18 << 11) | (0x3F << 5)},  // low bits kept
      {KD_TYPE_RGB555, RGB(0x1F, 0x1F, 0x1F), 0x7FFF},
      {KD_TYPE_RGB555, RGB(0xF8, 0x20, 0x01), (0x18 << 10) | (0x00 << 5) | 0x01},
      {KD_TYPE_RGB48, RGB(0x01, 0x02, 0x03), int64_t{0x0000010102020303}},
      {KD_TYPE_RGB48, RGB(0xFF, 0xFF, 0xFF) | (int64_t{0x7F} << 40), 0xFFFFFFFFFFFFLL},
      {KD_TYPE_RGB24, int64_t{0x123456789ABCDEF0}, int64_t{0x123456789ABCDEF0}},
      {KD_TYPE_RGB32, -2, -2},
      {KD_TYPE_GRAY8, RGB(77, 77, 77), 77},
      {KD_TYPE_GRAY8, RGB(255, 255, 255) | (int64_t{1} << 40), 255},  // upper bits ignored
      {KD_TYPE_MONO, RGB(250, 250, 250), 1},
      {KD_TYPE_MONO, RGB(3, 0, 0), 0},
  };
  for (const ColorRefCase& c : cases) {
    PKelDraw* dc = NewContext(c.type, 2, 2);
    EXPECT_EQ(dc->GetColorRef(c.color), c.expected) << "type " << c.type;
    delete dc;
  }
}

TEST(KelDrawColours, GetColorRefOnPaletteTypesSearchesTheImagePalette) {
  PKelDraw dc;
  ASSERT_EQ(dc.CreateImage(KD_TYPE_PAL8, 2, 2, 0, nullptr, 0, 0, 15, 0, 0), 1);
  // RGBQUAD stores blue first, so entry 1 is red, entry 2 green and entry 3 blue.
  RGBQUAD entries[4] = {{0, 0, 0, 0}, {0, 0, 200, 0}, {0, 200, 0, 0}, {200, 0, 0, 0}};
  ASSERT_EQ(dc.SetPaletteEntries(entries, 4), 1);
  // No entry equals this colour: entry 1, red 200, differs by 10 in red and 10 in green, far less
  // than the others.
  EXPECT_EQ(dc.GetColorRef(RGB(190, 10, 0)), 1);  // nearest to red
  EXPECT_EQ(dc.GetColorRef(RGB(0, 0, 255)), 3);   // blue
  // An empty image has no palette; a type it does not convert comes back unchanged.
  PKelDraw empty;
  EXPECT_EQ(empty.GetColorRef(0x1234), 0x1234);
}

TEST(KelDrawSelection, SameObjectIsNotCountedTwiceAndOldObjectIsReturned) {
  PKelDraw* dc = NewContext(KD_TYPE_RGB24);
  PBrush a, b;
  EXPECT_EQ(dc->SelectBrush(&a), nullptr);
  // Selecting the brush already in the slot returns that same brush, and its count stays at 1.
  EXPECT_EQ(dc->SelectBrush(&a), &a);
  EXPECT_EQ(a.GetSelectCount(), 1);
  EXPECT_EQ(dc->SelectBrush(&b), &a);
  EXPECT_EQ(a.GetSelectCount(), 0);
  EXPECT_EQ(b.GetSelectCount(), 1);
  EXPECT_EQ(dc->GetBrush(), &b);
  EXPECT_EQ(dc->SelectBrush(nullptr), &b);
  EXPECT_EQ(dc->GetBrush(), nullptr);
  delete dc;
}

TEST(KelDrawSelection, RefusedObjectLeavesSlotEmptyAfterReleasingThePrevious) {
  PKelDraw* dc8 = NewContext(KD_TYPE_GRAY8);
  PKelDraw* dc24 = NewContext(KD_TYPE_RGB24);
  PBrush shared, previous;
  ASSERT_EQ(dc8->SelectBrush(&shared), nullptr);
  ASSERT_EQ(dc24->SelectBrush(&previous), nullptr);
  // The return value names the brush released, not success: previous comes back although shared,
  // held by a GRAY8 context, was refused. A caller has to ask GetBrush to learn whether the new
  // brush is in place.
  EXPECT_EQ(dc24->SelectBrush(&shared), &previous);
  EXPECT_EQ(dc24->GetBrush(), nullptr);
  EXPECT_EQ(dc24->IsSelect(&shared), 0);
  EXPECT_EQ(previous.GetSelectCount(), 0);
  EXPECT_EQ(shared.GetSelectCount(), 1);
  EXPECT_EQ(shared.GetOwnerImage(), dc8);
  delete dc24;
  delete dc8;
}

TEST(KelDrawSelection, MaskOfAnotherSizeIsRefusedUnlessItRepeats) {
  PKelDraw* dc = NewContext(KD_TYPE_RGB24, 8, 8);
  PKel same, other, wider;
  ASSERT_EQ(same.CreateImage(KD_TYPE_GRAY8, 8, 8, 0, nullptr, 0, 0, 15, 0, 0), 1);
  ASSERT_EQ(other.CreateImage(KD_TYPE_GRAY8, 8, 8, 0, nullptr, 0, 0, 15, 0, 0), 1);
  ASSERT_EQ(wider.CreateImage(KD_TYPE_GRAY8, 9, 8, 0, nullptr, 0, 0, 15, 0, 0), 1);
  EXPECT_EQ(dc->SelectMask(&same), nullptr);
  EXPECT_EQ(dc->SelectMask(&same), &same);  // no check for the same image
  // A refused mask leaves the old one selected, unlike a refused brush, which empties the slot.
  // The null returned here therefore differs from the null above, which meant that no mask was
  // selected before.
  EXPECT_EQ(dc->SelectMask(&wider), nullptr);
  EXPECT_EQ(dc->GetMask(), &same);
  // Repeat is switched on for the mask itself, not the context, and this alone makes the 9 by 8
  // mask acceptable to the 8 by 8 image.
  wider.EnableRepeat(1);
  EXPECT_EQ(dc->SelectMask(&wider), &same);
  EXPECT_EQ(dc->GetMask(), &wider);
  EXPECT_EQ(dc->SelectMask(&other), &wider);
  EXPECT_EQ(dc->SelectMask(nullptr), &other);
  EXPECT_EQ(dc->GetMask(), nullptr);
  delete dc;
}

TEST(KelDrawSelection, IsSelectAndUnSelect) {
  PKelDraw* dc = NewContext(KD_TYPE_RGB24);
  PBrush brush, stranger;
  PTexture texture;
  PShield shield;
  dc->SelectBrush(&brush);
  dc->SelectTexture(&texture);
  dc->SelectShield(&shield);
  // Null counts as selected here, while the pen and mask slots are empty.
  EXPECT_EQ(dc->IsSelect(nullptr), 1);
  EXPECT_EQ(dc->IsSelect(&brush), 1);
  EXPECT_EQ(dc->IsSelect(&shield), 1);
  EXPECT_EQ(dc->IsSelect(&stranger), 0);
  // Unselecting an object that is in no slot returns null and leaves the selected brush alone.
  EXPECT_EQ(dc->UnSelect(&stranger), nullptr);
  EXPECT_EQ(dc->GetBrush(), &brush);
  EXPECT_EQ(dc->UnSelect(&shield), &shield);
  EXPECT_EQ(dc->GetShield(), nullptr);
  EXPECT_EQ(shield.GetSelectCount(), 0);
  // The shield's protection image goes with its last selection.
  EXPECT_EQ(shield.GetProtectImage(), nullptr);
  EXPECT_EQ(dc->UnSelect(&texture), &texture);
  EXPECT_EQ(dc->UnSelect(&brush), &brush);
  EXPECT_EQ(dc->IsSelect(&brush), 0);
  delete dc;
}

// A context that records the selections UnSelect makes through the virtual table.
class RecordingContext : public PKelDraw {
 public:
  // Counts before forwarding, so a selection of null made to empty the slot is counted too.
  PBrush* SelectBrush(PBrush* brush) override {
    ++brushSelections;
    return PKelDraw::SelectBrush(brush);
  }
  int brushSelections = 0;
};

TEST(KelDrawSelection, UnSelectAndObjectDeletionGoThroughTheVirtualSelect) {
  auto* dc = new RecordingContext();
  ASSERT_EQ(dc->CreateImage(KD_TYPE_RGB24, 4, 4, 0, nullptr, 0, 0, 15, 0, 0), 1);
  PBrush brush;
  dc->SelectBrush(&brush);
  dc->UnSelect(&brush);
  // One call from the test and one from UnSelect.
  EXPECT_EQ(dc->brushSelections, 2);
  dc->SelectBrush(&brush);
  brush.DeleteObject();
  // DeleteObject on a selected brush makes the fourth call, so the context drops the brush before
  // it is gone.
  EXPECT_EQ(dc->brushSelections, 4);
  EXPECT_EQ(dc->GetBrush(), nullptr);
  delete dc;
}

TEST(KelDrawLifeCycle, DestructionReleasesEverySlotAndLeavesTheMask) {
  PPen pen;
  ASSERT_EQ(pen.CreatePen(3, KD_PEN_SQUARE, 0xFF, 0), 1);
  PBrush brush;
  PTexture texture;
  PShield shield;
  PKel mask;
  ASSERT_EQ(mask.CreateImage(KD_TYPE_GRAY8, 8, 8, 0, nullptr, 0, 0, 15, 0, 0), 1);
  PKelDraw* first = NewContext(KD_TYPE_RGB24);
  PKelDraw* second = NewContext(KD_TYPE_RGB24);
  // Both contexts are RGB24, so they can share every object, and each selection adds one to the
  // object's count.
  for (PKelDraw* dc : {first, second}) {
    dc->SelectPen(&pen);
    dc->SelectBrush(&brush);
    dc->SelectTexture(&texture);
    dc->SelectShield(&shield);
    dc->SelectMask(&mask);
  }
  EXPECT_EQ(pen.GetSelectCount(), 2);
  EXPECT_EQ(brush.GetSelectCount(), 2);
  // Deleting one of the two contexts lowers the counts to 1 and must not take the protection image
  // the other still uses.
  delete second;
  EXPECT_EQ(pen.GetSelectCount(), 1);
  EXPECT_EQ(brush.GetSelectCount(), 1);
  EXPECT_EQ(texture.GetSelectCount(), 1);
  EXPECT_EQ(shield.GetSelectCount(), 1);
  EXPECT_NE(shield.GetProtectImage(), nullptr);
  EXPECT_FALSE(mask.IsEmpty());
  delete first;
  EXPECT_EQ(pen.GetSelectCount(), 0);
  EXPECT_EQ(brush.GetSelectCount(), 0);
  // The owner image is cleared once the last context has let the brush go.
  EXPECT_EQ(brush.GetOwnerImage(), nullptr);
  EXPECT_EQ(shield.GetProtectImage(), nullptr);
}

TEST(KelDrawForwarding, PenOperationsReachTheSelectedPen) {
  PKelDraw* dc = NewContext(KD_TYPE_RGB24);
  PPen pen;
  ASSERT_EQ(pen.CreatePen(3, KD_PEN_CIRCLE, 0xFF, 0), 1);
  EXPECT_EQ(dc->SelectPen(&pen), nullptr);
  EXPECT_EQ(dc->SelectPen(&pen), &pen);
  EXPECT_EQ(pen.GetSelectCount(), 1);
  EXPECT_EQ(dc->IsSelect(&pen), 1);
  EXPECT_EQ(dc->SetLineStyle(3), 1);
  EXPECT_EQ(pen.GetLineStyle(), 3);
  EXPECT_EQ(dc->ChangePenColor(0x00FF00), 1);
  const int32_t previous = pen.GetFeather();
  // SetFeather returns the former value, and the pen then reports the first argument; the 99 does
  // not show in GetFeather.
  EXPECT_EQ(dc->SetFeather(previous + 2, 99), previous);
  EXPECT_EQ(pen.GetFeather(), previous + 2);
  EXPECT_EQ(dc->UnSelect(&pen), &pen);
  EXPECT_EQ(dc->GetPen(), nullptr);
  EXPECT_EQ(pen.GetSelectCount(), 0);
  delete dc;
}

TEST(KelDrawForwarding, PenOperationsWithoutAPen) {
  PKelDraw* dc = NewContext(KD_TYPE_RGB24);
  EXPECT_EQ(dc->SetFeather(3, 7), 0);
  EXPECT_EQ(dc->ChangePenColor(0xFF), 0);
  // SetLineStyle gives 1 even with no pen, where ChangePenColor gives 0, so its result does not
  // tell whether a pen was changed.
  EXPECT_EQ(dc->SetLineStyle(2), 1);
  delete dc;
}

TEST(KelDrawForwarding, RepeatReachesTheMaskAndTheProtectionImage) {
  PKelDraw* dc = NewContext(KD_TYPE_RGB24, 8, 8);
  PKel mask;
  ASSERT_EQ(mask.CreateImage(KD_TYPE_GRAY8, 8, 8, 0, nullptr, 0, 0, 15, 0, 0), 1);
  PShield shield;
  dc->SelectMask(&mask);
  dc->SelectShield(&shield);
  // One call both enables repeating and sets the offsets, and it reaches objects selected
  // beforehand. The negative value has to arrive with its sign.
  dc->SetRepeat(3, -2);
  EXPECT_TRUE(dc->IsEnableRepeat());
  EXPECT_TRUE(mask.IsEnableRepeat());
  EXPECT_EQ(mask.GetXRepeat(), 3);
  EXPECT_EQ(mask.GetYRepeat(), -2);
  ASSERT_NE(shield.GetProtectImage(), nullptr);
  EXPECT_EQ(shield.GetProtectImage()->GetXRepeat(), 3);
  // Switching off is forwarded in the same way, to the mask and to the shield's protection image.
  dc->EnableRepeat(0);
  EXPECT_FALSE(mask.IsEnableRepeat());
  EXPECT_FALSE(shield.GetProtectImage()->IsEnableRepeat());
  delete dc;
}

}  // namespace
