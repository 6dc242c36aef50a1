/*
 * Owns one memory block per object, either locked global memory or committed virtual pages.
 * m_pData and m_lSize describe the block for both kinds, and the bounds checks of reads, writes
 * and copies rest on them; the PMem versions also keep the handle in m_hMem. Alloc frees the old
 * block first, while ReAlloc gives it up only once the new one is filled. Attach and Detach pass
 * ownership in and out. The mirror kind fills its pages from a source as faults arrive.
 */
#include "keldraw/support/mem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "keldraw/platform/global_memory_p.h"
#include "keldraw/platform/system_info_p.h"
#include "keldraw/platform/virtual_memory_p.h"

namespace {

SYSTEM_INFO SystemInfo() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info;
}

}  // namespace

KD_IMPLEMENT_RUNTIME_CLASS(PMem, CObject)
KD_IMPLEMENT_RUNTIME_CLASS(PVirtualMem, PMem)
KD_IMPLEMENT_RUNTIME_CLASS(PMirrorMem, PVirtualMem)
KD_IMPLEMENT_RUNTIME_CLASS(PMemMapFile, PVirtualMem)

// ------------------------------------------------------------------ PMem

PMem::PMem()
    : m_hMem(nullptr),
      m_lSize(0),
      m_bMirror(0),
      m_poMirror(nullptr),
      m_lGranularity(SystemInfo().dwAllocationGranularity),
      m_nStorage(0),
      m_hMapping(nullptr),
      m_hFile(nullptr),
      m_pData(nullptr) {
  // Fills the cached page size now, so that later calls, such as the mirror's fault handler, only
  // read it.
  GetPageSize();
}

PMem::~PMem() { PMem::Free(); }

DWORD PMem::GetPageSize() {
  static const DWORD page = SystemInfo().dwPageSize;
  return page != 0 ? page : 4096;
}

size_t PMem::GetBlockSize(const void* address) {
  if (address == nullptr) return 0;
  if (HGLOBAL block = GlobalHandle(address)) return GlobalSize(block);
  // A virtual allocation may consist of several regions: count them from the one holding the
  // address for as long as they belong to the same allocation.
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(address, &info, sizeof(info)) == 0 || info.State != MEM_COMMIT) return 0;
  const void* allocation = info.AllocationBase;
  // Only the part from the address on counts: in a region of 0x3000 bytes at 0x10000, address
  // 0x10800 gives 0x2800.
  size_t bytes = info.RegionSize - static_cast<size_t>(static_cast<const BYTE*>(address) -
                                                       static_cast<const BYTE*>(info.BaseAddress));
  const BYTE* next = static_cast<const BYTE*>(info.BaseAddress) + info.RegionSize;
  while (VirtualQuery(next, &info, sizeof(info)) != 0 && info.AllocationBase == allocation &&
         info.State == MEM_COMMIT) {
    bytes += info.RegionSize;
    next += info.RegionSize;
  }
  return bytes;
}

