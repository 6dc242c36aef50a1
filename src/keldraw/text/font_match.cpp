// Font files found by fontconfig.
#include "keldraw/text/font_match_p.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

namespace kdtext {
namespace {

// fontconfig's configuration of the machine, loaded on first use and freed at exit (the one
// FcInit keeps is never freed).
FcConfig* FontConfig() {
  struct Holder {
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~Holder() {
      if (config != nullptr) FcConfigDestroy(config);
    }
  };
  // Set up once, on the first call; a failed load is kept as null too, and later calls do not
  // retry it.
  static Holder holder;
  return holder.config;
}

}  // namespace

bool MatchFontFile(const char* pattern, std::string* file, int32_t* index, const char* family) {
  FcConfig* const config = FontConfig();
  if (config == nullptr) return false;
  FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (query == nullptr) return false;
  // Both substitutions must come before FcFontMatch: first the configuration's rules, then
  // defaults for whatever the pattern leaves open.
  FcConfigSubstitute(config, query, FcMatchPattern);
  FcDefaultSubstitute(query);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, query, &result);
  FcPatternDestroy(query);
  if (match == nullptr) return false;
  FcChar8* path = nullptr;
  FcChar8* matchedFamily = nullptr;
  int faceIndex = 0;
  bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
  if (found && family != nullptr) {
    // FcFontMatch returns the nearest font even when the family is not installed, so the match's
    // first family name is compared, case included: asking for "DejaVu Sans" and getting "DejaVu
    // Serif" counts as not found.
    found = FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
            std::strcmp(reinterpret_cast<const char*>(matchedFamily), family) == 0;
  }
  if (found) {
    *file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
    *index = faceIndex;
  }
  // `path` and `matchedFamily` point into the match, so it is released only after the path has
  // been copied to `file`.
  FcPatternDestroy(match);
  return found;
}

}  // namespace kdtext
