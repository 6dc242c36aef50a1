// PPointArray: an append-only sequence of points in a chain of fixed-size chunks of movable
// global memory, read back sequentially from any position and sortable by x then y. Hosts
// build one for PKelDraw::DoStroke.
#pragma once

#include <cstddef>

#include "keldraw/module/export.h"
#include "keldraw/platform/object.h"
#include "keldraw/platform/types.h"

class KD_API PPointArray : public CObject {
  KD_DECLARE_RUNTIME_CLASS(PPointArray)

  static constexpr DWORD kChunkPoints = 2000;  // points a chunk holds

  // One block of zeroed global memory, locked for its whole life. Every chunk but the last
  // holds kChunkPoints points; no chunk but the first is ever empty.
  struct Chunk {
    HGLOBAL hMem;   // this very block
    Chunk* pNext;   // the next chunk, null for the last
    DWORD lUsed;    // points stored here
    POINT points[kChunkPoints];  // the first lUsed are stored
  };

  PPointArray();
  ~PPointArray() override;
  PPointArray(const PPointArray&) = delete;
  PPointArray& operator=(const PPointArray&) = delete;

  // Appends a point; 0 when no chunk can be had for it (the array is unchanged).
  BOOL Add(LONG x, LONG y);
  // Empties the array, keeping one chunk; the read position goes to the start.
  void RemoveAll();
  // The number of points added.
  DWORD GetCount() const { return m_lCount; }
  // The next GetNext reads the index-th point, or the last point when index is beyond it.
  void SetPosition(DWORD index);
  // Copies the point at the read position and advances; 0 when nothing is left to read.
  BOOL GetNext(POINT* point);
  // Sorts by x, then y, ascending; 0 when the work block cannot be had (nothing changes).
  BOOL Sort();

 protected:
  // A new locked chunk holding its own handle, or null.
  static Chunk* xNewChunk();
  // Unlocks and frees a chunk made by xNewChunk.
  static void xFreeChunk(Chunk* chunk);

  Chunk* m_pFirst;  // null only when the constructor could not obtain a chunk
  DWORD m_lCount;      // points in all chunks
  Chunk* m_pLast;      // the chunk Add appends to
  Chunk* m_pRead;      // the chunk of the read position
  DWORD m_lReadIndex;  // the read position within m_pRead
};

// The chunk header is 12 bytes on 32-bit systems and 20 on 64-bit ones, where the handle and
// the link are 8 bytes each; the whole chunk then pads to a multiple of 8.
static_assert(offsetof(PPointArray::Chunk, points) == (sizeof(void*) == 8 ? 20 : 12),
              "chunk header: handle, link, count");
static_assert(sizeof(PPointArray::Chunk) == (sizeof(void*) == 8 ? 16024 : 16012),
              "chunk: header and 2000 points");