BYTE* PMem::Alloc(UINT flags, size_t size) {
  // The old block goes before the size is checked, so a failed Alloc leaves the object empty,
  // unlike a failed ReAlloc.
  Free();
  if (size > UINT32_MAX) return nullptr;
  HGLOBAL block = GlobalAlloc(flags, size);
  if (block == nullptr) return nullptr;
  auto* data = static_cast<BYTE*>(GlobalLock(block));
  if (data == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  m_hMem = block;
  m_pData = data;
  m_lSize = static_cast<DWORD>(size);
  return m_pData;
}

void PMem::Free() {
  if (m_hMem != nullptr) {
    GlobalUnlock(m_hMem);
    GlobalFree(m_hMem);
  }
  delete m_poMirror;
  m_poMirror = nullptr;
  m_hMem = nullptr;
  m_pData = nullptr;
  m_lSize = 0;
}

BOOL PMem::ReAlloc(size_t size) {
  if (size > UINT32_MAX) return FALSE;
  // The new block is of the present block's kind: the high byte of its flag word.
  const UINT flags = m_hMem != nullptr ? GlobalFlags(m_hMem) & 0xFF00u : 0;
  HGLOBAL block = GlobalAlloc(flags, size);
  if (block == nullptr) return FALSE;
  auto* data = static_cast<BYTE*>(GlobalLock(block));
  if (data == nullptr) {
    GlobalFree(block);
    return FALSE;
  }
  // Growing from 100 to 300 bytes copies 100 and does not clear the other 200. The contents have
  // moved, so pointers into the old block are dead after success.
  if (m_pData != nullptr) std::memcpy(data, m_pData, std::min<size_t>(m_lSize, size));
  if (m_hMem != nullptr) {
    GlobalUnlock(m_hMem);
    GlobalFree(m_hMem);
  }
  m_hMem = block;
  m_pData = data;
  m_lSize = static_cast<DWORD>(size);
  return TRUE;
}

void PMem::SetSize(DWORD size) {
  // The limit is the real block, not the size asked for: 100 bytes of virtual memory on 4096-byte
  // pages can be set to 4096. With no block the size becomes 0.
  m_lSize = static_cast<DWORD>(std::min<size_t>(size, GetBlockSize(m_pData)));
}

void PMem::xRefreshMirror() {}

BYTE* PMem::GetPointer(DWORD offset, DWORD /*length*/) {
  // A non-null result vouches only for the byte at offset; the caller must cut its length to the
  // size, as Copy does.
  if (m_pData == nullptr || offset >= m_lSize) return nullptr;
  return m_pData + offset;
}

BOOL PMem::xOnAccessFault(void* /*address*/) { return FALSE; }

BOOL PMem::Attach(void* pointer) { return Attach(GlobalHandle(pointer)); }

BOOL PMem::Attach(HGLOBAL block) {
  // Returning before GlobalLock keeps a single lock on the block, which the one GlobalUnlock in
  // Free or Detach balances.
  if (block != nullptr && block == m_hMem) return TRUE;
  if (block == nullptr || m_hMem != nullptr || m_pData != nullptr) return FALSE;
  const size_t size = GlobalSize(block);
  if (size > UINT32_MAX) return FALSE;
  auto* data = static_cast<BYTE*>(GlobalLock(block));
  if (data == nullptr) return FALSE;
  m_hMem = block;
  m_pData = data;
  m_lSize = static_cast<DWORD>(size);
  return TRUE;
}

// The caller owns the returned handle and must free it; null when no block was held.
HGLOBAL PMem::Detach() {
  HGLOBAL block = m_hMem;
  if (block != nullptr) GlobalUnlock(block);
  m_hMem = nullptr;
  m_pData = nullptr;
  m_lSize = 0;
  return block;
}

BOOL PMem::Write(DWORD offset, DWORD length, const void* source) {
  if (offset >= m_lSize || source == nullptr || m_nStorage != 0) return FALSE;
  // Subtracting cannot wrap, as offset is below the size; offset + length could. Size 100, offset
  // 90, length 50 writes 10 bytes and still returns 1.
  const DWORD bytes = std::min(length, m_lSize - offset);
  // The source may overlap the block, as when Copy is given this same object.
  std::memmove(m_pData + offset, source, bytes);
  return TRUE;
}

BOOL PMem::Copy(PMem* source, DWORD offset, DWORD sourceOffset, DWORD length) {
  if (source == nullptr) return FALSE;
  const BYTE* bytes = source->GetPointer(sourceOffset, length);
  if (bytes == nullptr) return FALSE;
  return Write(offset, std::min(length, source->GetSize() - sourceOffset), bytes);
}

// ------------------------------------------------------------------ PVirtualMem

PVirtualMem::~PVirtualMem() { PVirtualMem::Free(); }

// Attach may have adopted either kind of memory, so the kind is looked up from the address.
// MEM_RELEASE takes only the base of the allocation, and m_pData may lie further in; the whole
// allocation goes. The members are left for the caller to reset.
void PVirtualMem::xRelease() {
  if (m_pData == nullptr) return;
  if (HGLOBAL block = GlobalHandle(m_pData)) {
    GlobalFree(block);
    return;
  }
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(m_pData, &info, sizeof(info)) != 0) VirtualFree(info.AllocationBase, 0, MEM_RELEASE);
}

