// The script interpreter as a library for programs other than the keldraw command line (the
// Python module): running a script held in memory, and the reasons a drawing call fails in
// the words of the host's messages, one table for both. This is the interpreter library's
// one public header; the rest of tools/keldraw is its own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kdhost {

// What a run of a script came to.
struct ScriptRun {
  int status = 0;            // keldraw's exit status: 0 when every command was carried out
  std::string errors;        // the "NAME:LINE: message" lines keldraw would print
  bool interrupted = false;  // a signal (Ctrl-C, SIGTERM, SIGHUP) stopped the run
  std::string report;        // what measuretext printed
  std::vector<std::string> saved;  // the files a successful run wrote, in the order first saved
};

// How a script runs; the defaults are those of `keldraw render`.
struct ScriptOptions {
  std::string root;  // when set, every path the script names must resolve, after symbolic
                     // links, inside this folder; any other is an error (keldraw render --root)
};

// Runs the script `text`, named `name` in its messages, in the current directory with the
// host's default limits, as `keldraw render` would. The signals are caught while it runs
// and their old handlers are put back at the end.
ScriptRun RunScriptText(const std::string& name, const std::string& text,
                        const ScriptOptions& options = ScriptOptions());

// Why a call cannot be carried out. A message is the call's name, ": ", the reason's text
// and what the caller adds (a name, a number, the range allowed).
enum class Reason {
  kEmptyImage,
  kEmptySource,
  kNoPen,
  kNoBrush,
  kNoPenContext,
  kUnknownImageType,
  kImageSide,
  kImageTooLarge,
  kOtherSize,
  kOtherFormat,
  kPenSize,
  kUnknownPenShape,
  kNegativeFeather,
  kPenImagesSquare,
  kPenShapeGrey,
  kPenImagesOneSize,
  kUnknownHatchStyle,
  kUnknownLineStyle,
  kUnknownShieldType,
  kShieldFull,
  kOutOfMemory,
  kCannotRead,
  kCannotWrite,
  kNoBmpFile,
  kNoShapeLibrary,
  kFontSize,
  kNoFont,
  kNoFontFamily,
  kNoDefaultFont,
  kEmptyFont,
  kTextTooLong,
  kUnknownFillRule,
  kUnknownJoin,
  kUnknownCap,
  kStrokeWidth,
  kDashLengths,
  kBadPathData,
  kNotFinite,
  kStrokeOutline,
};

struct ReasonEntry {
  const char* text;
  bool argument;  // the caller's arguments are at fault (else the state of things, or a file)
};

inline const ReasonEntry& ReasonOf(Reason reason) {
  static constexpr ReasonEntry kTable[] = {
      {"the image is empty", false},
      {"the source image is empty", true},
      {"no pen is selected", false},
      {"no brush is selected", false},
      {"the pen is selected into no context", false},
      {"unknown image type", true},
      {"width or height out of range", true},
      {"the pixels would take more than an image may hold", true},
      {"the source must have the size of this context", true},
      {"the source's pixel format differs from this context's", true},
      {"pen size out of range", true},
      {"unknown pen shape", true},
      {"a negative feather is refused with anti-aliasing", true},
      {"pen images must be square", true},
      {"the shape image must be 8-bit grey (type 5)", true},
      {"the colour image and the shape image must have one size", true},
      {"unknown hatch style", true},
      {"unknown line style", true},
      {"unknown shield condition type", true},
      {"the shield holds as many conditions as it can", false},
      {"out of memory", false},
      {"cannot read", false},
      {"cannot write", false},
      {"is no BMP file the reader accepts", false},
      {"the library could not load the shape library", false},
      {"font size out of range", true},
      {"is no font FreeType can read", false},
      {"no font found for the family", false},
      {"no default font on this machine (DejaVu Sans)", false},
      {"the font is empty", false},
      {"the text is too long", true},
      {"unknown fill rule", true},
      {"unknown join", true},
      {"unknown cap", true},
      {"the width must be finite and not negative", true},
      {"dash lengths must be finite, not negative and not all zero", true},
      {"bad path data", true},
      {"a coordinate is not finite", true},
      {"the stroke's outline could not be made (dashes too fine for the path, more than 2^24 "
       "points, or out of memory)",
       false},
  };
  static_assert(
      sizeof(kTable) / sizeof(kTable[0]) == static_cast<size_t>(Reason::kStrokeOutline) + 1,
      "one entry a reason");
  return kTable[static_cast<size_t>(reason)];
}

inline const char* ReasonText(Reason reason) { return ReasonOf(reason).text; }

}  // namespace kdhost
