// An image a script saved, as the page shows and offers it: the host's PNG file (made from
// the saved file when the script saved BMP) and its pixels as 8-bit RGBA, exactly as the PNG
// holds them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "keldraw/platform/types.h"

namespace kdweb {

struct SavedImage {
  std::string path;        // as the script named it
  std::vector<BYTE> png;   // the PNG file
  std::vector<BYTE> rgba;  // width x height pixels, top row first, red, green, blue, alpha
  int32_t width = 0;
  int32_t height = 0;
};

// Reads the saved file at path. false with a message.
bool ReadSavedImage(const std::string& path, SavedImage* image, std::string* error);

// Decodes PNG bytes into 8-bit RGBA: palette and grey pixels expanded, a 16-bit channel
// narrowed to its high byte, pixels without alpha opaque; no gamma or colour-space change.
bool PngToRgba(const std::vector<BYTE>& png, std::vector<BYTE>* rgba, int32_t* width,
               int32_t* height);

}  // namespace kdweb
