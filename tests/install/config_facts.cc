// A host of the installed library that trusts keldraw/config.h: KD_HAVE_TEXT is defined where
// the library has text (the check passes what it was built with as KD_EXPECT_TEXT), KD_IO_PNG
// and KD_IO_JPEG say what the library reads, and the version is the library's. (Named .cc so
// that the library's own test build does not take it in.)
#include <keldraw.h>
#include <keldraw/io/image_io.h>
#if KD_HAVE_TEXT
#include <keldraw/text/font.h>
#endif

#include <cstdio>
#include <cstring>

#ifndef KD_EXPECT_TEXT
#error "build with KD_EXPECT_TEXT=0 or 1"
#endif
#if defined(KD_HAVE_TEXT) != KD_EXPECT_TEXT
#error "KD_HAVE_TEXT does not say whether the installed library has text"
#endif

int main() {
  if ((KD_IO_PNG != 0) != (KdHaveImageFormat(KD_FILE_PNG) != 0) ||
      (KD_IO_JPEG != 0) != (KdHaveImageFormat(KD_FILE_JPEG) != 0)) {
    std::fprintf(stderr, "KD_IO_PNG %d and KD_IO_JPEG %d differ from the library\n", KD_IO_PNG,
                 KD_IO_JPEG);
    return 1;
  }
  if (std::strcmp(KdGetVersion(), KD_VERSION_STRING) != 0) return 1;
#if KD_HAVE_TEXT
  PFont font;
  KdTextExtent extent;
  if (font.CreateDefault(12) && font.MeasureText("keldraw", 7, &extent) != 1) return 1;
  std::printf("config: text, PNG %d, JPEG %d, version %s\n", KD_IO_PNG, KD_IO_JPEG,
              KD_VERSION_STRING);
#else
  std::printf("config: no text, PNG %d, JPEG %d, version %s\n", KD_IO_PNG, KD_IO_JPEG,
              KD_VERSION_STRING);
#endif
  return 0;
}
