// The decoded rows of an image file kept as the file delivers them, so that what a reader
// holds follows the data the file really has: a file that declares a large image and ends
// early fails having kept only the rows it gave. The image is made from the rows once all
// have arrived.
#pragma once

#include <cstddef>
#include <vector>

#include "keldraw/platform/types.h"

namespace kd {

class RowBlocks {
 public:
  // declaredBytes: the bytes of every row the file declares, together; blocks are at most
  // kBlockBytes, and none is larger than what remains of the declared rows.
  explicit RowBlocks(size_t declaredBytes) : m_nDeclared(declaredBytes) {}
  ~RowBlocks();
  RowBlocks(const RowBlocks&) = delete;
  RowBlocks& operator=(const RowBlocks&) = delete;

  // Room for the next row of `bytes` bytes; null when memory runs out or the row would pass
  // the declared bytes.
  BYTE* Append(size_t bytes);
  const BYTE* Row(size_t i) const { return m_aRows[i]; }
  size_t count() const { return m_aRows.size(); }

  static constexpr size_t kBlockBytes = size_t{4} << 20;

 private:
  size_t m_nDeclared;
  size_t m_nUsed = 0;      // bytes of the rows appended
  BYTE* m_pFree = nullptr;  // the unused rest of the last block
  size_t m_nFree = 0;
  std::vector<BYTE*> m_aBlocks;
  std::vector<BYTE*> m_aRows;
};

}  // namespace kd
