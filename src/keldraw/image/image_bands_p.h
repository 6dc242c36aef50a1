// An image painted in bands of rows on several threads: when an image operation splits, and
// the changed area of the bands. While a band paints, every growth of the image's changed
// area on that thread goes to the band's own area instead (PKel::xJoinInvalid asks
// ChangedAreaOf), so the image's area is only read while bands run; when all are done the
// bands' areas are joined to it. The union of rectangles does not depend on their order, so
// the area ends as one thread leaves it.
#pragma once

#include <array>
#include <cstdint>

#include "keldraw/image/kel.h"
#include "keldraw/support/mem.h"
#include "keldraw/threads/bands_p.h"
#include "keldraw/threads/threads.h"

namespace kd {

// How `rows` rows of an operation on image, of `work` bytes in all, go in bands: one band, on
// the caller's thread, with a progress callback (its calls stay as they are) or when two rows
// of a repeating image's plane would meet in one image row; else as SplitRows says. The
// drawing operations ask the row plan (raster/row_plan_p.h), which adds the context's own
// reasons to this rule.
inline BandSplit SplitImageRows(const PKel& image, int64_t rows, int64_t work, bool callback) {
  if (callback || (image.IsEnableRepeat() && rows > image.GetImageHeight())) return BandSplit{};
  return SplitRows(rows, work);
}

// A block a context keeps for the slots of its split operations, grown to the largest asked
// for, so that a split repeated at one size allocates nothing after its first call. Its
// bytes are whatever the last operation left.
struct KeptSlots {
  PMem block;
  BYTE* bytes = nullptr;  // the block's bytes, or null
  bool busy = false;      // an operation holds the block (a host's virtual may split meanwhile)
};

// The scratch of every slot of an operation split into bands, `bytes` a slot (whole 64-byte
// units, so that every slot starts on a cache line of its own), in one block made on the
// caller's thread before any band starts (none for 0 bytes): `kept` where given and free,
// else a block of the operation's own. Not ready for a split of one band, nor when the
// memory cannot be had: the operation then runs on the caller's thread as with one thread.
class SlotScratch {
 public:
  SlotScratch(const BandSplit& split, int64_t bytes, bool zeroed = false,
              KeptSlots* kept = nullptr);
  ~SlotScratch();
  SlotScratch(const SlotScratch&) = delete;
  SlotScratch& operator=(const SlotScratch&) = delete;
  bool Ready() const { return m_ready; }
  BYTE* Slot(int32_t slot) const { return m_base + slot * m_bytes; }

 private:
  BYTE* Block(size_t bytes, bool zeroed, KeptSlots* kept);

  PMem m_block;
  KeptSlots* m_held = nullptr;  // the kept block while this holds it
  BYTE* m_base = nullptr;
  int64_t m_bytes;
  bool m_ready = false;
};

// What a band records of the image it paints.
struct BandChanges {
  const PKel* image = nullptr;
  RECT area{0, 0, 0, 0};
};

// The area a growth of image's changed area goes to on this thread: the band's while a band
// of this image paints here, else `own`, the image's.
RECT& ChangedAreaOf(const PKel& image, RECT& own);

// Makes `changes` the band changes of this thread while it lives.
class BandChangesScope {
 public:
  explicit BandChangesScope(BandChanges* changes);
  ~BandChangesScope();
  BandChangesScope(const BandChangesScope&) = delete;
  BandChangesScope& operator=(const BandChangesScope&) = delete;

 private:
  BandChanges* m_previous;
};

// Grows image's changed area by rect (PKel::xJoinInvalid, which is protected).
void JoinChangedArea(PKel& image, const RECT& rect);

// RunBands over the rows of one operation on `image`: band(slot, first, end) paints rows
// first .. end - 1 (counted from the operation's first row) and the changed area of
// everything it writes to the image is joined to the image's when the bands are done,
// those of finished bands also when the cancel flag stopped the rest. False when it did.
template <typename Band>
bool PaintInBands(PKel& image, const BandSplit& split, int64_t rows, Band&& band) {
  std::array<BandChanges, KD_MAX_THREADS> changes;
  for (int32_t s = 0; s < split.slots; ++s) changes[s].image = &image;
  const bool finished = RunBands(split, rows, [&](int32_t slot, int64_t first, int64_t end) {
    BandChangesScope scope(&changes[slot]);
    band(slot, first, end);
  });
  for (int32_t s = 0; s < split.slots; ++s) JoinChangedArea(image, changes[s].area);
  return finished;
}

}  // namespace kd
