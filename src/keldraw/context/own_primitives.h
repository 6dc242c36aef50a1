// Whether a context's span primitive (FillBrushHorLine) and its stamp (xDrawPixel) are
// PKelDraw's own. Where they are, drawing passes over calls that provably change nothing
// (rows of a fill, stamps of a line, off a non-repeating image) and may store a fill's spans
// or a line's stamps straight into the image; a class that replaces one sees every call of it.
//
// PKelDraw itself keeps both. A class derived from it counts as keeping them once it is
// registered, by its exact class, before it draws:
//
//   class Canvas : public PKelDraw { ... };
//   kd::KeepsOwnPrimitives<Canvas>();
//
// The registration finds at compile time which of the two Canvas, or a class between it and
// PKelDraw, replaces. A class derived from Canvas is a class of its own: unregistered, it is
// served as one that replaces both, and so is every class never registered.
#pragma once

#include <type_traits>
#include <typeinfo>

#include "keldraw/context/kel_draw.h"
#include "keldraw/module/export.h"

namespace kd {

// Records which of the two primitives contexts of exactly the class `type` keep; a class
// registered again takes the new answer. 1, or 0 when the table of registered classes (64)
// is full. Unlocked, like the registry of contexts: the host serialises it with its drawing.
KD_API int32_t RegisterOwnPrimitives(const std::type_info& type, bool keepsSpan,
                                     bool keepsStamp);

// True when the context is a PKelDraw, or of a class registered as keeping the primitive.
KD_API bool OwnSpanPrimitive(const PKelDraw& dc);
KD_API bool OwnStampPrimitive(const PKelDraw& dc);

namespace own_primitives {

// Named through a class derived from D, a member that PKelDraw declares has the type of a
// PKelDraw member exactly when no class from D up to PKelDraw declares it again. A name D
// declares again in any way (an override, an overload, a private one) counts as a replacement.
template <class D>
struct Probe : D {
  template <class P, class = void>
  struct Span : std::false_type {};
  template <class P>
  struct Span<P, std::void_t<decltype(&P::FillBrushHorLine)>>
      : std::is_same<decltype(&P::FillBrushHorLine), int32_t (PKelDraw::*)(LONG, LONG, LONG)> {};
  template <class P, class = void>
  struct Stamp : std::false_type {};
  template <class P>
  struct Stamp<P, std::void_t<decltype(&P::xDrawPixel)>>
      : std::is_same<decltype(&P::xDrawPixel), int32_t (PKelDraw::*)(POINT*)> {};

  static constexpr bool kKeepsSpan = Span<Probe>::value;
  static constexpr bool kKeepsStamp = Stamp<Probe>::value;
};

}  // namespace own_primitives

// Registers D with what it keeps of the two; RegisterOwnPrimitives's result.
template <class D>
int32_t KeepsOwnPrimitives() {
  static_assert(std::is_base_of_v<PKelDraw, D>, "D must derive from PKelDraw");
  static_assert(!std::is_final_v<D>, "a final class cannot be looked into: do not register it");
  using Probe = own_primitives::Probe<D>;
  return RegisterOwnPrimitives(typeid(D), Probe::kKeepsSpan, Probe::kKeepsStamp);
}

}  // namespace kd
