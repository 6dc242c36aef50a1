// Commands on contexts and their images: making, loading, saving and copying images,
// pixel values, repeat and the sub-pixel flag.
#include "command_table.h"
#include "interpreter.h"
#include "script_host.h"
#include "work_costs.h"

namespace kdhost {
namespace {

// Carries out the commands on contexts and their images. Those that give a context a new image
// (createimage, opendibimage, copyimage) take it through CurrentContext and drop its selections
// before replacing the image; those that work on the image already there go through Current.
// Commands that read a second image get it from ContextArg, check size or format where the
// operation depends on it, and charge the work before the library call.
void Context(Interpreter& in, const Args& a) {
  in.CheckName(a, a.text(0));
  in.UseContext(a.text(0));
}

void CreateImage(Interpreter& in, const Args& a) {
  PKelDraw& dc = in.CurrentContext();
  // Charged before anything changes, using the 64-bit width and height as parsed. Index 0 is the
  // type.
  in.ChargeImage(a, a.i64(1), a.i64(2));
  in.DropSelections(dc);
  // Flags default to 0 when left out.
  if (!dc.CreateImage(a.i32(0), a.i32(1), a.i32(2), a.has(3) ? a.i32(3) : 0)) {
    in.Fail(a, "the library could not make the image (out of memory?)");
  }
}

void OpenDibImage(Interpreter& in, const Args& a) {
  PKelDraw& dc = in.CurrentContext();
  // The selections go before the load, so they are already dropped if the file then turns out to
  // be unreadable.
  in.DropSelections(dc);
  in.LoadImage(a, 0, &dc);
}

// The optional quality is not read here; SaveImage receives the whole argument list along with the
// index of the file name.
void SaveDibImage(Interpreter& in, const Args& a) { in.SaveImage(a, 0, in.Current()); }

void CopyImage(Interpreter& in, const Args& a) {
  PKelDraw& source = in.ContextArg(a, 0);
  PKelDraw& dc = in.CurrentContext();
  // Copying a context onto itself is a successful no-op. Leaving here also avoids the charge and
  // keeps the context's selections.
  if (&source == &dc) return;
  in.ChargeImage(a, source.GetImageWidth(), source.GetImageHeight());
  in.DropSelections(dc);
  if (!dc.CopyImage(&source)) in.Fail(a, "the library could not copy the image");
}

void ConvertImage(Interpreter& in, const Args& a) {
  const PKelDraw& source = in.ContextArg(a, 0);
  PKelDraw& dc = in.Current();
  // Conversion changes the format and not the size, so both images must agree in width and height;
  // rescaleimage is the command for differing sizes.
  if (source.GetImageWidth() != dc.GetImageWidth() ||
      source.GetImageHeight() != dc.GetImageHeight()) {
    in.Fail(a, ReasonText(Reason::kOtherSize));
  }
  in.ChargeWork(a, cost::kImagePixel * dc.GetImageWidth() * dc.GetImageHeight());
  const int32_t done =
      dc.ConvertImage(&source, 0, 255, 0, in.BeginProgress("convertimage"), 0, 100);
  // The result is held in done so that the progress is ended on failure too, before Fail is
  // called.
  in.EndProgress();
  if (!done) in.Fail(a, "the library could not convert the image");
}

void RescaleImage(Interpreter& in, const Args& a) {
  const PKelDraw& source = in.ContextArg(a, 0);
  PKelDraw& dc = in.Current();
  // Both images count: scaling 200 x 100 down to 50 x 40 is charged for 20000 + 2000 = 22000
  // pixels. The casts make the products doubles, so large images do not overflow.
  in.ChargeWork(a, cost::kRescalePixel *
                       (static_cast<double>(source.GetImageWidth()) * source.GetImageHeight() +
                        static_cast<double>(dc.GetImageWidth()) * dc.GetImageHeight()));
  const int32_t done = dc.RescaleImage(&source, in.BeginProgress("rescaleimage"), 0, 100);
  in.EndProgress();
  if (!done) in.Fail(a, "the library could not rescale the image");
}

void CopyRect(Interpreter& in, const Args& a) {
  const PKelDraw& source = in.ContextArg(a, 0);
  PKelDraw& dc = in.Current();
  if (source.GetImageType() != dc.GetImageType()) {
    in.Fail(a, std::string(ReasonText(Reason::kOtherFormat)) + " (convertimage first)");
  }
  // Indices 3 to 6 are the optional rectangle; one to three of its values are refused, as the
  // missing ones would read as 0.
  if (a.has(3) && !a.has(6)) in.Fail(a, "give all of left top right bottom, or none");
  const RECT whole{0, 0, source.GetImageWidth(), source.GetImageHeight()};
  const RECT part = a.has(3) ? RECT{a.i32(3), a.i32(4), a.i32(5), a.i32(6)} : whole;
  // Charged for the whole source, however small the part: 10 x 10 pixels out of a 1000 x 1000
  // image cost a million pixels.
  in.ChargeWork(a, cost::kImagePixel * source.GetImageWidth() * source.GetImageHeight());
  const POINT at{a.i32(1), a.i32(2)};
  dc.CopyRect(&source, &at, &part);
}

void Clear(Interpreter& in, const Args& a) {
  PKelDraw& dc = in.Current();
  in.ChargeWork(a, cost::kImagePixel * dc.GetImageWidth() * dc.GetImageHeight());
  // A #rrggbb colour has to become a pixel value of this context's format, so the argument goes
  // through PixelValue and not straight from i64.
  dc.Clear(in.PixelValue(a, 0));
}

void SetPixel(Interpreter& in, const Args& a) {
  in.Current().SetPixel(a.i32(0), a.i32(1), in.PixelValue(a, 2));
}

void EnableRepeat(Interpreter& in, const Args& a) { in.Current().EnableRepeat(a.i32(0)); }

void SetRepeat(Interpreter& in, const Args& a) { in.Current().SetRepeat(a.i32(0), a.i32(1)); }

void EnableAntiAlias(Interpreter& in, const Args& a) { in.Current().EnableAntiAlias(a.i32(0)); }

void SelectMask(Interpreter& in, const Args& a) {
  PKelDraw* mask = in.ContextOrNone(a, 0);
  PKelDraw& dc = in.Current();
  // No context means the script asked for none, which takes the current mask off.
  if (mask == nullptr) {
    dc.SelectMask(nullptr);
    return;
  }
  // A null result is not proof of refusal by itself, so the context is also asked which mask it
  // holds; the command fails only when that is not the requested one.
  if (dc.SelectMask(mask) == nullptr && dc.GetMask() != mask) {
    in.Fail(a,
            "the library refused the mask: a mask without repeat must have the size of "
            "the context");
  }
}

}  // namespace

// The position of an entry in the argument text is the index its handler uses: in copyrect, source
// is 0, x and y are 1 and 2, and the rectangle starts at 3. The ranges are enforced by ParseArgs,
// so handlers do not test them again.
const Command kImageCommands[] = {
    {"context", "name:name", Context,
     "makes the named context current, creating an empty one for a new name"},
    {"createimage", "type:0..10 width:1..2147483647 height:1..2147483647 [flags:0..1]", CreateImage,
     "gives the current context a blank image of a type 0..10 (10: 32 bits with alpha, "
     "transparent); flags 1 stores rows top-down"},
    {"opendibimage", "file:path", OpenDibImage,
     "loads a BMP, PNG or JPEG file into the current context (a file with alpha as type 10)"},
    {"savedibimage", "file:path [quality:0..100]", SaveDibImage,
     "saves the current context as BMP, PNG or JPEG by the name's extension (.bmp, .png, "
     ".jpg); quality is the JPEG quality 1..100 (90 when left out) or the PNG compression "
     "level 0..9 (6; 1 is the fast setting)"},
    {"copyimage", "source:name", CopyImage, "copies another context's image into this one"},
    {"convertimage", "source:name", ConvertImage,
     "converts another context's image of the same size into this context's format"},
    {"rescaleimage", "source:name", RescaleImage,
     "scales another context's image to this context's size by area averaging"},
    {"copyrect",
     "source:name x:coord y:coord [left:coord] [top:coord] [right:coord] "
     "[bottom:coord]",
     CopyRect, "copies a rectangle (or all) of a context of the same format to (x, y)"},
    {"clear", "colour:colour", Clear, "sets every pixel to the colour"},
    {"setpixel", "x:coord y:coord colour:colour", SetPixel, "sets one pixel"},
    {"enablerepeat", "flag:0..1", EnableRepeat, "switches wrap-around repeat on or off"},
    {"setrepeat", "x:coord y:coord", SetRepeat, "switches repeat on with the offset (x, y)"},
    {"enableantialias", "flag:0..1", EnableAntiAlias,
     "switches the sub-pixel flag: pen coordinates in eighths of a pixel"},
    {"selectmask", "mask:name", SelectMask,
     "selects another context's image as the mask (white paints, black holds), or none"},
};
const size_t kImageCommandCount = sizeof kImageCommands / sizeof kImageCommands[0];

}  // namespace kdhost
