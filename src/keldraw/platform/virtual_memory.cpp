#include "keldraw/platform/virtual_memory_p.h"

#include <cstdint>
#include <mutex>
#include <new>

#include "keldraw/platform/allocation_p.h"
#include "keldraw/platform/system_info_p.h"

namespace {

// The record of a region sits just before its first page, inside the same allocation.
struct Region {
  // Null for the head of the list, which is the newest region.
  Region* prev;
  Region* next;
  void* raw;     // what kd::AllocateBytes returned
  BYTE* base;    // the first page
  size_t bytes;  // whole pages
};

// The list is process-wide: host threads drawing separate contexts reserve at the same time.
// Every walk and change of it holds the lock.
std::mutex g_liveLock;
Region* g_liveRegions = nullptr;

size_t PageBytes() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  // The reported size is 0 when it could not be read; the fallback keeps the divisions by the page
  // size valid.
  return info.dwPageSize != 0 ? size_t{info.dwPageSize} : size_t{4096};
}

Region* FindRegion(const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  for (Region* r = g_liveRegions; r != nullptr; r = r->next) {
    const auto base = reinterpret_cast<uintptr_t>(r->base);
    // Comparing the distance from base avoids computing an end address that could wrap; the end
    // itself is outside the region.
    if (at >= base && at - base < r->bytes) return r;
  }
  return nullptr;
}

void* NewRegion(size_t bytes) {
  const size_t page = PageBytes();
  if (bytes == 0 || bytes > SIZE_MAX - 2 * page - sizeof(Region)) return nullptr;
  const size_t rounded = (bytes + page - 1) / page * page;
  // Room for the record and for moving the first page to a page boundary.
  void* raw = kd::AllocateBytes(rounded + page + sizeof(Region), true);
  if (raw == nullptr) return nullptr;
  const uintptr_t first =
      (reinterpret_cast<uintptr_t>(raw) + sizeof(Region) + page - 1) / page * page;
  auto* base = reinterpret_cast<BYTE*>(first);
  std::lock_guard<std::mutex> hold(g_liveLock);
  auto* region = new (base - sizeof(Region)) Region{nullptr, g_liveRegions, raw, base, rounded};
  if (g_liveRegions != nullptr) g_liveRegions->prev = region;
  g_liveRegions = region;
  return base;
}

}  // namespace

void* VirtualAlloc(void* address, size_t bytes, DWORD type, DWORD protection) {
  if ((type & MEM_COMMIT) == 0 || protection != PAGE_READWRITE) return nullptr;
  if (address == nullptr) return NewRegion(bytes);
  // Every page of a region is committed already: check the range and hand back its page.
  std::lock_guard<std::mutex> hold(g_liveLock);
  Region* region = FindRegion(address);
  if (region == nullptr) return nullptr;
  const size_t offset = static_cast<size_t>(static_cast<BYTE*>(address) - region->base);
  if (bytes > region->bytes - offset) return nullptr;
  return region->base + offset / PageBytes() * PageBytes();
}

BOOL VirtualFree(void* address, size_t bytes, DWORD type) {
  if (address == nullptr || bytes != 0 || type != MEM_RELEASE) return FALSE;
  void* raw = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_liveLock);
    Region* region = FindRegion(address);
    if (region == nullptr || region->base != address) return FALSE;
    if (region->prev != nullptr) region->prev->next = region->next;
    else g_liveRegions = region->next;
    if (region->next != nullptr) region->next->prev = region->prev;
    raw = region->raw;
    region->~Region();
  }
  kd::FreeBytes(raw);
  return TRUE;
}

size_t VirtualQuery(const void* address, MEMORY_BASIC_INFORMATION* info, size_t length) {
  if (info == nullptr || length < sizeof(*info)) return 0;
  std::lock_guard<std::mutex> hold(g_liveLock);
  Region* region = FindRegion(address);
  if (region == nullptr) return 0;
  const size_t page = PageBytes();
  const size_t offset =
      static_cast<size_t>(static_cast<const BYTE*>(address) - region->base) / page * page;
  *info = MEMORY_BASIC_INFORMATION{region->base + offset, region->base, region->bytes - offset,
                                   MEM_COMMIT, PAGE_READWRITE};
  return sizeof(*info);
}
