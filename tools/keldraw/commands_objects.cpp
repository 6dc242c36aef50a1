// Commands that make brushes, textures and shields and select them.
#include <string>

#include "keldraw/objects/brush.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"
#include "command_table.h"
#include "image_files.h"
#include "interpreter.h"
#include "work_costs.h"

namespace kdhost {
namespace {

// Flat charge for selecting a brush, 16384 pixels' worth whatever its style, since SelectBrush
// does not look at the style first.
constexpr double kHatchTilePixels = 128 * 128;

// These three return the base type so that they share one signature for MakeObject. Nothing in
// these commands deletes the object they make.
PGDIObject* NewBrush() { return new PBrush; }
PGDIObject* NewTexture() { return new PTexture; }
PGDIObject* NewShield() { return new PShield; }

// The cast is unchecked, so the kind and the factory passed here must both stand for PBrush.
// MakeShield keeps the same pairing.
PBrush& MakeBrush(Interpreter& in, const Args& a) {
  return static_cast<PBrush&>(in.MakeObject(a, 0, ObjectKind::kBrush, NewBrush));
}
PShield& MakeShield(Interpreter& in, const Args& a) {
  return static_cast<PShield&>(in.MakeObject(a, 0, ObjectKind::kShield, NewShield));
}
// The false must stay: the select commands pass true to admit 'none', while the callers of this
// one dereference the result without a null test.
PShield* ShieldArg(Interpreter& in, const Args& a, size_t i) {
  return static_cast<PShield*>(in.ObjectArg(a, i, ObjectKind::kShield, false));
}

void CreateSolidBrush(Interpreter& in, const Args& a) {
  // The colour is read before MakeBrush, so an argument rejected there leaves the brush named by
  // argument 0 untouched. CreateHatchBrush keeps the same order.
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
  PKel* copy = in.CopyOfContext(a, 1);
  // Fail does not return, so the brush is not handed a null pattern.
  if (copy == nullptr) in.Fail(a, "a pattern brush needs a context, not 'none'");
  // Once accepted, the copy is left to the brush. When refused it still belongs to this function,
  // and must be deleted before Fail leaves it.
  if (!brush.CreatePatternBrush(copy)) {
    delete copy;
    in.Fail(a, "the library refused the pattern");
  }
}

void SetBrushColor(Interpreter& in, const Args& a) {
  PBrush& brush = *static_cast<PBrush*>(in.ObjectArg(a, 0, ObjectKind::kBrush, false));
  // Tested before the colours are read, so a pattern brush is refused whatever they are. A solid
  // brush still has to be given both colours, as the command's arguments are not optional.
  if (brush.GetStyle() == KD_BRUSH_PATTERN) in.Fail(a, "a pattern brush has no colours");
  brush.SetBrushColor(in.ObjectColour(a, 1), in.ObjectColour(a, 2));
}

void SetOrgPoint(Interpreter& in, const Args& a) {
  CPoint origin(a.i32(1), a.i32(2));
  // Only a starting value, which AnyObjectArg replaces with the kind it finds. It picks the cast
  // below, and a pen or a shield ends in the error branch.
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
  // Has to follow the selection, because it looks at the context as the selection left it.
  in.CheckSelected(a, dc, brush);
}

void CreateTexture(Interpreter& in, const Args& a) {
  auto& texture = static_cast<PTexture&>(in.MakeObject(a, 0, ObjectKind::kTexture, NewTexture));
  texture.CreateTexture(in.CopyOfContext(a, 1));
}

void SelectTexture(Interpreter& in, const Args& a) {
  auto* texture = static_cast<PTexture*>(in.ObjectArg(a, 0, ObjectKind::kTexture, true));
  PKelDraw& dc = in.Current();
  dc.SelectTexture(texture);
  in.CheckSelected(a, dc, texture);
}

// A condition from "shield kind value [tolerance]".
tagShieldCondition Condition(Interpreter& in, const Args& a) {
  // The order is fixed by the condition numbers: index k stands for kind k + 1, so "hue" and "3"
  // both give sType 3. Moving a word would change the meaning of scripts that use it.
  static const char* const kKinds[] = {"color", "tolerance", "hue", "lightness"};
  tagShieldCondition c{};
  const std::string& kind = a.text(1);
  for (int16_t k = 0; k < 4; ++k) {
    if (kind == kKinds[k] || kind == std::to_string(k + 1)) c.sType = static_cast<int16_t>(k + 1);
  }
  // A word that matched nothing leaves the zero that c{} put in sType, and that is what this test
  // catches.
  if (c.sType == KD_SHIELD_NONE) {
    in.Fail(a, "argument kind: '" + kind.substr(0, 40) +
                   "' is not a condition kind (color, tolerance, hue, lightness or 1-4)");
  }
  const ArgValue& value = a.value(2);
  // The largest value accepted, itself included: hue 360 passes as grey and 361 fails. The two
  // colour kinds share the 24-bit limit.
  const int64_t top = c.sType == KD_SHIELD_HUE         ? 360
                      : c.sType == KD_SHIELD_LIGHTNESS ? 255
                                                       : 0xFFFFFF;
  // The >= relies on hue and lightness being numbered after the colour kinds. A value flagged as
  // rgb is refused for those two even when its number would fit the range.
  if ((value.rgb && c.sType >= KD_SHIELD_HUE) || value.number > top) {
    in.Fail(a, "argument value: a " + kind + " condition takes " +
                   (c.sType == KD_SHIELD_HUE         ? "a hue 0..359, or 360 for grey"
                    : c.sType == KD_SHIELD_LIGHTNESS ? "a lightness 0..255"
                                                     : "a colour #rrggbb"));
  }
  c.llValue = value.number;
  // The narrowing loses nothing, as the command table bounds the tolerance to 0..32767, the top of
  // int16_t. Left out, it is 0.
  c.sTolerance = static_cast<int16_t>(a.has(3) ? a.i32(3) : 0);
  return c;
}

void AddCondition(Interpreter& in, const Args& a) {
  // Parsed before MakeShield, so a bad condition does not bring a new shield into being.
  tagShieldCondition condition = Condition(in, a);
  if (!MakeShield(in, a).AddCondition(&condition)) {
    in.Fail(a,
            "the shield holds " + std::to_string(PShield::kMaxConditions) + " conditions already");
  }
}

void RemoveCondition(Interpreter& in, const Args& a) {
  tagShieldCondition condition = Condition(in, a);
  // Goes through ShieldArg, not MakeShield, so removing does not create a shield. Nothing is
  // reported when no condition matches.
  ShieldArg(in, a, 0)->RemoveCondition(&condition);
}

// The charge grows with the full area: a 640 by 480 image costs 307200 times kShieldPixel.
void ChargeWholeImage(Interpreter& in, const Args& a, const PKel& image) {
  in.ChargeWork(a, cost::kShieldPixel * image.GetImageWidth() * image.GetImageHeight());
}

void SelectShield(Interpreter& in, const Args& a) {
  auto* shield = static_cast<PShield*>(in.ObjectArg(a, 0, ObjectKind::kShield, true));
  PKelDraw& dc = in.Current();
  // Charged ahead of the selection, and for 'none' as well.
  ChargeWholeImage(in, a, dc);
  dc.SelectShield(shield);
  in.CheckSelected(a, dc, shield);
}

void RebuildShield(Interpreter& in, const Args& a) {
  PShield& shield = *ShieldArg(in, a, 0);
  // The owner's size counts here, not the current context's, since the shield may belong to
  // another image. A shield without an owner is not charged.
  if (const PKel* owner = shield.GetOwnerImage()) ChargeWholeImage(in, a, *owner);
  if (!shield.RebuildShield(a.i32(1))) in.Fail(a, "the library could not rebuild the shield");
}

void Update(Interpreter& in, const Args& a) {
  PKelDraw& dc = in.Current();
  // An upper bound: the whole image is charged although the update covers just the changed area.
  ChargeWholeImage(in, a, dc);
  dc.Update();
}

}  // namespace

// Handlers read arguments by their position in the second column, counted from 0, and rely on the
// ranges written there. Reordering a specification means changing the indices in its handler too.
// Brackets mark the arguments a handler must test with has().
const Command kObjectCommands[] = {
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
    {"removecondition", "shield:name kind:name value:colour [tolerance:0..32767]", RemoveCondition,
     "removes the shield's conditions equal to this one"},
    {"selectshield", "shield:name", SelectShield,
     "selects a shield: pixels matching its conditions are protected; or none"},
    {"rebuildshield", "shield:name full:0..1", RebuildShield,
     "recomputes the protection: all of it, or the changed area"},
    {"update", "", Update, "brings the selected shield up to date over the changed area"},
};
const size_t kObjectCommandCount = sizeof kObjectCommands / sizeof kObjectCommands[0];

}  // namespace kdhost
