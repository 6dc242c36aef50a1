/*
 * Keeps one block locked from allocation to release, so Push and Pop index m_pPoints directly;
 * xReserve alone replaces it.
 */
#include "keldraw/support/point_stack.h"

#include <cstdint>
#include <cstring>

#include "keldraw/platform/global_memory_p.h"

KD_IMPLEMENT_RUNTIME_CLASS(PPointStack, CObject)

PPointStack::PPointStack() : m_lCount(0), m_hMem(nullptr), m_lCapacity(0), m_pPoints(nullptr) {
  // If this fails the capacity stays 0, so the next Push tries again.
  xReserve(1);
}

PPointStack::~PPointStack() {
  if (m_hMem != nullptr) {
    GlobalUnlock(m_hMem);
    GlobalFree(m_hMem);
  }
}

BOOL PPointStack::xReserve(DWORD n) {
  const uint64_t needed = (uint64_t{m_lCount} + n) * sizeof(POINT);
  if (m_lCapacity >= needed) return TRUE;
  // Rounds the shortfall up to whole steps: 2048 points fill 16384 bytes, one more needs 16392,
  // giving 32768.
  const uint64_t capacity =
      m_lCapacity + (needed - m_lCapacity + kGrowBytes - 1) / kGrowBytes * kGrowBytes;
  if (capacity > UINT32_MAX) return FALSE;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<size_t>(capacity));
  if (block == nullptr) return FALSE;
  auto* points = static_cast<POINT*>(GlobalLock(block));
  if (points == nullptr) {
    GlobalFree(block);
    return FALSE;
  }
  // Past the last failure exit, so the old block can go once its points are copied.
  if (m_hMem != nullptr) {
    std::memcpy(points, m_pPoints, m_lCapacity);
    GlobalUnlock(m_hMem);
    GlobalFree(m_hMem);
  }
  m_hMem = block;
  m_lCapacity = static_cast<DWORD>(capacity);
  m_pPoints = points;
  return TRUE;
}
