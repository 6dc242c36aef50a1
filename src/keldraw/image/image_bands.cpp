#include "keldraw/image/image_bands_p.h"

namespace kd {
namespace {

thread_local BandChanges* t_changes = nullptr;

// PKel::xJoinInvalid, reached through a class derived from PKel (never made).
struct ChangedArea : PKel {
  static void Join(PKel& image, const RECT& rect) { (image.*&ChangedArea::xJoinInvalid)(rect); }
};

}  // namespace

RECT& ChangedAreaOf(const PKel& image, RECT& own) {
  BandChanges* changes = t_changes;
  return changes != nullptr && changes->image == &image ? changes->area : own;
}

BandChangesScope::BandChangesScope(BandChanges* changes) : m_previous(t_changes) {
  t_changes = changes;
}

BandChangesScope::~BandChangesScope() { t_changes = m_previous; }

void JoinChangedArea(PKel& image, const RECT& rect) {
  if (rect.left < rect.right && rect.top < rect.bottom) ChangedArea::Join(image, rect);
}

}  // namespace kd
