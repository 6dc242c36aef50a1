// The band block: the kept block grown when too small, cleared only where a fill that failed
// may have left something behind.
#include "keldraw/vector/band_block_p.h"

#include <cstring>

#include "keldraw/platform/global_memory_p.h"

namespace kd::vec {

BandBlock::~BandBlock() {
  if (!m_holds) return;
  m_kept->busy = false;
  if (!m_leftZero) m_kept->zeroed = 0;
}

BYTE* BandBlock::Zeroed(size_t bytes) {
  if (m_kept == nullptr || m_kept->busy) return m_own.Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (m_kept->block.GetSize() < bytes) {
    m_kept->zeroed = 0;
    m_kept->bytes = m_kept->block.Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (m_kept->bytes == nullptr) return nullptr;
    m_kept->zeroed = bytes;
  }
  if (m_kept->zeroed < bytes) {
    std::memset(m_kept->bytes + m_kept->zeroed, 0, bytes - m_kept->zeroed);
    m_kept->zeroed = bytes;
  }
  m_holds = m_kept->busy = true;
  return m_kept->bytes;
}

}  // namespace kd::vec
