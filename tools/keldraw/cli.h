// The keldraw command line: render, demo and info, each with --help.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kdhost {

// Runs the program on its arguments (without the program name); the exit status.
// progressHook, when set, runs at every progress callback of the library (tests).
int RunKeldraw(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const std::function<void()>& progressHook = {});

// Prints the facts of an image file: kind, type code, size, bit count, palette, row order.
int PrintImageInfo(const std::string& path, std::ostream& out, std::ostream& err);

// The built-in gallery script of `keldraw demo`.
const char* GalleryScript();

// The built-in copy of the shape library data/_default.shp (a BMP file) and its size.
const unsigned char* DefaultShapeLibrary(size_t* size);

}  // namespace kdhost
