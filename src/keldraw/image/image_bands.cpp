/*
 * Diverts changed-area growth to a per-thread record while a band paints, and gives split
 * operations scratch memory from a kept block or their own.
 */
#include "keldraw/image/image_bands_p.h"

#include <cstring>

#include "keldraw/platform/global_memory_p.h"

namespace kd {
namespace {

thread_local BandChanges* t_changes = nullptr;

// PKel::xJoinInvalid, reached through a class derived from PKel (never made).
struct ChangedArea : PKel {
  // Naming the protected member through the derived class passes the access check, yet yields a
  // pointer usable on a plain PKel.
  static void Join(PKel& image, const RECT& rect) { (image.*&ChangedArea::xJoinInvalid)(rect); }
};

}  // namespace

RECT& ChangedAreaOf(const PKel& image, RECT& own) {
  BandChanges* changes = t_changes;
  // Growth of another image painted during the band still goes to that image's own area.
  return changes != nullptr && changes->image == &image ? changes->area : own;
}

BandChangesScope::BandChangesScope(BandChanges* changes) : m_previous(t_changes) {
  t_changes = changes;
}

BandChangesScope::~BandChangesScope() { t_changes = m_previous; }

SlotScratch::SlotScratch(const BandSplit& split, int64_t bytes, bool zeroed, KeptSlots* kept)
    : m_bytes((bytes + 63) & ~int64_t{63}) {
  // Dividing first bounds the total without overflow; 100 bytes a slot have already become 128.
  if (!split.Splits() || m_bytes < 0 || m_bytes > UINT32_MAX / split.slots) return;
  if (m_bytes > 0) m_base = Block(static_cast<size_t>(m_bytes * split.slots), zeroed, kept);
  m_ready = m_bytes == 0 || m_base != nullptr;
}

SlotScratch::~SlotScratch() {
  if (m_held != nullptr) m_held->busy = false;
}

BYTE* SlotScratch::Block(size_t bytes, bool zeroed, KeptSlots* kept) {
  const UINT flags = GMEM_MOVEABLE | (zeroed ? GMEM_ZEROINIT : 0);
  // A nested operation finding the block busy must not share it, so it allocates its own.
  if (kept == nullptr || kept->busy) return m_block.Alloc(flags, bytes);
  if (kept->block.GetSize() < bytes) {
    kept->bytes = kept->block.Alloc(flags, bytes);
    if (kept->bytes == nullptr) return nullptr;
  } else if (zeroed) {
    std::memset(kept->bytes, 0, bytes);
  }
  m_held = kept;
  kept->busy = true;
  return kept->bytes;
}

void JoinChangedArea(PKel& image, const RECT& rect) {
  // A band that changed nothing still has its initial empty area.
  if (rect.left < rect.right && rect.top < rect.bottom) ChangedArea::Join(image, rect);
}

}  // namespace kd
