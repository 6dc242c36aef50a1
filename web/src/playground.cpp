// The entry points the page's worker calls (web/js/render_worker.js). A render runs a
// script through the host's interpreter, with the host's limits, in the current folder of
// the module's in-memory file system, which holds what the page puts there (the shape
// library, the uploads); nothing outside the module is read or written. The images a
// successful run saved are then read back, as PNG files and as RGBA pixels, and stay
// available until the next render.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "kdhost/script_host.h"
#include "saved_image.h"

namespace {

struct Render {
  std::string name;
  kdhost::ScriptRun run;
  std::vector<kdweb::SavedImage> images;
};

Render g_last;

const kdweb::SavedImage* ImageAt(int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < g_last.images.size() ? &g_last.images[i] : nullptr;
}

}  // namespace

extern "C" {

// Runs the script under the name its messages carry; the host's exit status.
EMSCRIPTEN_KEEPALIVE int32_t kd_render(const char* name, const char* script) {
  g_last = Render();
  g_last.name = name;
  // emscripten starts with a umask of 0777, which would leave every saved file unreadable.
  umask(022);
  g_last.run = kdhost::RunScriptText(name, script);
  return g_last.run.status;
}

// Reads back the images the last render saved: their number, or -1 with a message.
EMSCRIPTEN_KEEPALIVE int32_t kd_read_images() {
  for (const std::string& path : g_last.run.saved) {
    kdweb::SavedImage image;
    std::string error;
    if (!kdweb::ReadSavedImage(path, &image, &error)) {
      g_last.run.errors += g_last.name + ": " + error + "\n";
      g_last.images.clear();
      return -1;
    }
    g_last.images.push_back(std::move(image));
  }
  return static_cast<int32_t>(g_last.images.size());
}

EMSCRIPTEN_KEEPALIVE const char* kd_messages() { return g_last.run.errors.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* kd_report() { return g_last.run.report.c_str(); }

EMSCRIPTEN_KEEPALIVE const char* kd_image_path(int32_t i) {
  return ImageAt(i) != nullptr ? ImageAt(i)->path.c_str() : "";
}
EMSCRIPTEN_KEEPALIVE const BYTE* kd_image_png(int32_t i) {
  return ImageAt(i) != nullptr ? ImageAt(i)->png.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int32_t kd_image_png_size(int32_t i) {
  return ImageAt(i) != nullptr ? static_cast<int32_t>(ImageAt(i)->png.size()) : 0;
}
EMSCRIPTEN_KEEPALIVE const BYTE* kd_image_rgba(int32_t i) {
  return ImageAt(i) != nullptr ? ImageAt(i)->rgba.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int32_t kd_image_width(int32_t i) {
  return ImageAt(i) != nullptr ? ImageAt(i)->width : 0;
}
EMSCRIPTEN_KEEPALIVE int32_t kd_image_height(int32_t i) {
  return ImageAt(i) != nullptr ? ImageAt(i)->height : 0;
}

}  // extern "C"
