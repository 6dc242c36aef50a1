// Which span primitive a context runs: the walk of the shaped fills steps over rows only for
// the context's own.
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "keldraw/raster/row_walker_p.h"

namespace kd {

namespace {

// The function in the slot of FillBrushHorLine of the context's virtual table, or null where
// it cannot be read. The Itanium C++ ABI (GCC and Clang on x86) stores a pointer to a virtual
// member function as 1 + the slot's byte offset in the table, and a polymorphic object's
// first word points at its table; a class that replaces the function has another entry there.
const void* SpanPrimitiveEntry(const PKelDraw& dc) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  using Primitive = int32_t (PKelDraw::*)(LONG, LONG, LONG);
  const Primitive member = &PKelDraw::FillBrushHorLine;
  struct {
    uintptr_t slot;
    ptrdiff_t adjust;
  } stored;
  static_assert(sizeof stored == sizeof member, "a pointer to member function of two words");
  std::memcpy(&stored, &member, sizeof stored);
  if ((stored.slot & 1) == 0) return nullptr;
  const void* const* table = nullptr;
  std::memcpy(&table, static_cast<const void*>(&dc), sizeof table);
  return table[(stored.slot - 1) / sizeof(void*)];
#else
  (void)dc;
  return nullptr;
#endif
}

// The entry of the class PKelDraw itself, read when the library is loaded: a context made
// for that enters the registry of contexts, which nothing else touches yet.
const void* const g_ownEntry = [] {
  const PKelDraw plain;
  return SpanPrimitiveEntry(plain);
}();

}  // namespace

bool OwnSpanPrimitive(const PKelDraw& dc) {
  if (typeid(dc) == typeid(PKelDraw)) return true;
  return g_ownEntry != nullptr && SpanPrimitiveEntry(dc) == g_ownEntry;
}

}  // namespace kd
