// Scenes for comparing an operation split into bands with the same operation on one thread:
// a context of any pixel type and row order, repeating or not, filled with seeded noise, with
// a brush, a pen and, by the case, a shield, a texture and a mask selected, and a second
// context to transfer from. RunSplit draws one operation on a fresh scene with a thread
// count and a band height, and gives what it left: the result, every pixel byte and the
// changed area.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/image/kel.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/pen.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"

namespace kdtest {

// What modifies the coverage of a case's rows.
enum class Coverage : uint8_t { kNone, kShield, kTexture, kMask, kRepeatingMask, kAll };

// The brush of a case.
enum class BrushKind : uint8_t { kSolid, kHatch, kPattern };

struct SceneSetup {
  int32_t type = KD_TYPE_RGB24;
  LONG width = 45;
  LONG height = 37;
  bool topDown = false;
  bool repeat = false;
  Coverage coverage = Coverage::kNone;
  BrushKind brush = BrushKind::kSolid;
  bool subPixel = false;  // the context's sub-pixel flag, for pens
  int32_t penSize = 7;
  int32_t penFeather = 0;
  uint32_t seed = 1;
};
std::ostream& operator<<(std::ostream& os, const SceneSetup& setup);

class Scene {
 public:
  explicit Scene(const SceneSetup& setup);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  PBrush brush;
  PPen pen;
  PTexture texture;
  PShield shield;
  PKel mask;
  PKel sourceMask;
  PKelDraw source;  // the case's type and size, with an 8-bit mask: a transfer's source
  PKelDraw dc;
};

// Everything an operation leaves.
struct Outcome {
  int64_t result = 0;
  std::vector<BYTE> pixels;
  bool changed = false;
  RECT area{0, 0, 0, 0};
  bool operator==(const Outcome& o) const;
  bool operator!=(const Outcome& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& os, const Outcome& o);

using Operation = std::function<int64_t(Scene&)>;

// The operation on a fresh scene with `threads` threads, bands of `bandRows` rows whatever the
// work (0: the measured rule), its `failAt`-th allocation failing (0: none). `failed`, when
// given, tells whether that allocation was made.
Outcome RunSplit(const SceneSetup& setup, const Operation& op, int32_t threads, int64_t bandRows,
                 int64_t failAt = 0, bool* failed = nullptr);

// The scenes a table of an operation runs through: every pixel type, both row orders, repeat
// on and off, each coverage step, each brush kind.
std::vector<SceneSetup> EverySceneKind(const SceneSetup& base);

struct NamedOperation {
  const char* name;
  Operation draw;
};

// The operation on the scene with 1, 2, 3, 4 and 7 threads, in bands of one row and up, gives
// what it gives unsplit on one thread (a test failure where not); true when it did split.
bool ExpectSplitsDrawAlike(const SceneSetup& setup, const NamedOperation& op);
// The same over EverySceneKind(base); the operation must split in most of them, or the
// comparison would prove nothing.
void ExpectEverySceneKind(const SceneSetup& base, const NamedOperation& op);

}  // namespace kdtest
