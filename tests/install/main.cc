// A host of the installed library: builds a point array across several chunks, sorts it and
// reads it back, checks that the loaded library is the version its headers name, and that a
// context class of its own, registered, keeps the library's primitives across the library's
// boundary.
// (Named .cc so that the library's own test build does not take it in.)
#include <keldraw.h>

#include <cstdio>
#include <cstring>

namespace {
class Canvas : public PKelDraw {};
}  // namespace

int main() {
  if (std::strcmp(KdGetVersion(), KD_VERSION_STRING) != 0) {
    std::fprintf(stderr, "library %s, headers %s\n", KdGetVersion(), KD_VERSION_STRING);
    return 1;
  }
  PPointArray points;
  const int32_t n = 4500;
  for (int32_t i = 0; i < n; ++i) {
    if (!points.Add((i * 37) % 101, n - i)) {
      std::fprintf(stderr, "Add failed at %d\n", i);
      return 1;
    }
  }
  if (!points.Sort() || points.GetCount() != static_cast<DWORD>(n)) return 1;
  POINT previous{INT32_MIN, INT32_MIN}, p;
  int32_t read = 0;
  points.SetPosition(0);
  while (points.GetNext(&p)) {
    if (p.x < previous.x || (p.x == previous.x && p.y <= previous.y)) {
      std::fprintf(stderr, "out of order at %d\n", read);
      return 1;
    }
    previous = p;
    ++read;
  }
  if (read != n) {
    std::fprintf(stderr, "read %d of %d points\n", read, n);
    return 1;
  }
  if (!points.IsKindOf(&CObject::classCObject)) return 1;
  const Canvas unregistered;
  if (kd::OwnSpanPrimitive(unregistered) || kd::KeepsOwnPrimitives<Canvas>() != 1) return 1;
  const Canvas canvas;
  if (!kd::OwnSpanPrimitive(canvas) || !kd::OwnStampPrimitive(canvas)) {
    std::fprintf(stderr, "a registered context class does not keep the primitives\n");
    return 1;
  }
  std::printf("keldraw %s: %d points sorted\n", KdGetVersion(), read);
  return 0;
}
