// JPEG files made by libjpeg itself in tests.
#pragma once

#include <cstdio>  // before jpeglib.h, which uses FILE and size_t without including them
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "keldraw/platform/types.h"

namespace kdtest {

// A 16 x 16 JPEG file of one flat colour written by libjpeg itself: grey, colour or CMYK
// (with the Adobe marker libjpeg writes for it), progressive when asked.
inline std::vector<BYTE> LibjpegFile(J_COLOR_SPACE space, const std::vector<BYTE>& pixel,
                              bool progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 16;
  info.image_height = 16;
  info.input_components = static_cast<int>(pixel.size());
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<BYTE> row;
  for (int x = 0; x < 16; ++x) row.insert(row.end(), pixel.begin(), pixel.end());
  JSAMPROW rows[1] = {row.data()};
  while (info.next_scanline < info.image_height) jpeg_write_scanlines(&info, rows, 1);
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<BYTE> file(buffer, buffer + size);
  std::free(buffer);
  return file;
}

}  // namespace kdtest
