// Commands that make pens and select them, the shape library, and the pen settings the
// context forwards.
#include <string>

#include "keldraw/objects/pen.h"
#include "command_table.h"
#include "interpreter.h"
#include "script_host.h"

namespace kdhost {
namespace {

PGDIObject* NewPen() { return new PPen; }

PPen& MakePen(Interpreter& in, const Args& a) {
  return static_cast<PPen&>(in.MakeObject(a, 0, ObjectKind::kPen, NewPen));
}
PPen* PenArg(Interpreter& in, const Args& a, size_t i, bool allowNone = false) {
  // Unless the caller asks for 'none', the result is never null, so most callers use it directly.
  return static_cast<PPen*>(in.ObjectArg(a, i, ObjectKind::kPen, allowNone));
}
// Drawing a stamp costs up to one pass per 4 pixels of its size, each over the stamp and,
// for a library shape, over the shape cut from the library.
void ChargeStampBuild(Interpreter& in, const Args& a, int64_t size, int64_t shape) {
  // Working in doubles keeps large sizes from overflowing, as the cost grows with the cube of the
  // size.
  const double side = static_cast<double>(size);
  double pass = side * side;
  if (shape >= KD_PEN_LIBRARY)
    pass += static_cast<double>(PPen::m_lShapeHeight) * PPen::m_lShapeHeight;
  // For size 40 and a built-in shape this is 40 / 4 + 1 = 11 passes of 1600 pixels, or 17600. With
  // a library shape 64 high, a pass is 1600 + 4096 = 5696 and the total 62656.
  in.ChargeWork(a, (side / 4.0 + 1.0) * pass);
}

void CheckPenSize(Interpreter& in, const Args& a, int64_t size) {
  // A size equal to the limit is still allowed.
  if (size > in.limits().maxPenSize) {
    in.Fail(a, "a pen of size " + std::to_string(size) + " exceeds the host's limit of " +
                   std::to_string(in.limits().maxPenSize));
  }
}

// Shape 12, for example, picks library shape 2. The count is read at each call, so the message
// shows what the library holds at that moment.
std::string ShapeHelp() {
  return "0-5 are built in, 10 and up pick shape n - 10 of the shape library, which holds " +
         std::to_string(PPen::m_lMaxShape);
}

void CreatePen(Interpreter& in, const Args& a) {
  // The size limit, the colour and the charge all come before MakePen, so a request stopped by one
  // of them does not touch the named pen.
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
  // Without a shape image the pen has no stamp, and the library refuses to select it.
  if (shape == nullptr) in.Fail(a, "an image pen needs a shape context (8-bit grey), not 'none'");
  for (const PKelDraw* image : {colour, shape}) {
    if (image == nullptr) continue;
    if (image->GetImageWidth() != image->GetImageHeight()) {
      in.Fail(a, ReasonText(Reason::kPenImagesSquare));
    }
    CheckPenSize(in, a, image->GetImageWidth());
  }
  if (shape != nullptr && shape->GetImageType() != KD_TYPE_GRAY8) {
    in.Fail(a, ReasonText(Reason::kPenShapeGrey));
  }
  if (colour != nullptr && shape != nullptr && colour->GetImageWidth() != shape->GetImageWidth()) {
    in.Fail(a, ReasonText(Reason::kPenImagesOneSize));
  }
  PPen& pen = MakePen(in, a);
  PKel* colourCopy = in.CopyOfContext(a, 1);
  PKel* shapeCopy = nullptr;
  try {
    shapeCopy = in.CopyOfContext(a, 2);
  } catch (...) {
    delete colourCopy;
    throw;
  }
  pen.CreatePen(colourCopy, shapeCopy);
}

// The library loads its shape library once in a process; later loads keep the first.
void LoadShape(Interpreter& in, const Args& a) {
  const std::string path = in.ReadPath(a, 0);  // a path it may not read is refused even so
  if (!PPen::m_oExtShape.IsEmpty()) return;
  // Checked here first: a file the host would not read is not handed to the library.
  PKel probe;
  in.LoadImage(a, 0, &probe);
  if (!PPen::LoadShape(path.c_str())) {
    in.Fail(a, std::string(ReasonText(Reason::kNoShapeLibrary)) + " '" + a.text(0) + "'");
  }
}

void EnablePenAntiAlias(Interpreter& in, const Args& a) {
  // Only the flag changes here and no stamp is drawn, so no work is charged.
  PenArg(in, a, 0)->EnableAntiAlias(a.i32(1));
}

void RebuildShape(Interpreter& in, const Args& a) {
  PPen& pen = *PenArg(in, a, 0);
  // Size and shape come from the pen itself, since the command names only the pen.
  ChargeStampBuild(in, a, pen.GetPenSize(), pen.GetShape());
  if (!pen.RebuildShape()) in.Fail(a, "the library could not redraw the pen's stamp");
}

void SelectPen(Interpreter& in, const Args& a) {
  PPen* pen = PenArg(in, a, 0, true);
  PKelDraw& dc = in.Current();
  dc.SelectPen(pen);
  in.CheckSelected(a, dc, pen);
}

void SetLineStyle(Interpreter& in, const Args& a) { in.Current().SetLineStyle(a.i32(0)); }

void SetFeather(Interpreter& in, const Args& a) {
  // The selected pen is fetched to price the new stamp, while the feather itself is set through
  // the context.
  PPen& pen = in.SelectedPen(a);
  ChargeStampBuild(in, a, pen.GetPenSize(), pen.GetShape());
  in.Current().SetFeather(a.i32(0));
}

void ChangePenColor(Interpreter& in, const Args& a) {
  // Called only for its check: it returns a reference, so it has to fail when no pen is selected.
  // The colour is then not read at all.
  in.SelectedPen(a);
  in.Current().ChangePenColor(in.ObjectColour(a, 0));
}

}  // namespace

// The upper bounds for size and shape are just the largest 32-bit values. The real limits are
// applied later, by CheckPenSize for the size and by the library for the shape.
const Command kPenCommands[] = {
    {"createpen",
     "pen:name size:1..2147483647 shape:0..2147483647 colour:colour "
     "feather:-255..255",
     CreatePen, "makes a pen: shape 0 circle, 1 square, 2-5 flat ellipses, 10+ library"},
    {"createimagepen", "pen:name colour:name shape:name", CreateImagePen,
     "makes a pen from a colour context (or none) and an 8-bit grey shape context, which it "
     "needs"},
    {"loadshape", "file:path", LoadShape, "loads the shape library (square shapes side by side)"},
    {"enablepenantialias", "pen:name flag:0..1", EnablePenAntiAlias,
     "sub-pixel drawing of the pen's stamp from its next rebuild"},
    {"rebuildshape", "pen:name", RebuildShape, "redraws the pen's stamp"},
    {"selectpen", "pen:name", SelectPen, "selects a pen into the current context, or none"},
    {"setlinestyle", "style:0..4", SetLineStyle,
     "line style of the selected pen: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot"},
    {"setfeather", "feather:-255..255", SetFeather, "feathers the selected pen's stamp"},
    {"changepencolor", "colour:colour", ChangePenColor, "a new colour for the selected pen"},
};
const size_t kPenCommandCount = sizeof kPenCommands / sizeof kPenCommands[0];

}  // namespace kdhost
