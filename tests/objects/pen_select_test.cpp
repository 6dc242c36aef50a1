// Pen selection: row buffers, solid colour lines, the bit depth an image pen is bound by,
// which context a shared pen stamps into, and out of memory.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "keldraw/platform/fault_injection_p.h"
#include "keldraw/support/mem.h"
#include "keldraw/support/point_array.h"
#include "raster/pen_fixture.h"

namespace {

using kdtest::StampRecorder;

std::unique_ptr<PKelDraw> Context(int32_t type, LONG w, LONG h = 4) {
  auto dc = std::make_unique<PKelDraw>();
  EXPECT_EQ(dc->CreateImage(type, w, h, 0, nullptr, 0, 0, 15, 0, 0), 1);
  return dc;
}

// An image pen with a 24-bit colour image and a grey stamp of full paint, both w x w.
PPen* NewImagePen(PPen* pen, LONG w, uint64_t colour) {
  auto* c = new PKel;
  auto* s = new PKel;
  c->CreateImage(KD_TYPE_RGB24, w, w, 0, nullptr, 0, static_cast<int32_t>(colour), 15, 0, 0);
  s->CreateImage(KD_TYPE_GRAY8, w, w, 0, nullptr, 0, 0, 15, 0, 0);
  pen->CreatePen(c, s);
  return pen;
}

TEST(PenSelect, BufferBlockLayout) {
  // Size 7 on a 24-bit context of 300 line bytes with a stamp of 8 line bytes.
  auto dc = Context(KD_TYPE_RGB24, 100);
  PPen pen;
  ASSERT_EQ(pen.CreatePen(7, KD_PEN_SQUARE, 0, 0), 1);
  dc->SelectPen(&pen);
  ASSERT_EQ(dc->GetPen(), &pen);
  EXPECT_EQ(pen.GetMem()->GetSize(), 617u);
  EXPECT_EQ(pen.GetPenBuffer2() - pen.GetHorLine(0), 608);
  EXPECT_EQ(pen.GetPenBuffer1() - pen.GetHorLine(0), 304);

  // A second context of the same depth and no wider keeps the block.
  auto narrow = Context(KD_TYPE_RGB24, 40);
  const BYTE* block = pen.GetHorLine(0);
  narrow->SelectPen(&pen);
  EXPECT_EQ(pen.GetHorLine(0), block);
  EXPECT_EQ(pen.GetMem()->GetSize(), 617u);
  narrow->SelectPen(nullptr);
  dc->SelectPen(nullptr);
}

TEST(PenSelect, WidePenOnNarrowImage) {
  // Pen size + 1 pixels of colour and a whole stamp row must fit, though the row is short.
  for (int32_t type : {KD_TYPE_MONO, KD_TYPE_PAL4, KD_TYPE_GRAY8, KD_TYPE_RGB555, KD_TYPE_RGB24,
                       KD_TYPE_RGB32, KD_TYPE_RGB48}) {
    auto dc = Context(type, 3, 3);
    PPen pen;
    ASSERT_EQ(pen.CreatePen(64, KD_PEN_SQUARE, 1, 0), 1);
    dc->SelectPen(&pen);
    ASSERT_EQ(dc->GetPen(), &pen) << type;
    const size_t bits = static_cast<size_t>(dc->GetBitCount());
    EXPECT_GE(pen.GetColorLineBytes(), (65 * bits + 7) / 8) << type;
    EXPECT_GE(pen.GetPenBuffer1Bytes(), (64 * bits + 7) / 8) << type;
    EXPECT_GE(pen.GetPenBuffer2Bytes(), 64u) << type;
    dc->EnableRepeat(1);
    EXPECT_EQ(dc->DrawPixel(1, 1), 1);  // the image takes spans longer than its row
    dc->SelectPen(nullptr);
  }
}

TEST(PenSelect, SolidColourLines) {
  struct Case {
    int32_t type;
    int64_t colour;
    std::vector<BYTE> pixel;  // the bytes of one or more whole pixels
    size_t bytes;             // bytes GetHorLine(y, line) writes for size 9
  };
  const Case cases[] = {
      {KD_TYPE_MONO, 1, {0xFF}, 2},
      {KD_TYPE_PAL4, 0x0B, {0xBB}, 5},
      {KD_TYPE_GRAY8, 0x1A7, {0xA7}, 9},
      {KD_TYPE_RGB565, 0xF81F, {0x1F, 0xF8}, 18},
      {KD_TYPE_RGB24, 0x102030, {0x10, 0x20, 0x30}, 27},  // red 0x30 in bits 0-7
      {KD_TYPE_RGB32, 0x102030, {0x10, 0x20, 0x30, 0x00}, 36},
      {KD_TYPE_RGB48, 0x0006000500040302, {0x02, 0x03, 0x04, 0x00, 0x05, 0x00}, 54},
  };
  for (const Case& c : cases) {
    auto dc = Context(c.type, 8);
    PPen pen;
    ASSERT_EQ(pen.CreatePen(9, KD_PEN_SQUARE, c.colour, 0), 1);
    dc->SelectPen(&pen);
    BYTE line[64];
    std::memset(line, 0xEE, sizeof line);
    ASSERT_EQ(pen.GetHorLine(0, line), 1);
    for (size_t i = 0; i < c.bytes; ++i) EXPECT_EQ(line[i], c.pixel[i % c.pixel.size()]) << i;
    EXPECT_EQ(line[c.bytes], 0xEE) << "type " << c.type;
    // The colour line prepared at selection holds the same pixels.
    EXPECT_EQ(std::memcmp(pen.GetHorLine(2, 5, 0), line, c.bytes), 0) << "type " << c.type;
    dc->SelectPen(nullptr);
  }
}

TEST(PenSelect, ColourChangeReachesTheNextStamp) {
  auto dc = Context(KD_TYPE_RGB24, 8, 8);
  PPen pen;
  ASSERT_EQ(pen.CreatePen(1, KD_PEN_SQUARE, 0x0000FF, 0), 1);
  dc->SelectPen(&pen);
  dc->DrawPixel(1, 1);
  EXPECT_EQ(dc->ChangePenColor(0x00FF00), 1);
  dc->DrawPixel(2, 2);
  EXPECT_EQ(dc->GetPixel(1, 1), 0xFF0000u);  // stored blue, green, red
  EXPECT_EQ(dc->GetPixel(2, 2), 0x00FF00u);
  dc->SelectPen(nullptr);
  EXPECT_EQ(dc->ChangePenColor(0x00FF00), 0);
  EXPECT_EQ(dc->SetFeather(3, 0), 0);
  EXPECT_EQ(dc->SetLineStyle(2), 1);
}

TEST(PenSelect, RefusedSelections) {
  auto grey = Context(KD_TYPE_GRAY8, 8);
  auto colour = Context(KD_TYPE_RGB24, 8);
  PPen empty, pen;
  grey->SelectPen(&empty);  // no stamp
  EXPECT_EQ(grey->GetPen(), nullptr);
  ASSERT_EQ(pen.CreatePen(3, KD_PEN_CIRCLE, 0, 0), 1);
  grey->SelectPen(&pen);
  colour->SelectPen(&pen);  // another depth while selected
  EXPECT_EQ(colour->GetPen(), nullptr);
  EXPECT_EQ(pen.GetSelectCount(), 1);
  grey->SelectPen(nullptr);
  colour->SelectPen(&pen);  // any depth once released
  EXPECT_EQ(colour->GetPen(), &pen);
  colour->SelectPen(nullptr);
}

TEST(PenSelect, ImagePenIsBoundByItsColourImage) {
  auto dc = Context(KD_TYPE_RGB24, 8, 8);
  auto grey = Context(KD_TYPE_GRAY8, 8, 8);
  PPen pen;
  NewImagePen(&pen, 3, 0x0A0B0C);
  grey->SelectPen(&pen);
  EXPECT_EQ(grey->GetPen(), nullptr);
  dc->SelectPen(&pen);
  ASSERT_EQ(dc->GetPen(), &pen);
  dc->SelectPen(nullptr);
  EXPECT_EQ(pen.GetBitCount(), 0);  // released
  dc->SelectPen(&pen);  // still a 24-bit pen: accepted again
  ASSERT_EQ(dc->GetPen(), &pen);
  grey->SelectPen(&pen);
  EXPECT_EQ(grey->GetPen(), nullptr);

  // A stroke with another pen restores the image pen afterwards.
  PPen other;
  ASSERT_EQ(other.CreatePen(1, KD_PEN_SQUARE, 0x00FF00, 0), 1);
  PPointArray points;
  points.Add(6, 6);
  EXPECT_EQ(dc->DoStroke(&points, &other), 1);
  EXPECT_EQ(dc->GetPen(), &pen);
  dc->DrawPixel(1, 1);
  EXPECT_EQ(dc->GetPixel(1, 1), 0x0A0B0Cu);
  EXPECT_EQ(dc->GetPixel(6, 6), 0x00FF00u);
  dc->SelectPen(nullptr);
}

TEST(PenSelect, SharedPenStampsIntoALiveHolder) {
  // The owner is the context that selected the pen last; when it lets the pen go while
  // others hold it, the first of those in registry order takes over.
  auto a = std::make_unique<StampRecorder>();
  auto b = std::make_unique<StampRecorder>();
  auto c = std::make_unique<StampRecorder>();
  PPen pen;
  ASSERT_EQ(pen.CreatePen(2, KD_PEN_SQUARE, 0, 0), 1);
  a->SelectPen(&pen);
  b->SelectPen(&pen);
  c->SelectPen(&pen);
  EXPECT_EQ(pen.GetOwnerImage(), c.get());
  b->SelectPen(nullptr);  // not the owner: nothing changes
  EXPECT_EQ(pen.GetOwnerImage(), c.get());
  b->SelectPen(&pen);
  EXPECT_EQ(pen.GetOwnerImage(), b.get());

  b.reset();  // the owner is destroyed
  EXPECT_EQ(pen.GetSelectCount(), 2);
  EXPECT_EQ(pen.GetOwnerImage(), a.get());
  c->DrawLine(0, 0, 1, 0);  // stamps go to the new owner
  EXPECT_EQ(a->points.size(), 11u);  // spacing 0.1
  EXPECT_TRUE(c->points.empty());

  a->SelectPen(nullptr);
  EXPECT_EQ(pen.GetOwnerImage(), c.get());
  c.reset();
  EXPECT_EQ(pen.GetOwnerImage(), nullptr);
  EXPECT_EQ(pen.GetSelectCount(), 0);
  EXPECT_EQ(pen.LineTo(3, 3, nullptr), 0);
}

TEST(PenSelect, DestroyedPenLeavesEverySlot) {
  auto a = Context(KD_TYPE_GRAY8, 4);
  auto b = Context(KD_TYPE_GRAY8, 4);
  auto* pen = new PPen;
  ASSERT_EQ(pen->CreatePen(3, KD_PEN_CIRCLE, 0, 0), 1);
  a->SelectPen(pen);
  b->SelectPen(pen);
  delete pen;
  EXPECT_EQ(a->GetPen(), nullptr);
  EXPECT_EQ(b->GetPen(), nullptr);
}

TEST(PenSelect, OutOfMemory) {
  PPen pen;
  ASSERT_EQ(pen.CreatePen(5, KD_PEN_SQUARE, 0xFFFFFF, 0), 1);
  auto small = Context(KD_TYPE_RGB24, 8, 8);
  auto wide = Context(KD_TYPE_RGB24, 400, 2);
  const int64_t live = kd::test::LiveAllocations();
  kd::test::FailAllocationAt(1);
  small->SelectPen(&pen);
  kd::test::FailAllocationAt(0);
  EXPECT_EQ(small->GetPen(), nullptr);
  EXPECT_EQ(pen.GetSelectCount(), 0);
  EXPECT_EQ(kd::test::LiveAllocations(), live);

  // A refused growth keeps the block the first context draws with.
  small->SelectPen(&pen);
  ASSERT_EQ(small->GetPen(), &pen);
  kd::test::FailAllocationAt(1);
  wide->SelectPen(&pen);
  kd::test::FailAllocationAt(0);
  EXPECT_EQ(wide->GetPen(), nullptr);
  EXPECT_EQ(pen.GetSelectCount(), 1);
  EXPECT_EQ(small->DrawPixel(3, 3), 1);
  EXPECT_EQ(small->GetPixel(3, 3), 0xFFFFFFu);
  EXPECT_EQ(small->GetPixel(0, 0), 0u);
  wide->SelectPen(&pen);
  EXPECT_EQ(wide->GetPen(), &pen);
  wide->SelectPen(nullptr);
  small->SelectPen(nullptr);
}

}  // namespace
