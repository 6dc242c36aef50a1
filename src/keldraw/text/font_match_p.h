// Finding a font file by a family name or a fontconfig pattern ("DejaVu Sans",
// "serif:bold"). The library asks fontconfig (font_match.cpp); the playground's WebAssembly
// build looks among the fonts of one folder instead (font_match_folder.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace kdtext {

// The file that best matches the pattern, and its face index; false when there is none. A
// non-null `family` also asks that the match is of exactly that family.
bool MatchFontFile(const char* pattern, std::string* file, int32_t* index,
                   const char* family = nullptr);

}  // namespace kdtext