BYTE* PVirtualMem::Alloc(UINT /*flags*/, size_t size) {
  Free();
  if (size > UINT32_MAX) return nullptr;
  m_pData = static_cast<BYTE*>(VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE));
  if (m_pData == nullptr) return nullptr;
  m_lSize = static_cast<DWORD>(size);
  return m_pData;
}

void PVirtualMem::Free() {
  xRelease();
  m_pData = nullptr;
  m_lSize = 0;
}

BOOL PVirtualMem::ReAlloc(size_t size) {
  if (size > UINT32_MAX) return FALSE;
  auto* data = static_cast<BYTE*>(VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE));
  if (data == nullptr) return FALSE;
  if (m_pData != nullptr) std::memcpy(data, m_pData, std::min<size_t>(m_lSize, size));
  xRelease();
  m_pData = data;
  m_lSize = static_cast<DWORD>(size);
  return TRUE;
}

BOOL PVirtualMem::xOnAccessFault(void* address) {
  // Commits work on whole pages, so a length of one byte covers the page.
  return VirtualAlloc(address, 1, MEM_COMMIT, PAGE_READWRITE) != nullptr ? TRUE : FALSE;
}

BOOL PVirtualMem::Attach(void* pointer) {
  if (m_pData != nullptr || pointer == nullptr) return FALSE;
  const size_t size = GetBlockSize(pointer);
  if (size == 0 || size > UINT32_MAX) return FALSE;
  m_pData = static_cast<BYTE*>(pointer);
  m_lSize = static_cast<DWORD>(size);
  return TRUE;
}

BOOL PVirtualMem::Attach(HGLOBAL block) {
  if (block == nullptr || m_pData != nullptr) return FALSE;
  const size_t size = GlobalSize(block);
  if (size > UINT32_MAX) return FALSE;
  // Until this succeeds the global block is untouched, so after a failure it still belongs to the
  // caller; after success its handle is dead.
  auto* data = static_cast<BYTE*>(VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE));
  if (data == nullptr) return FALSE;
  const void* source = GlobalLock(block);
  std::memcpy(data, source, size);
  GlobalUnlock(block);
  GlobalFree(block);
  m_pData = data;
  m_lSize = static_cast<DWORD>(size);
  return TRUE;
}

HGLOBAL PVirtualMem::Detach() {
  // Null for a plain virtual region: a caller that means to release one must take its address
  // before detaching.
  HGLOBAL block = GlobalHandle(m_pData);
  m_pData = nullptr;
  m_lSize = 0;
  return block;
}

// ------------------------------------------------------------------ PMirrorMem

BOOL PMirrorMem::xOnAccessFault(void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  const auto base = reinterpret_cast<uintptr_t>(m_pData);
  if (m_pData == nullptr || at < base || at - base >= m_lSize) return FALSE;
  // The page must be committed first, since the copy below writes into it.
  if (!PVirtualMem::xOnAccessFault(address)) return FALSE;
  // The page holding the address takes the source's bytes at the same offset.
  const DWORD page = GetPageSize();
  // With 4096-byte pages a fault 9000 bytes in gives offset 8192. This matches a real page when
  // m_pData is page-aligned, as Alloc returns it.
  const auto offset = static_cast<DWORD>((at - base) / page * page);
  if (m_poSource != nullptr && offset < m_poSource->GetSize()) {
    // The last page may be partial: with a size of 10000, offset 8192 copies at most 1808 bytes,
    // and Copy cuts that to what the source holds.
    Copy(m_poSource, offset, offset, std::min(page, m_lSize - offset));
  }
  return TRUE;
}
