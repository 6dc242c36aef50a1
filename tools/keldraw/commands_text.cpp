// Text: named fonts, text painted with the selected brush, and text measured.
//   font NAME FILE-OR-FAMILY SIZE      a font file (a source with a '/' or a font file's
//                                      extension) or a family name fontconfig looks up
//   text X Y "string" [FONT] [OPACITY] the line's top-left corner at (x, y); OPACITY 0..255
//   gradienttext GRADIENT X Y "string" [FONT] [OPACITY]    in the gradient's colours
//   measuretext "string" [FONT]        prints the advance and the ink box
// Without FONT the font made last is used, or else the default font at kDefaultPixels.
#include <algorithm>
#include <cctype>
#include <memory>
#include <ostream>
#include <string>

#include "command_table.h"
#include "interpreter.h"
#include "keldraw/config.h"
#include "script_host.h"

#if KD_HAVE_TEXT
#include "keldraw/paint/gradient.h"
#include "keldraw/text/font.h"
#include "paint_args.h"
#include "work_costs.h"
#endif

namespace kdhost {
namespace {

#if KD_HAVE_TEXT

constexpr int32_t kDefaultPixels = 16;
constexpr const char* kLastFont = "";  // the entry the font made last is also kept under

bool NamesAFile(const std::string& source) {
  if (source.find('/') != std::string::npos) return true;
  const size_t dot = source.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = source.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "otc" || ext == "pfb" ||
         ext == "woff" || ext == "woff2";
}

void MakeFont(Interpreter& in, const Args& a) {
  in.CheckName(a, a.text(0));
  auto& fonts = in.fonts();
  if (fonts.find(a.text(0)) == fonts.end() &&
      fonts.size() >= static_cast<size_t>(in.limits().maxObjects)) {
    in.Fail(a, "too many fonts (the host's limit is " + std::to_string(in.limits().maxObjects) + ")");
  }
  const std::string& source = a.text(1);
  auto font = std::make_shared<PFont>();
  if (NamesAFile(source)) {
    std::vector<BYTE> bytes;
    in.ReadFile(a, in.ReadPath(a, 1), cost::kFontByte, &bytes);
    // The font keeps its own copy of the file.
    in.ChargeFileMemory(a, static_cast<int64_t>(bytes.size()));
    if (!font->CreateFromMemory(bytes.data(), bytes.size(), a.i32(2))) {
      in.Fail(a, "'" + source + "' " + ReasonText(Reason::kNoFont));
    }
  } else if (!font->CreateFromFamily(source.c_str(), a.i32(2))) {
    in.Fail(a, std::string(ReasonText(Reason::kNoFontFamily)) + " '" + source + "'");
  }
  fonts[a.text(0)] = font;
  fonts[kLastFont] = font;
}

// The font named by argument i, or the font made last, or the default font.
PFont& FontArg(Interpreter& in, const Args& a, size_t i) {
  auto& fonts = in.fonts();
  const std::string name = a.has(i) ? a.text(i) : kLastFont;
  const auto found = fonts.find(name);
  if (found != fonts.end()) return *found->second;
  if (a.has(i)) in.Fail(a, "no font named '" + name + "' (make one with font)");
  auto font = std::make_shared<PFont>();
  if (!font->CreateDefault(kDefaultPixels)) {
    in.Fail(a, std::string(ReasonText(Reason::kNoDefaultFont)) + "; make one with font");
  }
  fonts[kLastFont] = font;
  return *font;
}

KdTextExtent Measure(Interpreter& in, const Args& a, PFont& font, const std::string& text) {
  if (text.size() > kKdMaxTextBytes) {
    in.Fail(a, "a text of " + std::to_string(text.size()) + " bytes is longer than " +
                   std::to_string(kKdMaxTextBytes));
  }
  // Shaping visits each byte a few times, and each character may be a glyph rendered anew
  // (about a quarter of the size squared in pixels), whatever is drawn.
  const double size = font.GetPixelSize();
  in.ChargeWork(a, static_cast<double>(text.size()) * (16.0 + size * size / 4));
  KdTextExtent extent;
  if (!font.MeasureText(text.data(), text.size(), &extent)) {
    in.Fail(a, "the text needs more memory than the library gives one text");
  }
  return extent;
}

// The text of arguments first (x), first + 1 (y), first + 2 (the string), first + 3 (the
// font) and first + 4 (the opacity), in the brush's colour or the gradient's.
void PaintText(Interpreter& in, const Args& a, size_t first, const PGradient* gradient) {
  PKelDraw& dc = in.Current();
  if (gradient == nullptr) in.SelectedBrush(a);
  PFont& font = FontArg(in, a, first + 3);
  const std::string& text = a.text(first + 2);
  const int32_t opacity = OpacityArg(a, first + 4);
  const KdTextExtent extent = Measure(in, a, font, text);
  const int64_t x = a.i64(first), y = a.i64(first + 1);
  in.ChargeArea(a, RECT{static_cast<LONG>(x + extent.ink.left), static_cast<LONG>(y + extent.ink.top),
                        static_cast<LONG>(x + extent.ink.right),
                        static_cast<LONG>(y + extent.ink.bottom)});
  if (!KdDrawText(&dc, static_cast<LONG>(x), static_cast<LONG>(y), text.data(), text.size(), &font,
                  opacity, gradient)) {
    in.Fail(a, gradient != nullptr ? "the library could not draw the text (out of memory)"
                                   : "the library could not draw the text (out of memory, or the "
                                     "brush does not match the image)");
  }
}

void Text(Interpreter& in, const Args& a) { PaintText(in, a, 0, nullptr); }

void GradientText(Interpreter& in, const Args& a) {
  const PGradient& gradient = PaintingGradientArg(in, a, 0);
  PaintText(in, a, 1, &gradient);
}

void MeasureText(Interpreter& in, const Args& a) {
  PFont& font = FontArg(in, a, 1);
  const KdTextExtent e = Measure(in, a, font, a.text(0));
  if (in.options().report != nullptr) {
    *in.options().report << "advance " << e.advance << " ink " << e.ink.left << " " << e.ink.top
                         << " " << e.ink.right << " " << e.ink.bottom << " ascent "
                         << font.GetAscent() << " descent " << font.GetDescent() << "\n";
  }
}

#else

[[noreturn]] void NoText(Interpreter& in, const Args& a) {
  in.Fail(a, "this keldraw was built without text (FreeType, HarfBuzz, fontconfig)");
}
void MakeFont(Interpreter& in, const Args& a) { NoText(in, a); }
void Text(Interpreter& in, const Args& a) { NoText(in, a); }
void MeasureText(Interpreter& in, const Args& a) { NoText(in, a); }

#endif

}  // namespace

const Command kTextCommands[] = {
    {"font", "name:name source:path size:1..1024", MakeFont,
     "makes a font from a font file or a family name, at a size in pixels"},
    {"text", "x:coord y:coord string:name [font:name] [opacity:0..255]", Text,
     "paints the text with the brush, its line's top-left corner at (x, y), at an opacity 0..255"},
    {"gradienttext", "gradient:name x:coord y:coord string:name [font:name] [opacity:0..255]",
     GradientText, "paints the text in a gradient's colours, as text does with the brush"},
    {"measuretext", "string:name [font:name]", MeasureText,
     "prints the text's advance, its ink box (relative to its position) and the font's "
     "ascent and descent"},
};
const size_t kTextCommandCount = sizeof kTextCommands / sizeof kTextCommands[0];

}  // namespace kdhost
