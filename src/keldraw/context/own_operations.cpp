#include "keldraw/context/own_operations_p.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <typeinfo>

namespace kd {

namespace {

using SpanMember = int32_t (PKelDraw::*)(LONG, LONG, LONG);
using StampMember = int32_t (PKelDraw::*)(POINT*);

// The stamp is protected: its member pointer is named through a class derived from PKelDraw
// (the pointer's type is still that of a PKelDraw member). Never made.
struct StampName : PKelDraw {
  static StampMember Member() { return &StampName::xDrawPixel; }
};

// The function in the slot of `member` in the context's virtual table, or null where it
// cannot be read. The Itanium C++ ABI (GCC and Clang on x86) stores a pointer to a virtual
// member function as 1 + the slot's byte offset in the table, and a polymorphic object's
// first word points at its table; a class that replaces the function has another entry there.
template <typename Member>
const void* EntryOf(const PKelDraw& dc, Member member) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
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
  (void)member;
  return nullptr;
#endif
}

// The entries of the class PKelDraw itself, read when the library is loaded: a context made
// for that enters the registry of contexts, which nothing else touches yet.
struct OwnEntries {
  const void* span;
  const void* stamp;
};
const OwnEntries g_own = [] {
  const PKelDraw plain;
  return OwnEntries{EntryOf(plain, SpanMember{&PKelDraw::FillBrushHorLine}),
                    EntryOf(plain, StampName::Member())};
}();

template <typename Member>
bool Own(const PKelDraw& dc, Member member, const void* own) {
  if (typeid(dc) == typeid(PKelDraw)) return true;
  return own != nullptr && EntryOf(dc, member) == own;
}

}  // namespace

bool OwnSpanPrimitive(const PKelDraw& dc) {
  return Own(dc, SpanMember{&PKelDraw::FillBrushHorLine}, g_own.span);
}

bool OwnStampPrimitive(const PKelDraw& dc) {
  return Own(dc, StampName::Member(), g_own.stamp);
}

}  // namespace kd
