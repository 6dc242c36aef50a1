/*
 * Rows are cut from heap blocks that never move, so earlier row pointers stay valid until the
 * destructor frees the blocks.
 */
#include "keldraw/io/row_blocks_p.h"

#include <algorithm>
#include <new>

#include "keldraw/platform/allocation_p.h"

namespace kd {

RowBlocks::~RowBlocks() {
  for (BYTE* block : m_aBlocks) FreeBytes(block);
}

BYTE* RowBlocks::Append(size_t bytes) {
  if (bytes > m_nDeclared - m_nUsed) return nullptr;
  try {
    // Both reserves run before what they protect, so neither push_back can throw: no new block
    // leaks, and a failed call adds no row.
    m_aRows.reserve(m_aRows.size() + 1);
    if (bytes > m_nFree) {
      m_aBlocks.reserve(m_aBlocks.size() + 1);
      const size_t size = std::max(bytes, std::min(kBlockBytes, m_nDeclared - m_nUsed));
      BYTE* block = static_cast<BYTE*>(AllocateBytes(size, false));
      if (block == nullptr) return nullptr;
      m_aBlocks.push_back(block);
      m_pFree = block;
      m_nFree = size;
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  BYTE* row = m_pFree;
  m_aRows.push_back(row);
  m_pFree += bytes;
  m_nFree -= bytes;
  m_nUsed += bytes;
  return row;
}

}  // namespace kd
