// PMem: the owner of one block of scratch memory. A drawing operation keeps one on the stack:
//
//   PMem mem;
//   BYTE* rows = mem.Alloc(GMEM_MOVEABLE, bytes);  // null when the memory cannot be had
//
// and the destructor gives the block back. The block is movable global memory, locked while
// the object owns it. PVirtualMem keeps its block in virtual memory instead, behind the same
// virtual interface. Every block of either kind goes through allocation fault injection.
//
// Writes always go to the block itself: the file-backed storage kinds and the mirror copy are
// not built (their fields are kept, so a derived class sees the full layout).
#pragma once

#include <cstddef>

#include "keldraw/module/export.h"
#include "keldraw/platform/object.h"
#include "keldraw/platform/types.h"

class PMirrorMem;

class KD_API PMem : public CObject {
  KD_DECLARE_RUNTIME_CLASS(PMem)

  PMem();
  ~PMem() override;
  PMem(const PMem&) = delete;
  PMem& operator=(const PMem&) = delete;

  // A new block of `size` bytes with the given global allocation flags (GMEM_MOVEABLE = 2,
  // GMEM_ZEROINIT = 0x40), locked; its address, or null. A block held before is freed first.
  // Sizes above 32 bits are refused, so a size computed in 64 bits is never cut short.
  virtual BYTE* Alloc(UINT flags, size_t size);
  // Unlocks and frees the block and destroys the mirror; the object is empty afterwards.
  virtual void Free();
  // Moves the contents to a new block of `size` bytes (the first min(old, new) bytes are
  // kept); 1, or 0 with the old block left in place.
  virtual BOOL ReAlloc(size_t size);
  // Records a new size without reallocating; never more than the block really holds.
  virtual void SetSize(DWORD size);

 protected:
  // Brings the mirror copy up to date; nothing here, as no mirror is built.
  virtual void xRefreshMirror();

 public:
  // The block's address plus offset; null when there is no block or offset is not below the
  // size. The length is not needed to find the bytes.
  virtual BYTE* GetPointer(DWORD offset, DWORD length);

 protected:
  // Called for an access fault at `address` inside the block; non-zero when it was resolved.
  virtual BOOL xOnAccessFault(void* address);

 public:
  // Takes over the global block whose locked address is `pointer`.
  virtual BOOL Attach(void* pointer);
  // Takes over an unlocked global block: 1 at once when it is the block held already, 0 for
  // null or while another block is held.
  virtual BOOL Attach(HGLOBAL block);
  // Unlocks the block and gives it up without freeing it; its handle.
  virtual HGLOBAL Detach();

  // The block's size in bytes; 0 without a block.
  DWORD GetSize() const { return m_lSize; }
  // Copies `length` bytes from source to offset, cut to the block's end; 0 when offset is not
  // below the size or source is null (nothing is written then), else 1.
  BOOL Write(DWORD offset, DWORD length, const void* source);
  // Write (offset, length, bytes of `source` from sourceOffset), the length cut to what the
  // source holds; 0 when the source has no such bytes.
  BOOL Copy(PMem* source, DWORD offset, DWORD sourceOffset, DWORD length);

  // The system's page size, read once and kept (4096 when the system reports 0).
  static DWORD GetPageSize();
  // Bytes from `address` to the end of the global block it starts or the virtual region it
  // lies in; 0 for any other address.
  static size_t GetBlockSize(const void* address);

 protected:
  HGLOBAL m_hMem;           // the global block, null without one
  DWORD m_lSize;            // its size in bytes
  int32_t m_bMirror;        // non-zero when a mirror copy is kept (never, here)
  PMirrorMem* m_poMirror;   // the mirror copy, null
  DWORD m_lGranularity;     // the allocation step of file-backed kinds (unused)
  int32_t m_nStorage;  // 0: writes go to the block itself (the only kind built)
  HANDLE m_hMapping;        // the file mapping of file-backed kinds, null
  HANDLE m_hFile;           // the file of file-backed kinds, null
  BYTE* m_pData;            // the block's locked address, null without one
};

// The same interface over committed read-write virtual memory; Alloc ignores its flags.
class KD_API PVirtualMem : public PMem {
  KD_DECLARE_RUNTIME_CLASS(PVirtualMem)

  PVirtualMem() = default;
  ~PVirtualMem() override;

  BYTE* Alloc(UINT flags, size_t size) override;
  void Free() override;
  BOOL ReAlloc(size_t size) override;

 protected:
  // Commits the page holding the address.
  BOOL xOnAccessFault(void* address) override;

 public:
  // Adopts the memory that holds `pointer`, a global block or a virtual region, from the
  // pointer to its end; 0 while a block is held.
  BOOL Attach(void* pointer) override;
  // Copies a global block into new virtual memory and frees the global block.
  BOOL Attach(HGLOBAL block) override;
  // Gives the memory up without freeing it; the global handle when it is a global block.
  HGLOBAL Detach() override;

 protected:
  // Frees m_pData whichever kind of memory it is.
  void xRelease();
};

// A virtual block that copies a page of its source into itself when the page is first
// touched. Nothing in the library creates one.
class KD_API PMirrorMem : public PVirtualMem {
  KD_DECLARE_RUNTIME_CLASS(PMirrorMem)

 protected:
  BOOL xOnAccessFault(void* address) override;

  PMem* m_poSource = nullptr;  // the block copied from
};

// The record of the file-mapped kind; it adds no operations.
class KD_API PMemMapFile : public PVirtualMem {
  KD_DECLARE_RUNTIME_CLASS(PMemMapFile)
};
