// Commands that make drawing objects (pens, brushes, textures, shields) and select them,
// and the settings the context forwards to its pen and shield.
#include <string>

#include "keldraw/command_table.h"
#include "keldraw/image_files.h"
#include "keldraw/interpreter.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/pen.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"

namespace kdhost {
namespace {

constexpr double kHatchTilePixels = 128 * 128;

PGDIObject* NewPen() { return new PPen; }
PGDIObject* NewBrush() { return new PBrush; }
PGDIObject* NewTexture() { return new PTexture; }
PGDIObject* NewShield() { return new PShield; }

PPen& MakePen(Interpreter& in, const Args& a) {
  return static_cast<PPen&>(in.MakeObject(a, 0, ObjectKind::kPen, NewPen));
}
PBrush& MakeBrush(Interpreter& in, const Args& a) {
  return static_cast<PBrush&>(in.MakeObject(a, 0, ObjectKind::kBrush, NewBrush));
}
PShield& MakeShield(Interpreter& in, const Args& a) {
  return static_cast<PShield&>(in.MakeObject(a, 0, ObjectKind::kShield, NewShield));
}
PPen* PenArg(Interpreter& in, const Args& a, size_t i, bool allowNone = false) {
  return static_cast<PPen*>(in.ObjectArg(a, i, ObjectKind::kPen, allowNone));
}
PShield* ShieldArg(Interpreter& in, const Args& a, size_t i) {
  return static_cast<PShield*>(in.ObjectArg(a, i, ObjectKind::kShield, false));
}

// A copy of a context's image for an object that takes ownership of it; null for "none".
PKel* CopyOf(Interpreter& in, const Args& a, size_t i) {
  PKelDraw* source = in.ContextOrNone(a, i);
  if (source == nullptr) return nullptr;
  in.ChargeImage(a, source->GetImageWidth(), source->GetImageHeight());
  PKel* copy = new PKel;
  if (!copy->CopyImage(source)) {
    delete copy;
    in.Fail(a, "out of memory for a copy of context " + a.text(i));
  }
  return copy;
}

// Drawing a stamp costs up to one pass per 4 pixels of its size, each over the stamp and,
// for a library shape, over the shape cut from the library.
void ChargeStampBuild(Interpreter& in, const Args& a, int64_t size, int64_t shape) {
  const double side = static_cast<double>(size);
  double pass = side * side;
  if (shape >= KD_PEN_LIBRARY) pass += static_cast<double>(PPen::m_lShapeHeight) * PPen::m_lShapeHeight;
  in.ChargeWork(a, (side / 4.0 + 1.0) * pass);
}

void CheckPenSize(Interpreter& in, const Args& a, int64_t size) {
  if (size > in.limits().maxPenSize) {
    in.Fail(a, "a pen of size " + std::to_string(size) + " exceeds the host's limit of " +
                   std::to_string(in.limits().maxPenSize));
  }
}

std::string ShapeHelp() {
  return "0-5 are built in, 10 and up pick shape n - 10 of the shape library, which holds " +
         std::to_string(PPen::m_lMaxShape);
}

void CreatePen(Interpreter& in, const Args& a) {
  CheckPenSize(in, a, a.i64(1));
  const int64_t colour = in.ObjectColour(a, 3);
  ChargeStampBuild(in, a, a.i64(1), a.i64(2));
  PPen& pen = MakePen(in, a);
  if (!pen.CreatePen(a.i32(1), a.i32(2), colour, a.i32(4))) {
    in.Fail(a, "the library refused the pen (shape " + std::to_string(a.i64(2)) + ": " +
                   ShapeHelp() + "; a negative feather is refused with anti-aliasing)");
  }
}

void CreateImagePen(Interpreter& in, const Args& a) {
  const PKelDraw* colour = in.ContextOrNone(a, 1);
  const PKelDraw* shape = in.ContextOrNone(a, 2);
  for (const PKelDraw* image : {colour, shape}) {
    if (image == nullptr) continue;
    if (image->GetImageWidth() != image->GetImageHeight()) {
      in.Fail(a, "pen images must be square");
    }
    CheckPenSize(in, a, image->GetImageWidth());
  }
  if (shape != nullptr && shape->GetImageType() != KD_TYPE_GRAY8) {
    in.Fail(a, "the shape image must be 8-bit grey (type 5)");
  }
  if (colour != nullptr && shape != nullptr &&
      colour->GetImageWidth() != shape->GetImageWidth()) {
    in.Fail(a, "the colour image and the shape image must have one size");
  }
  PPen& pen = MakePen(in, a);
  PKel* colourCopy = CopyOf(in, a, 1);
  PKel* shapeCopy = nullptr;
  try {
    shapeCopy = CopyOf(in, a, 2);
  } catch (...) {
    delete colourCopy;
    throw;
  }
  pen.CreatePen(colourCopy, shapeCopy);
}

// The library loads its shape library once in a process; later loads keep the first.
void LoadShape(Interpreter& in, const Args& a) {
  if (!PPen::m_oExtShape.IsEmpty()) return;
  // Checked here first: a file the host would not read is not handed to the library.
  PKel probe;
  in.LoadImage(a, 0, &probe);
  if (!PPen::LoadShape(a.text(0).c_str())) {
    in.Fail(a, "the library could not load the shape library '" + a.text(0) + "'");
  }
}

void EnablePenAntiAlias(Interpreter& in, const Args& a) {
  PenArg(in, a, 0)->EnableAntiAlias(a.i32(1));
}

void RebuildShape(Interpreter& in, const Args& a) {
  PPen& pen = *PenArg(in, a, 0);
  ChargeStampBuild(in, a, pen.GetPenSize(), pen.GetShape());
  if (!pen.RebuildShape()) in.Fail(a, "the library could not redraw the pen's stamp");
}

// Selecting: the library refuses an object bound to another bit depth, leaving the slot empty.
template <typename T>
void CheckSelected(Interpreter& in, const Args& a, PKelDraw& dc, T* object) {
  if (object != nullptr && !dc.IsSelect(object)) {
    in.Fail(a, "the library refused " + a.text(0) +
                   " here (selected into a context of another bit depth, or an image of "
                   "another bit depth)");
  }
}

void SelectPen(Interpreter& in, const Args& a) {
  PPen* pen = PenArg(in, a, 0, true);
  PKelDraw& dc = in.Current();
  dc.SelectPen(pen);
  CheckSelected(in, a, dc, pen);
}

PPen& SelectedPen(Interpreter& in, const Args& a) {
  PPen* pen = in.Current().GetPen();
  if (pen == nullptr) in.Fail(a, "no pen is selected");
  return *pen;
}

void SetLineStyle(Interpreter& in, const Args& a) { in.Current().SetLineStyle(a.i32(0)); }

void SetFeather(Interpreter& in, const Args& a) {
  PPen& pen = SelectedPen(in, a);
  ChargeStampBuild(in, a, pen.GetPenSize(), pen.GetShape());
  in.Current().SetFeather(a.i32(0));
}

void ChangePenColor(Interpreter& in, const Args& a) {
  SelectedPen(in, a);
  in.Current().ChangePenColor(in.ObjectColour(a, 0));
}

void CreateSolidBrush(Interpreter& in, const Args& a) {
  const int64_t colour = in.ObjectColour(a, 1);
  MakeBrush(in, a).CreateSolidBrush(colour);
}

void CreateHatchBrush(Interpreter& in, const Args& a) {
  const int64_t fore = in.ObjectColour(a, 2);
  const int64_t back = in.ObjectColour(a, 3);
  MakeBrush(in, a).CreateHatchBrush(a.i32(1), fore, back);
}

void CreatePatternBrush(Interpreter& in, const Args& a) {
  PBrush& brush = MakeBrush(in, a);
  PKel* copy = CopyOf(in, a, 1);
  if (copy == nullptr) in.Fail(a, "a pattern brush needs a context, not 'none'");
  if (!brush.CreatePatternBrush(copy)) {
    delete copy;
    in.Fail(a, "the library refused the pattern");
  }
}

void SetBrushColor(Interpreter& in, const Args& a) {
  PBrush& brush = *static_cast<PBrush*>(in.ObjectArg(a, 0, ObjectKind::kBrush, false));
  if (brush.GetStyle() == KD_BRUSH_PATTERN) in.Fail(a, "a pattern brush has no colours");
  brush.SetBrushColor(in.ObjectColour(a, 1), in.ObjectColour(a, 2));
}

void SetOrgPoint(Interpreter& in, const Args& a) {
  CPoint origin(a.i32(1), a.i32(2));
  ObjectKind kind = ObjectKind::kPen;
  PGDIObject* object = in.AnyObjectArg(a, 0, &kind);
  if (kind == ObjectKind::kBrush) {
    static_cast<PBrush*>(object)->SetOrgPoint(&origin);
  } else if (kind == ObjectKind::kTexture) {
    static_cast<PTexture*>(object)->SetOrgPoint(&origin);
  } else {
    in.Fail(a, a.text(0) + " is neither a brush nor a texture");
  }
}

void SelectBrush(Interpreter& in, const Args& a) {
  auto* brush = static_cast<PBrush*>(in.ObjectArg(a, 0, ObjectKind::kBrush, true));
  PKelDraw& dc = in.Current();
  in.ChargeWork(a, kHatchTilePixels);  // a hatch brush draws its tile on selection
  dc.SelectBrush(brush);
  CheckSelected(in, a, dc, brush);
}

void CreateTexture(Interpreter& in, const Args& a) {
  auto& texture =
      static_cast<PTexture&>(in.MakeObject(a, 0, ObjectKind::kTexture, NewTexture));
  texture.CreateTexture(CopyOf(in, a, 1));
}

void SelectTexture(Interpreter& in, const Args& a) {
  auto* texture = static_cast<PTexture*>(in.ObjectArg(a, 0, ObjectKind::kTexture, true));
  PKelDraw& dc = in.Current();
  dc.SelectTexture(texture);
  CheckSelected(in, a, dc, texture);
}

// A condition from "shield kind value [tolerance]".
tagShieldCondition Condition(Interpreter& in, const Args& a) {
  static const char* const kKinds[] = {"color", "tolerance", "hue", "lightness"};
  tagShieldCondition c{};
  const std::string& kind = a.text(1);
  for (int16_t k = 0; k < 4; ++k) {
    if (kind == kKinds[k] || kind == std::to_string(k + 1)) c.sType = static_cast<int16_t>(k + 1);
  }
  if (c.sType == KD_SHIELD_NONE) {
    in.Fail(a, "argument kind: '" + kind.substr(0, 40) +
                   "' is not a condition kind (color, tolerance, hue, lightness or 1-4)");
  }
  const ArgValue& value = a.value(2);
  const int64_t top = c.sType == KD_SHIELD_HUE ? 360 : c.sType == KD_SHIELD_LIGHTNESS ? 255
                                                                                   : 0xFFFFFF;
  if ((value.rgb && c.sType >= KD_SHIELD_HUE) || value.number > top) {
    in.Fail(a, "argument value: a " + kind + " condition takes " +
                   (c.sType == KD_SHIELD_HUE         ? "a hue 0..359, or 360 for grey"
                    : c.sType == KD_SHIELD_LIGHTNESS ? "a lightness 0..255"
                                                     : "a colour #rrggbb"));
  }
  c.llValue = value.number;
  c.sTolerance = static_cast<int16_t>(a.has(3) ? a.i32(3) : 0);
  return c;
}

void AddCondition(Interpreter& in, const Args& a) {
  tagShieldCondition condition = Condition(in, a);
  if (!MakeShield(in, a).AddCondition(&condition)) {
    in.Fail(a, "the shield holds " + std::to_string(PShield::kMaxConditions) +
                   " conditions already");
  }
}

void RemoveCondition(Interpreter& in, const Args& a) {
  tagShieldCondition condition = Condition(in, a);
  ShieldArg(in, a, 0)->RemoveCondition(&condition);
}

void ChargeWholeImage(Interpreter& in, const Args& a, const PKel& image) {
  in.ChargeWork(a, static_cast<double>(image.GetImageWidth()) * image.GetImageHeight());
}

void SelectShield(Interpreter& in, const Args& a) {
  auto* shield = static_cast<PShield*>(in.ObjectArg(a, 0, ObjectKind::kShield, true));
  PKelDraw& dc = in.Current();
  ChargeWholeImage(in, a, dc);
  dc.SelectShield(shield);
  CheckSelected(in, a, dc, shield);
}

void RebuildShield(Interpreter& in, const Args& a) {
  PShield& shield = *ShieldArg(in, a, 0);
  if (const PKel* owner = shield.GetOwnerImage()) ChargeWholeImage(in, a, *owner);
  if (!shield.RebuildShield(a.i32(1))) in.Fail(a, "the library could not rebuild the shield");
}

void Update(Interpreter& in, const Args& a) {
  PKelDraw& dc = in.Current();
  ChargeWholeImage(in, a, dc);
  dc.Update();
}

}  // namespace

const Command kObjectCommands[] = {
    {"createpen", "pen:name size:1..2147483647 shape:0..2147483647 colour:colour "
                  "feather:-255..255",
     CreatePen, "makes a pen: shape 0 circle, 1 square, 2-5 flat ellipses, 10+ library"},
    {"createimagepen", "pen:name colour:name shape:name", CreateImagePen,
     "makes a pen from a colour context and an 8-bit grey shape context (or none)"},
    {"loadshape", "file:path", LoadShape, "loads the shape library (square shapes side by side)"},
    {"enablepenantialias", "pen:name flag:0..1", EnablePenAntiAlias,
     "sub-pixel drawing of the pen's stamp from its next rebuild"},
    {"rebuildshape", "pen:name", RebuildShape, "redraws the pen's stamp"},
    {"selectpen", "pen:name", SelectPen, "selects a pen into the current context, or none"},
    {"setlinestyle", "style:0..4", SetLineStyle,
     "line style of the selected pen: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot"},
    {"setfeather", "feather:-255..255", SetFeather, "feathers the selected pen's stamp"},
    {"changepencolor", "colour:colour", ChangePenColor, "a new colour for the selected pen"},
    {"createsolidbrush", "brush:name colour:colour", CreateSolidBrush, "makes a solid brush"},
    {"createhatchbrush", "brush:name style:0..5 fore:colour back:colour", CreateHatchBrush,
     "makes a hatch brush: 0 horizontal, 1 vertical, 2 and 3 diagonal, 4 cross, 5 diagonal "
     "cross"},
    {"createpatternbrush", "brush:name pattern:name", CreatePatternBrush,
     "makes a brush that tiles a copy of a context's image"},
    {"setbrushcolor", "brush:name fore:colour back:colour", SetBrushColor,
     "new colours for a solid or hatch brush"},
    {"setorgpoint", "object:name x:coord y:coord", SetOrgPoint,
     "the pattern origin of a brush, or the origin of a texture"},
    {"selectbrush", "brush:name", SelectBrush, "selects a brush, or none"},
    {"createtexture", "texture:name image:name", CreateTexture,
     "makes a texture from a copy of a context's image (white paints, black holds)"},
    {"selecttexture", "texture:name", SelectTexture, "selects a texture, or none"},
    {"addcondition", "shield:name kind:name value:colour [tolerance:0..32767]", AddCondition,
     "adds a condition to a shield: color, tolerance, hue or lightness"},
    {"removecondition", "shield:name kind:name value:colour [tolerance:0..32767]",
     RemoveCondition, "removes the shield's conditions equal to this one"},
    {"selectshield", "shield:name", SelectShield,
     "selects a shield: pixels matching its conditions are protected; or none"},
    {"rebuildshield", "shield:name full:0..1", RebuildShield,
     "recomputes the protection: all of it, or the changed area"},
    {"update", "", Update, "brings the selected shield up to date over the changed area"},
};
const size_t kObjectCommandCount = sizeof kObjectCommands / sizeof kObjectCommands[0];

}  // namespace kdhost
