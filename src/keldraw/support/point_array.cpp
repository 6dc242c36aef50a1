#include "keldraw/support/point_array.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "keldraw/platform/global_memory_p.h"

KD_IMPLEMENT_RUNTIME_CLASS(PPointArray, CObject)

namespace {

// x ascending, equal x by y ascending; compared, never subtracted, so no value overflows.
int ComparePoints(const void* a, const void* b) {
  const auto* p = static_cast<const POINT*>(a);
  const auto* q = static_cast<const POINT*>(b);
  if (p->x != q->x) return p->x < q->x ? -1 : 1;
  if (p->y != q->y) return p->y < q->y ? -1 : 1;
  return 0;
}

}  // namespace

PPointArray::Chunk* PPointArray::xNewChunk() {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(Chunk));
  if (block == nullptr) return nullptr;
  auto* chunk = static_cast<Chunk*>(GlobalLock(block));
  if (chunk == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  chunk->hMem = block;
  return chunk;
}

void PPointArray::xFreeChunk(Chunk* chunk) {
  HGLOBAL block = chunk->hMem;
  GlobalUnlock(block);
  GlobalFree(block);
}

PPointArray::PPointArray()
    : m_pFirst(xNewChunk()), m_lCount(0), m_pLast(nullptr), m_pRead(nullptr), m_lReadIndex(0) {
  RemoveAll();
}

PPointArray::~PPointArray() {
  RemoveAll();
  if (m_pFirst != nullptr) xFreeChunk(m_pFirst);
}

BOOL PPointArray::Add(LONG x, LONG y) {
  if (m_pLast == nullptr || m_lCount == UINT32_MAX) return FALSE;
  if (m_pLast->lUsed == kChunkPoints) {
    Chunk* chunk = xNewChunk();
    if (chunk == nullptr) return FALSE;
    m_pLast->pNext = chunk;
    m_pLast = chunk;
  }
  m_pLast->points[m_pLast->lUsed++] = POINT{x, y};
  ++m_lCount;
  return TRUE;
}

void PPointArray::RemoveAll() {
  if (m_pFirst != nullptr) {
    while (m_pFirst->pNext != nullptr) {
      Chunk* next = m_pFirst->pNext;
      xFreeChunk(m_pFirst);
      m_pFirst = next;
    }
    m_pFirst->lUsed = 0;
  }
  m_lCount = 0;
  m_pLast = m_pFirst;
  m_pRead = m_pFirst;
  m_lReadIndex = 0;
}

void PPointArray::SetPosition(DWORD index) {
  if (m_pFirst == nullptr) return;
  m_pRead = m_pFirst;
  while (m_pRead->pNext != nullptr && index >= m_pRead->lUsed) {
    index -= m_pRead->lUsed;
    m_pRead = m_pRead->pNext;
  }
  // Unsigned: on an empty chunk used - 1 is the largest value, so the index is kept and the
  // next GetNext finds nothing.
  m_lReadIndex = index < m_pRead->lUsed - 1 ? index : m_pRead->lUsed - 1;
}

BOOL PPointArray::GetNext(POINT* point) {
  if (m_pRead == nullptr || point == nullptr) return FALSE;
  if (m_lReadIndex >= m_pRead->lUsed) {
    if (m_pRead->pNext == nullptr) return FALSE;
    m_pRead = m_pRead->pNext;
    m_lReadIndex = 0;
  }
  *point = m_pRead->points[m_lReadIndex++];
  return TRUE;
}

BOOL PPointArray::Sort() {
  // The work block is laid out like a chunk: own handle, a null link, the count, the points.
  // Its size is computed in 64 bits, so no count can make it wrap.
  constexpr uint64_t kHeader = offsetof(Chunk, points);
  const uint64_t bytes =
      m_lCount > kChunkPoints ? kHeader + uint64_t{sizeof(POINT)} * m_lCount : sizeof(Chunk);
  if (bytes > SIZE_MAX) return FALSE;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<size_t>(bytes));
  if (block == nullptr) return FALSE;
  auto* work = static_cast<Chunk*>(GlobalLock(block));
  if (work == nullptr) {
    GlobalFree(block);
    return FALSE;
  }
  work->hMem = block;
  work->pNext = nullptr;
  work->lUsed = m_lCount;
  auto* points = reinterpret_cast<POINT*>(reinterpret_cast<BYTE*>(work) + kHeader);

  POINT* out = points;
  for (const Chunk* c = m_pFirst; c != nullptr; c = c->pNext) {
    std::memcpy(out, c->points, sizeof(POINT) * c->lUsed);
    out += c->lUsed;
  }
  if (m_lCount != 0) {
    std::qsort(points, m_lCount, sizeof(POINT), ComparePoints);
    // The sorted points go back into the chunks they came from, which hold exactly that many:
    // no chunk is needed, so no point can be lost for want of memory.
    const POINT* in = points;
    for (Chunk* c = m_pFirst; c != nullptr; c = c->pNext) {
      std::memcpy(c->points, in, sizeof(POINT) * c->lUsed);
      in += c->lUsed;
    }
  }
  m_pRead = m_pFirst;
  m_lReadIndex = 0;

  GlobalUnlock(block);
  GlobalFree(block);
  return TRUE;
}
