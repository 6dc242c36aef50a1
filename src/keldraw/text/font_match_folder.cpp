// Font files by family name without fontconfig, for the playground's WebAssembly build: the
// fonts lie in one folder (KD_FONT_FOLDER, set by the build), and a pattern is matched against
// the family and style FreeType reads from each of them. A pattern is a family name, or
// several separated by commas, then properties after colons ("DejaVu Sans:bold",
// "serif:italic:bold", "DejaVu Serif:style=Bold"); the generic names sans-serif, serif and
// monospace stand for the DejaVu families, as fontconfig's defaults have them. Like
// fontconfig, a family the folder lacks gets the default family in the style asked for.
#include "keldraw/text/font_match_p.h"

#include <dirent.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#ifndef KD_FONT_FOLDER
#error "KD_FONT_FOLDER names the folder of the fonts"
#endif

namespace kdtext {
namespace {

constexpr const char* kFontFolder = KD_FONT_FOLDER;
constexpr const char* kDefaultFamily = "DejaVu Sans";

struct FaceEntry {
  std::string file;
  int32_t index;
  std::string family;
  std::string style;  // FreeType's style name: "Book", "Bold", "Bold Oblique"
  bool bold;
  bool italic;
};

struct Request {
  std::vector<std::string> families;
  std::string style;  // from style=..., else empty
  bool bold = false;
  bool italic = false;
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Every face of every font file in the folder, read once.
const std::vector<FaceEntry>& Faces() {
  static const std::vector<FaceEntry> faces = [] {
    std::vector<FaceEntry> found;
    FT_Library library = nullptr;
    DIR* dir = opendir(kFontFolder);
    if (dir == nullptr || FT_Init_FreeType(&library) != 0) {
      if (dir != nullptr) closedir(dir);
      return found;
    }
    std::vector<std::string> files;
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') files.push_back(std::string(kFontFolder) + "/" + entry->d_name);
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
      FT_Long count = 1;
      for (FT_Long i = 0; i < count; ++i) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.c_str(), i, &face) != 0) break;
        count = face->num_faces;
        if (face->family_name != nullptr) {
          found.push_back(FaceEntry{file, static_cast<int32_t>(i), face->family_name,
                                    face->style_name != nullptr ? face->style_name : "",
                                    (face->style_flags & FT_STYLE_FLAG_BOLD) != 0,
                                    (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0});
        }
        FT_Done_Face(face);
      }
    }
    FT_Done_FreeType(library);
    return found;
  }();
  return faces;
}

std::string GenericFamily(const std::string& name) {
  const std::string lower = Lower(name);
  if (lower == "sans-serif" || lower == "sans") return "DejaVu Sans";
  if (lower == "serif") return "DejaVu Serif";
  if (lower == "monospace" || lower == "mono") return "DejaVu Sans Mono";
  return name;
}

Request Parse(const std::string& pattern) {
  Request request;
  size_t colon = pattern.find(':');
  std::string families = pattern.substr(0, colon);
  // A size after the family list ("DejaVu Sans-12") is not a family name's part.
  const size_t dash = families.rfind('-');
  if (dash != std::string::npos && dash + 1 < families.size() &&
      families.find_first_not_of("0123456789.", dash + 1) == std::string::npos) {
    families.erase(dash);
  }
  size_t start = 0;
  while (start <= families.size()) {
    const size_t comma = std::min(families.find(',', start), families.size());
    const std::string family = Trim(families.substr(start, comma - start));
    if (!family.empty()) request.families.push_back(GenericFamily(family));
    start = comma + 1;
  }
  while (colon != std::string::npos) {
    const size_t next = pattern.find(':', colon + 1);
    const std::string property = Lower(Trim(pattern.substr(colon + 1, next - colon - 1)));
    if (property.rfind("style=", 0) == 0) {
      request.style = property.substr(6);
    } else if (property == "bold" || property == "weight=bold") {
      request.bold = true;
    } else if (property == "italic" || property == "oblique" || property == "slant=italic" ||
               property == "slant=oblique") {
      request.italic = true;
    }
    colon = next;
  }
  if (!request.style.empty()) {
    request.bold = request.style.find("bold") != std::string::npos;
    request.italic = request.style.find("italic") != std::string::npos ||
                     request.style.find("oblique") != std::string::npos;
  }
  return request;
}

// The face of the family whose style is nearest the request; null when the family is absent.
const FaceEntry* BestOfFamily(const std::string& family, const Request& request) {
  const FaceEntry* best = nullptr;
  int bestCost = 0;
  for (const FaceEntry& face : Faces()) {
    if (Lower(face.family) != Lower(family)) continue;
    int cost = (face.bold != request.bold ? 2 : 0) + (face.italic != request.italic ? 1 : 0);
    if (!request.style.empty() && Lower(face.style) != request.style) cost += 4;
    if (best == nullptr || cost < bestCost) {
      best = &face;
      bestCost = cost;
    }
  }
  return best;
}

}  // namespace

bool MatchFontFile(const char* pattern, std::string* file, int32_t* index, const char* family) {
  const Request request = Parse(pattern);
  const FaceEntry* match = nullptr;
  for (const std::string& name : request.families) {
    match = BestOfFamily(name, request);
    if (match != nullptr) break;
  }
  if (match == nullptr) match = BestOfFamily(kDefaultFamily, request);
  if (match == nullptr && !Faces().empty()) match = &Faces().front();
  if (match == nullptr || (family != nullptr && match->family != family)) return false;
  *file = match->file;
  *index = match->index;
  return true;
}

}  // namespace kdtext
