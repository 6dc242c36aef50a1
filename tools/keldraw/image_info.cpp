// keldraw info: what an image file holds, as the library reads it.
#include "cli.h"
#include "image_files.h"
#include "script_error.h"

namespace kdhost {
namespace {

// Prints what the library holds after decoding one image file. PrintImageInfo works in two stages
// with separate exit statuses: a file that cannot be read ends with kExitIo, bytes that cannot be
// decoded end with kExitScript, and the report goes to out only when both stages succeed. TypeName
// supplies the words for the type number and answers "unknown" outside 0..KD_TYPE_COUNT - 1, so
// the table is not indexed past its ends.
const char* TypeName(int32_t type) {
  static const char* const kNames[KD_TYPE_COUNT] = {"1-bit",
                                                    "24-bit blue, green, red",
                                                    "4-bit palette",
                                                    "8-bit palette",
                                                    "4-bit grey",
                                                    "8-bit grey",
                                                    "16-bit 5-5-5",
                                                    "16-bit 5-6-5",
                                                    "32-bit blue, green, red, extra",
                                                    "48-bit, 16 bits a channel",
                                                    "32-bit blue, green, red, alpha, premultiplied"};
  return type >= 0 && type < KD_TYPE_COUNT ? kNames[type] : "unknown";
}

}  // namespace

int PrintImageInfo(const std::string& path, std::ostream& out, std::ostream& err) {
  const Limits limits;
  std::vector<BYTE> bytes;
  std::string message;
  if (!ReadFileBytes(path, limits.maxFileBytes, &bytes, &message)) {
    err << "keldraw info: " << message << "\n";
    return kExitIo;
  }
  PKel image;
  // A starting value only: DecodeImage sets the kind from the signature, so a PNG named x.bmp is
  // reported as PNG.
  ImageFileKind kind = ImageFileKind::kBmp;
  bool hadAlpha = false;
  if (!DecodeImage(bytes, limits, &image, &kind, &message, &hadAlpha)) {
    err << "keldraw info: '" << path << "': " << message << "\n";
    return kExitScript;
  }
  // The type describes the decoded image, not the file's own layout: a file with alpha shows type
  // 10, the last entry of kNames.
  const int32_t type = image.GetImageType();
  out << path << ": " << KdImageFormatName(static_cast<int32_t>(kind)) << " image\n"
      << "  type       " << type << " (" << TypeName(type) << ")\n"
      << "  size       " << image.GetImageWidth() << " x " << image.GetImageHeight() << "\n"
      << "  bit count  " << image.GetBitCount() << "\n"
      << "  palette    " << image.GetPaletteSize() << " entries\n"
      << "  rows       " << (image.IsBottomUp() ? "bottom-up" : "top-down") << "\n"
      << "  alpha      " << (hadAlpha ? "yes (kept, premultiplied)" : "no") << "\n";
  return kExitOk;
}

}  // namespace kdhost
