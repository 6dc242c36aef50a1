#include "keldraw/platform/global_memory_p.h"

#include <cstdint>
#include <mutex>
#include <new>

#include "keldraw/platform/allocation_p.h"

// A block is one allocation: this header, then the caller's bytes. Live blocks are linked in
// a list so that GlobalHandle can tell our addresses from any other pointer without looking
// outside the records.
struct KdGlobalBlock {
  KdGlobalBlock* prev;
  KdGlobalBlock* next;
  size_t bytes;
  uint32_t locks;
};

namespace {

// The header rounded to the allocator's 16-byte alignment, so the data is aligned too.
constexpr size_t kHeaderBytes = (sizeof(KdGlobalBlock) + 15) & ~size_t{15};

// The list is process-wide: host threads drawing separate contexts allocate at the same time.
std::mutex g_liveLock;
KdGlobalBlock* g_liveBlocks = nullptr;

BYTE* DataOf(KdGlobalBlock* block) { return reinterpret_cast<BYTE*>(block) + kHeaderBytes; }

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - kHeaderBytes) return nullptr;
  void* raw = kd::AllocateBytes(kHeaderBytes + bytes, (flags & GMEM_ZEROINIT) != 0);
  if (raw == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(g_liveLock);
  auto* block = new (raw) KdGlobalBlock{nullptr, g_liveBlocks, bytes, 0};
  if (g_liveBlocks != nullptr) g_liveBlocks->prev = block;
  g_liveBlocks = block;
  return block;
}

void* GlobalLock(HGLOBAL block) {
  if (block == nullptr) return nullptr;
  if (block->locks != UINT32_MAX) ++block->locks;
  return DataOf(block);
}

BOOL GlobalUnlock(HGLOBAL block) {
  if (block == nullptr || block->locks == 0) return FALSE;
  --block->locks;
  return block->locks != 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (block == nullptr) return nullptr;
  {
    std::lock_guard<std::mutex> hold(g_liveLock);
    if (block->prev != nullptr) block->prev->next = block->next;
    else g_liveBlocks = block->next;
    if (block->next != nullptr) block->next->prev = block->prev;
  }
  block->~KdGlobalBlock();
  kd::FreeBytes(block);
  return nullptr;
}

HGLOBAL GlobalHandle(const void* address) {
  if (address == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(g_liveLock);
  for (KdGlobalBlock* block = g_liveBlocks; block != nullptr; block = block->next) {
    if (DataOf(block) == address) return block;
  }
  return nullptr;
}

size_t GlobalSize(HGLOBAL block) { return block != nullptr ? block->bytes : 0; }

UINT GlobalFlags(HGLOBAL block) {
  if (block == nullptr) return GMEM_INVALID_HANDLE;
  return block->locks < 0xFF ? block->locks : 0xFF;
}
